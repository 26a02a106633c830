#pragma once
#include <QListView>
#include <QString>
#include <QStringList>

#include "ui/category_list_model.h"

namespace brevix {

// The sidebar's scrollable list of categories. A click, or Enter or Space on the keyboard's row,
// chooses a category; a right-click asks for its menu.
class CategoryListView final : public QListView {
    Q_OBJECT
public:
    explicit CategoryListView(QWidget* parent = nullptr);

    void show_names(const QStringList& names, const QString& current);
    void show_current(const QString& current);
    void show_switched_off(const QStringList& names);
    CategoryListModel& names_model() { return *model_; }
    // Where the row of `name` lies in the viewport; empty when there is none.
    QRect row_rect(const QString& name) const;

signals:
    void category_clicked(const QString& name);
    void menu_requested(const QString& name, const QPoint& global_pos);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CategoryListModel* model_;
};

}  // namespace brevix
