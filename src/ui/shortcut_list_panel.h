#pragma once
#include <QWidget>

#include "store/category_map.h"

class QLabel;

namespace brevix {

class SearchEntry;
class ShortcutListView;

// The right column of the content band: the search entry above the panel with the column heads, the
// list of the current category's shortcuts and the count line.
class ShortcutListPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutListPanel(QWidget* parent);

    // Lists `category`'s shortcuts of `map` that match `search_text`, `selected_key` in the selected
    // look when `selection_here`.
    void show_shortcuts(const CategoryMap& map, const QString& category, const QString& search_text,
                        const QString& selected_key, bool selection_here);

    SearchEntry* search_entry() const { return search_entry_; }
    ShortcutListView* list() const { return list_; }
    QLabel* count_label() const { return count_label_; }

signals:
    void search_changed(const QString& text);
    void row_chosen(const QString& shortcut, const QString& expansion);
    void delete_requested(const QString& shortcut, const QString& expansion);

private:
    SearchEntry* search_entry_;
    ShortcutListView* list_;
    QLabel* count_label_;
};

}  // namespace brevix
