#pragma once
#include <QFrame>
#include <QString>

class QMenu;
class QPushButton;

namespace brevix {

class CategoryListView;
class Selection;
class SnippetStore;

// The sidebar: the "CATEGORIES" caption, the list of categories and "+ Category". It follows the
// store's categories and the selection's current category, and reports what the user asks for.
class CategorySidebar final : public QFrame {
    Q_OBJECT
public:
    CategorySidebar(const SnippetStore& store, const Selection& selection, QWidget* parent);

    // Shows the store's categories afresh.
    void refresh();
    // The menu of a category's row: "Rename Category" and "Delete Category".
    QMenu* make_menu(const QString& name, QWidget* parent);

    CategoryListView* list() const { return list_; }
    QPushButton* new_category_btn() const { return new_category_btn_; }

signals:
    void category_chosen(const QString& name);
    void add_requested();
    void rename_requested(const QString& name);
    void delete_requested(const QString& name);
    // "Switch Off Category" (on = false) or "Switch On Category" (on = true).
    void switch_requested(const QString& name, bool on);

private:
    const SnippetStore& store_;
    const Selection& selection_;
    CategoryListView* list_;
    QPushButton* new_category_btn_;
};

}  // namespace brevix
