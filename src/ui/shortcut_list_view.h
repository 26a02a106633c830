#pragma once
#include <QListView>
#include <QString>
#include <vector>

#include "ui/shortcut_list_model.h"

namespace brevix {

class ShortcutRowDelegate;

// The scrollable list of shortcut rows; with no rows it shows a message in their place.
class ShortcutListView final : public QListView {
    Q_OBJECT
public:
    explicit ShortcutListView(QWidget* parent = nullptr);

    void show_rows(std::vector<ShortcutRow> rows);
    void show_message(const QString& message);

    const QString& message() const { return message_; }
    ShortcutListModel& rows_model() { return *model_; }

signals:
    // A primary-button click anywhere on a row.
    void row_clicked(const QString& shortcut, const QString& expansion);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ShortcutListModel* model_;
    ShortcutRowDelegate* delegate_;
    QString message_;
};

}  // namespace brevix
