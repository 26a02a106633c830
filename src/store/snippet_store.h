#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <optional>
#include <vector>

#include "base/result.h"
#include "store/category_map.h"
#include "store/data_file.h"
#include "store/data_file_save.h"

class QEventLoop;

namespace brevix {

class DataFileFollower;
class SaveWorker;

// What a change of the store came to when it did not fail. It fails when the data file could not be
// written (the message says why), and then nothing was changed.
enum class StoreChange {
    kApplied,
    // There was nothing to change (a category that exists already, a shortcut that is gone).
    kUnchanged,
};
using StoreResult = Result<StoreChange>;

inline bool applied(const StoreResult& result) {
    return result.ok() && *result == StoreChange::kApplied;
}

// Which shortcuts a change touched (their text, or whether a category holds them), in whichever
// categories; a whole change (an import, a reload, a merge) may have touched any.
struct ShortcutChange {
    bool whole = true;
    std::vector<QString> shortcuts;

    static ShortcutChange of(std::vector<QString> shortcuts) { return {false, std::move(shortcuts)}; }
    // What changed from one map to the other: whole when it is much.
    static ShortcutChange between(const CategoryMap& before, const CategoryMap& after);
};

// What a change of the whole map worked out on a worker thread starts from
// (SnippetStore::begin_background_change): `save.map` is the store's map, and the rest is what the
// worker's save needs to merge with another program's changes. The store writes nothing until that
// change is finished or abandoned.
struct BackgroundChange {
    SaveRequest save;
};

// On the worker: writes `map` as the store's next file (nothing while saving is held), merged with what
// another program wrote to the data file meanwhile. `replaced` is false when `cancel` came before the
// file was replaced, which leaves it as it was; fails when it was not written.
Result<SaveOutcome> save_background_change(const BackgroundChange& change, CategoryMap map,
                                           const std::atomic<bool>& cancel);

// The user's shortcuts and the expansion count, and the data file that keeps them. Every change is a
// transaction: the whole new state is written first, and only once that has succeeded is it applied
// and announced; when the write fails nothing changes. So the file, the window and the registrations
// that follow these signals always agree.
//
// The file is written on a worker thread (SaveWorker), one save at a time. A change waits for its own
// save with the event loop running, so the window repaints and timers run, while clicks and keys wait
// (nothing else starts meanwhile). Expansions are counted in memory at once and saved a moment later,
// a burst of them in one save, without anyone waiting.
//
// Once `watch_data_file` is called, the store follows changes that other programs (a sync program, an
// editor) make to the data file: the file's new contents are loaded and announced as a whole reload,
// and a save finding the file changed since it was last read or written first merges with it, so that
// neither side's changes are lost.
//
// A change too large to save on the UI thread (an import) is worked out and written on a worker; until
// it is over every other change is refused and expansions wait in memory, so nothing is written in
// between and then lost when the worker's file replaces it.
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
    // Saves what is not saved yet (finish_saving).
    ~SnippetStore() override;

    const CategoryMap& snippets() const { return snippets_; }
    // How many shortcuts snippets() holds, in every category.
    std::size_t shortcut_total() const { return shortcut_total_; }
    // The count as saved (in memory only while saving is held).
    const ExpansionCount& expansions() const { return expansions_; }
    // Expansions counted but not saved yet (waiting for their save, or their save failed); the next
    // save writes them too.
    ExpansionCount unsaved_expansions() const { return counted_ > expansions_ ? counted_ - expansions_ : 0; }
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
    // One expansion performed: counted at once, saved kCountSaveDelayMs later with any others counted
    // meanwhile. When that save fails, count_not_saved says why and the expansions stay counted, for
    // the next save; during a background change they wait until it is over.
    void count_expansion();
    // An expansion the user took back at once: counted no more (never below zero), saved the same way.
    void take_back_expansion();
    // Waits for the save under way and writes what is not saved yet, now, without the event loop:
    // for quitting.
    void finish_saving();
    // Whether a save runs or expansions wait for theirs.
    bool saving_pending() const;

    static constexpr int kCountSaveDelayMs = 250;

