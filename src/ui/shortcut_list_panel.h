#pragma once
#include <QWidget>

class QLabel;

namespace brevix {

class ObservableText;
class SearchEntry;
class Selection;
class ShortcutListView;
class SnippetStore;

// The right column of the content band: the search entry above the panel with the column heads, the
// list of the current category's shortcuts and the count line. It follows the store's shortcuts, the
// current category, the search text and the row chosen for the form. Clearing the form leaves the
// rows as they are: a row keeps its selected look until the list next changes.
class ShortcutListPanel final : public QWidget {
    Q_OBJECT
public:
    // The search entry's edits go to `search`, which the list follows.
    ShortcutListPanel(const SnippetStore& store, const Selection& selection, ObservableText& search,
                      QWidget* parent);

    // Lists the current category's shortcuts that match the search afresh.
    void refresh();

    SearchEntry* search_entry() const { return search_entry_; }
    ShortcutListView* list() const { return list_; }
    QLabel* count_label() const { return count_label_; }

signals:
    void row_chosen(const QString& shortcut, const QString& expansion);
    void delete_requested(const QString& shortcut, const QString& expansion);

private:
    const SnippetStore& store_;
    const Selection& selection_;
    const ObservableText& search_;
    SearchEntry* search_entry_;
    ShortcutListView* list_;
    QLabel* count_label_;
};

}  // namespace brevix
