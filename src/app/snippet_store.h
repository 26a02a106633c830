#pragma once
#include <QObject>
#include <QString>

#include "store/category_map.h"
#include "store/data_file.h"

namespace brevix {

// What a change of the store came to.
struct StoreResult {
    enum class Status {
        kApplied,
        // There was nothing to change (a category that exists already, a shortcut that is gone).
        kUnchanged,
        // The data file could not be written, so nothing was changed.
        kNotSaved,
    };
    Status status = Status::kUnchanged;
    // For kNotSaved: why the file could not be written.
    QString error;

    bool applied() const { return status == Status::kApplied; }
    bool failed() const { return status == Status::kNotSaved; }
};

// The user's shortcuts and the expansion count, and the data file that keeps them. Every change is a
// transaction: the whole new state is written first, and only once that has succeeded is it applied
// and announced; when the write fails nothing changes. So the file, the window and the registrations
// that follow these signals always agree.
class SnippetStore final : public QObject {
    Q_OBJECT
public:
    enum class Saving {
        kOn,
        // The data file is kept as it is: changes live in memory only. Chosen for an unreadable
        // data file that could not be copied, which a save would destroy.
        kHeld,
    };

    // Loads `path`. An unreadable file that could not be copied starts with saving held.
    explicit SnippetStore(QString path, QObject* parent = nullptr);
    // Takes what load_data() gave for `path`.
    SnippetStore(QString path, LoadedData loaded, QObject* parent = nullptr);

    const CategoryMap& snippets() const { return snippets_; }
    // The count as saved (in memory only while saving is held).
    const ExpansionCount& expansions() const { return expansions_; }
    // Expansions whose save failed; the next save that succeeds writes them too.
    ExpansionCount unsaved_expansions() const { return unsaved_expansions_; }
    const QString& path() const { return path_; }
    // How the data file read at start fared.
    const LoadedData& load_report() const { return load_report_; }

    Saving saving() const { return saving_; }
    void set_saving(Saving saving) { saving_ = saving; }

    // Appends an empty category; kUnchanged when the name exists.
    StoreResult add_category(const QString& name);
    // Renames in place; kUnchanged when `from` is missing, `to` is taken or equal.
    StoreResult rename_category(const QString& from, const QString& to);
    StoreResult delete_category(const QString& name);
    // Gives `shortcut` its text in `category` (appended to the map when missing); an existing shortcut
    // keeps its place.
    StoreResult set_shortcut(const QString& category, const QString& shortcut, const QString& text);
    // kUnchanged when the category or the shortcut is gone.
    StoreResult delete_shortcut(const QString& category, const QString& shortcut);
    // Merges a backup's categories (merge_backup's rules).
    StoreResult import_categories(const CategoryMap& backup);
    // One expansion performed. When its save fails the expansion is kept as unsaved, not lost.
    StoreResult count_expansion();

signals:
    // Emitted after a change was applied, in this order: what happened to a category by name, then
    // what kind of content changed.
    void category_renamed(const QString& from, const QString& to);
    void category_removed(const QString& name);
    // The names or the order of the categories.
    void categories_changed();
    // Shortcuts or their texts: what is listed and registered.
    void shortcuts_changed();
    void count_changed(ExpansionCount saved_count);

private:
    enum Change { kCategories = 1, kShortcuts = 2 };
    StoreResult commit(CategoryMap candidate, int changes);
    // Writes the map with every expansion counted so far; the error when that failed.
    QString write(const CategoryMap& map, ExpansionCount count) const;
    void take_unsaved_expansions(ExpansionCount written);

    QString path_;
    LoadedData load_report_;
    CategoryMap snippets_;
    ExpansionCount expansions_ = 0;
    ExpansionCount unsaved_expansions_ = 0;
    Saving saving_ = Saving::kOn;
};

}  // namespace brevix
