#pragma once
#include <QListView>
#include <QString>
#include <vector>

#include "ui/shortcut_list_model.h"

namespace brevix {

class ShortcutRowDelegate;

// The scrollable list of shortcut rows; with no rows it shows a message in their place. Reached with
// Tab, it is walked with the arrow keys: Enter chooses the keyboard's row as a click does, Delete asks
// for it to be deleted.
class ShortcutListView final : public QListView {
    Q_OBJECT
public:
    explicit ShortcutListView(QWidget* parent = nullptr);

    void show_rows(std::vector<ShortcutRow> rows);
    void show_message(const QString& message);

    const QString& message() const { return message_; }
    ShortcutListModel& rows_model() { return *model_; }

signals:
    // A primary-button click anywhere on a row, or Enter on the keyboard's row.
    void row_clicked(const QString& shortcut, const QString& expansion);
    void delete_requested(const QString& shortcut, const QString& expansion);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ShortcutListModel* model_;
    ShortcutRowDelegate* delegate_;
    QString message_;
};

}  // namespace brevix
