#pragma once
#include <QFrame>
#include <QString>

#include "store/category_map.h"

class QMenu;
class QPushButton;

namespace brevix {

class CategoryListView;

// The sidebar: the "CATEGORIES" caption, the list of categories and "+ Category". It shows what it
// is given and reports what the user asks for.
class CategorySidebar final : public QFrame {
    Q_OBJECT
public:
    explicit CategorySidebar(QWidget* parent);

    void show_categories(const CategoryMap& map, const QString& current);
    // The menu of a category's row: "Rename Category" and "Delete Category".
    QMenu* make_menu(const QString& name, QWidget* parent);

    CategoryListView* list() const { return list_; }
    QPushButton* new_category_btn() const { return new_category_btn_; }

signals:
    void category_chosen(const QString& name);
    void add_requested();
    void rename_requested(const QString& name);
    void delete_requested(const QString& name);

private:
    CategoryListView* list_;
    QPushButton* new_category_btn_;
};

}  // namespace brevix