    // Starts a change made on a worker thread, which starts from what this returns.
    BackgroundChange begin_background_change();
    bool in_background_change() const { return in_background_change_; }
    // The worker saved `map` (save_background_change gave `saved`): it is applied, with what the save
    // merged, and announced as an import is. Expansions counted meanwhile are saved then. Returns the
    // map it replaced, which the caller may let go of on another thread: freeing a large one takes a
    // while.
    CategoryMap finish_background_change(CategoryMap map, SaveOutcome saved);
    // The background change came to nothing: the store goes on as it was. Expansions counted
    // meanwhile are saved then.
    void abandon_background_change();

    // Follows the data file's changes from now on (needs a running event loop).
    void watch_data_file();
    // Loads what another program wrote to the data file now, when it changed since it was last read or
    // written; the watch does this on its own once the file is quiet.
    void take_disk_changes();
    // Merges another copy of the data file (a sync program's conflict copy), whose history is unknown:
    // nothing of either side is lost, texts that differ go to the "Conflicts" category, the larger count
    // stands. Gives how many shortcuts had another text there.
    Result<std::size_t> merge_other_copy(const CategoryMap& theirs, ExpansionCount their_count);

signals:
    // Emitted after a change was applied, in this order: what happened to a category by name, then
    // what kind of content changed.
    void category_renamed(const QString& from, const QString& to);
    void category_removed(const QString& name);
    // The names or the order of the categories.
    void categories_changed();
    // Shortcuts or their texts: what is listed and registered.
    void shortcuts_changed(const brevix::ShortcutChange& change);
    void count_changed(ExpansionCount saved_count);
    // The save of counted expansions failed; they stay counted for the next save.
    void count_not_saved(const QString& reason);
    // Sent after categories_changed and shortcuts_changed when the contents came (in part) from the data
    // file as another program wrote it.
    void reloaded_from_disk();
    // A merge with the data file kept `count` shortcuts changed on both sides in kConflictsCategory.
    void conflicts_merged(std::size_t count);
    // The data file was deleted and has been written anew from memory.
    void data_file_restored();
    // The data file was changed outside and stayed unreadable: memory is kept as it was. `report` says
    // why and where a copy of the file was kept (nowhere: then saving is held).
    void data_file_unreadable(const brevix::LoadedData& report);

private:
    enum Change { kCategories = 1, kShortcuts = 2 };
    // Finishes a save of counts under way, so that a change starts from what the file holds.
    void settle();
    StoreResult commit(CategoryMap candidate, int changes, std::optional<ExpansionCount> count = {},
                       ShortcutChange touched = {});
    // Hands `map` with `count` to the worker.
    void start_save(const CategoryMap& map, ExpansionCount count);
    // The outcome of the save under way, once it is done: the event loop runs meanwhile, without user
    // input (or, while quitting, the thread waits).
    Result<SaveOutcome> finish_save();
    void on_save_done();
    void take_count_save(Result<SaveOutcome> saved);
    void save_counts_later();
    void save_counts();
    void remember_written(const CategoryMap& map, ExpansionCount count, const FileStamp& written);
    // Takes what a save wrote and announces the change; `counted_then` is the count when the save was
    // asked for, which the saved count replaces (expansions counted since stay beyond it).
    void apply(SaveOutcome saved, CategoryMap* candidate, int changes, ExpansionCount counted_then,
               ShortcutChange touched = {});
    void apply_from_disk(CategoryMap theirs, ExpansionCount their_count);
    void restore_deleted();
    void keep_unreadable_disk_file(const QString& reason);
    void set_saved_count(ExpansionCount written);
    StoreResult refused_while_busy() const;
    SaveRequest request_for(const CategoryMap& map, ExpansionCount count) const;

    QString path_;
    LoadedData load_report_;
    CategoryMap snippets_;
    std::size_t shortcut_total_ = 0;
    // As saved, and as counted in memory (more when expansions wait for their save, or it failed).
    ExpansionCount expansions_ = 0;
    ExpansionCount counted_ = 0;
    Saving saving_ = Saving::kOn;
    bool in_background_change_ = false;
    // The count the background change is written with.
    ExpansionCount background_count_ = 0;
    // The file's contents as last read or written here: the common base of a merge.
    CategoryMap base_;
    ExpansionCount base_count_ = 0;
    DataFileFollower* follower_ = nullptr;
    SaveWorker* worker_ = nullptr;
    // The count the save under way writes, and whether a change waits for it.
    ExpansionCount saving_count_ = 0;
    bool change_waits_ = false;
    QEventLoop* wait_loop_ = nullptr;
    QTimer count_save_;
    bool count_save_failed_ = false;
};

}  // namespace brevix
