/*
 * Keeps the shortcuts and the expansion count in memory and in step with a data file that other
 * programs may change too. A change first settles any count save, then edits a copy of the map;
 * commit has the worker save it, waits in a nested event loop and takes it into memory only if the
 * save succeeds. base_ and base_count_ hold the file's last known contents, for three-way merges.
 * counted_ runs ahead of expansions_, the saved count, and a timer saves the difference. A
 * background change goes from begin to finish or abandon, and other changes are refused meanwhile.
 */
#include "store/snippet_store.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSignalBlocker>
#include <algorithm>
#include <limits>
#include <utility>

#include "store/backup_file.h"
#include "store/data_file_follower.h"
#include "store/save_worker.h"
#include "store/three_way_merge.h"

namespace brevix {

namespace {

// Why the loop that waits for a save was left; anything else (0, -1) means the application quits.
constexpr int kSaved = 1;

ExpansionCount sum(ExpansionCount a, ExpansionCount b) {
    // Stops at the type's maximum instead of wrapping round. The test subtracts from the maximum,
    // since a + b itself could overflow.
    return b > std::numeric_limits<ExpansionCount>::max() - a ? std::numeric_limits<ExpansionCount>::max()
                                                              : a + b;
}

// `count` moved as a save moved `asked` to `written` (a merge adds the other side's expansions).
ExpansionCount moved_like(ExpansionCount count, ExpansionCount asked, ExpansionCount written) {
    // Asked 10, written 13 and a count that has meanwhile grown to 12 give 12 + 3 = 15. Written 8
    // instead gives 12 - 2 = 10, and std::min keeps the result from going below zero.
    if (written >= asked) return sum(count, written - asked);
    return count - std::min(count, asked - written);
}

// Beyond this many shortcuts a change is told as a whole: who follows it starts over.
constexpr std::size_t kMostShortcutsNamed = 64;

}  // namespace

ShortcutChange ShortcutChange::between(const CategoryMap& before, const CategoryMap& after) {
    std::optional<std::vector<QString>> changed = changed_shortcuts(before, after, kMostShortcutsNamed);
    return changed ? of(std::move(*changed)) : ShortcutChange{};
}

// Touches nothing of the store, so it need not run on the store's thread. `change` is the snapshot
// from begin_background_change; only its map is replaced, so the base, the count and the file
// stamp are still those of that moment.
Result<SaveOutcome> save_background_change(const BackgroundChange& change, CategoryMap map,
                                           const std::atomic<bool>& cancel) {
    SaveRequest request = change.save;
    request.map = std::move(map);
    return save_request(request, &cancel);
}

SnippetStore::SnippetStore(QString path, QObject* parent) : SnippetStore(path, load_data(path), parent) {}

SnippetStore::SnippetStore(QString path, LoadedData loaded, QObject* parent)
    : QObject(parent), path_(std::move(path)), load_report_(std::move(loaded)) {
    snippets_ = std::move(load_report_.snippets);
    shortcut_total_ = total_shortcuts(snippets_);
    expansions_ = load_report_.expansions;
    counted_ = expansions_;
    // The file could neither be read nor copied aside, so writing would destroy what it holds.
    // Saves stay held until it reads whole again or is deleted.
    if (load_report_.unreadable && load_report_.unreadable_copy.isEmpty()) saving_ = Saving::kHeld;
    base_ = snippets_;
    base_count_ = expansions_;
    worker_ = new SaveWorker(this);
    connect(worker_, &SaveWorker::done, this, &SnippetStore::on_save_done);
    count_save_.setSingleShot(true);
    count_save_.setTimerType(Qt::PreciseTimer);
    count_save_.setInterval(kCountSaveDelayMs);
    connect(&count_save_, &QTimer::timeout, this, &SnippetStore::save_counts);
}

SnippetStore::~SnippetStore() {
    // Those who follow the signals may be half gone already.
    const QSignalBlocker quiet(this);
    finish_saving();
}

void SnippetStore::watch_data_file() {
    if (follower_) return;
    follower_ = new DataFileFollower(path_, this);
    connect(follower_, &DataFileFollower::read, this,
            [this](const ParsedData& contents) { apply_from_disk(contents.snippets, contents.expansions); });
    connect(follower_, &DataFileFollower::unreadable, this, &SnippetStore::keep_unreadable_disk_file);
    connect(follower_, &DataFileFollower::deleted, this, &SnippetStore::restore_deleted);
}

void SnippetStore::take_disk_changes() {
    if (follower_ && !worker_->busy()) follower_->look();
}

// What a save needs is copied in, so that the worker reads nothing of the store while this thread
// goes on. `saving` is false while saves are held, and `known` is filled only when the file is
// followed.
SaveRequest SnippetStore::request_for(const CategoryMap& map, ExpansionCount count) const {
    SaveRequest request;
    request.map = map;
    request.count = count;
    request.path = path_;
    request.saving = saving_ == Saving::kOn;
    request.followed = follower_ != nullptr;
    if (follower_) request.known = follower_->known();
    request.base = base_;
    request.base_count = base_count_;
    return request;
}

void SnippetStore::start_save(const CategoryMap& map, ExpansionCount count) {
    // Kept for a count save, whose outcome arrives later through on_save_done: moved_like needs to
    // know what was asked for. The worker must be idle here.
    saving_count_ = count;
    // What another program writes meanwhile is looked at once this save is over.
    if (follower_) follower_->set_held(true);
    worker_->start(request_for(map, count));
}

Result<SaveOutcome> SnippetStore::finish_save() {
    // Tells on_save_done to leave the outcome to this method. It also guards against re-entry: the
    // loop below still runs timers and other events, and a change tried from one of them is
    // refused while this is set.
    change_waits_ = true;
    QEventLoop loop;
    wait_loop_ = &loop;
    // The worker's signal ends the loop. When the application quits the loop ends at once, and the
    // save is waited for all the same, so that what was asked for is kept.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    wait_loop_ = nullptr;
    change_waits_ = false;
    Result<SaveOutcome> saved = worker_->take();
    if (follower_) follower_->set_held(false);
    return saved;
}

void SnippetStore::on_save_done() {
    if (!worker_->busy()) return;
    if (change_waits_) {
        if (wait_loop_) wait_loop_->exit(kSaved);
        return;
    }
    Result<SaveOutcome> saved = worker_->take();
    if (follower_) follower_->set_held(false);
    take_count_save(std::move(saved));
}

void SnippetStore::take_count_save(Result<SaveOutcome> saved) {
    if (!saved) {
        // Tried again by the next expansion or change, not at once: the reason is not likely to go away.
        count_save_failed_ = true;
        emit count_not_saved(QString::fromStdString(saved.error()));
        return;
    }
    count_save_failed_ = false;
    // There is no candidate: a count save writes the map that is in memory already, so snippets_
    // changes only when the save merged in another program's changes.
    apply(std::move(*saved), nullptr, 0, saving_count_);
    if (counted_ != expansions_) save_counts_later();
}

// Called before a change. It stops the timer and takes in a count save under way, because the
// worker holds one request at a time and the change must start from the map that save leaves
// behind. While another change waits it leaves the worker alone, and the caller then refuses.
void SnippetStore::settle() {
    count_save_.stop();
    if (!worker_->busy() || change_waits_) return;
    take_count_save(finish_save());
}

bool SnippetStore::saving_pending() const {
    return worker_->busy() || count_save_.isActive();
}

void SnippetStore::finish_saving() {
    count_save_.stop();
    if (worker_->busy() && !change_waits_) {
        Result<SaveOutcome> saved = worker_->take();
        if (follower_) follower_->set_held(false);
        take_count_save(std::move(saved));
        count_save_.stop();
    }
    // A change waiting further up the stack, or a background change, still has its own save to
    // finish; with equal counts there is nothing left to write.
    if (change_waits_ || in_background_change_ || counted_ == expansions_) return;
    // No event loop runs any more: written from here.
    Result<SaveOutcome> saved = save_request(request_for(snippets_, counted_));
    saving_count_ = counted_;
    if (saved) apply(std::move(*saved), nullptr, 0, saving_count_);
}

// Makes what was just written the base of the next merge and passes its stamp to the follower. The
// old base goes to the worker, since this may be its last copy and slow to free.
void SnippetStore::remember_written(const CategoryMap& map, ExpansionCount count, const FileStamp& written) {
    worker_->let_go(std::exchange(base_, map));
    base_count_ = count;
    if (follower_) follower_->acknowledge(written);
}

// Takes a save's outcome into memory. The map and the counts are brought up to date before the
// change signals go out, so a slot that asks the store sees them together. `counted_then` is
// counted_ as it stood when the save began.
void SnippetStore::apply(SaveOutcome saved, CategoryMap* candidate, int changes, ExpansionCount counted_then,
                         ShortcutChange touched) {
    // A merged map was saved in place of the candidate, so the candidate is ignored and both kinds
    // of change are announced, whatever the caller passed.
    const bool merged = saved.merged.has_value();
    if (merged) {
        // Another program's changes are as a rule a few, which need not register everything again.
        touched = ShortcutChange::between(snippets_, *saved.merged);
        worker_->let_go(std::exchange(snippets_, std::move(*saved.merged)));
        changes |= kCategories | kShortcuts;
    } else if (candidate) {
        if (touched.whole) touched = ShortcutChange::between(snippets_, *candidate);
        worker_->let_go(std::exchange(snippets_, std::move(*candidate)));
    }
    shortcut_total_ = saved.shortcuts;
    if (saving_ == Saving::kOn) remember_written(snippets_, saved.count, saved.written);
    // Expansions counted while the save ran stay counted beyond what it wrote.
    counted_ = moved_like(counted_, counted_then, saved.count);
    set_saved_count(saved.count);
    if (changes & kCategories) emit categories_changed();
    if (changes & kShortcuts) emit shortcuts_changed(touched);
    if (merged) emit reloaded_from_disk();
    if (saved.conflicts > 0) emit conflicts_merged(saved.conflicts);
    if (saved.restored) emit data_file_restored();
    if (saved.unreadable) emit data_file_unreadable(*saved.unreadable);
}

void SnippetStore::apply_from_disk(CategoryMap theirs, ExpansionCount their_count) {
    // The file reads whole again: a save no longer destroys anything.
    const bool was_held = saving_ == Saving::kHeld;
    saving_ = Saving::kOn;
    const ExpansionCount mine = counted_;
    SaveOutcome saved;
    // Nothing here is newer than the file: the map equals the base and no expansion waits, so the
    // file's contents replace memory without a merge or a write.
    if (!was_held && snippets_ == base_ && mine == base_count_) {
        base_ = theirs;
        base_count_ = their_count;
        saved.count = their_count;
        saved.shortcuts = total_shortcuts(theirs);
        saved.merged = std::move(theirs);
        saved.written = follower_->known();
        apply(std::move(saved), nullptr, 0, mine);
        return;
    }
    // Memory holds what the file lacks (saving was held, or a save failed, or expansions wait for
    // theirs): merge, and save that.
    MergedData merged = merge_three_way(base_, base_count_, snippets_, mine, theirs, their_count);
    // The file holds `theirs` whether or not the save below works, so this is the base from here
    // on.
    base_ = std::move(theirs);
    base_count_ = their_count;
    saved.count = merged.expansions;
    saved.merged = std::move(merged.snippets);
    saved.conflicts = merged.conflicts;
    saved.shortcuts = total_shortcuts(*saved.merged);
    if (save_data(*saved.merged, saved.count, path_)) {
        saved.written = stamp_of(path_);
        apply(std::move(saved), nullptr, 0, mine);
        return;
    }
    // Not written: the merge lives in memory, its count beyond the file's as unsaved expansions.
    const ExpansionCount total = saved.count;
    ShortcutChange touched = ShortcutChange::between(snippets_, *saved.merged);
    worker_->let_go(std::exchange(snippets_, std::move(*saved.merged)));
    shortcut_total_ = saved.shortcuts;
    saved.merged.reset();
    counted_ = total;
    // With 20 in the file and 26 in all, expansions_ becomes 20 and counted_ 26, so six are still
    // to be written. The minimum covers a total below the file's count.
    set_saved_count(std::min(their_count, total));
    emit categories_changed();
    emit shortcuts_changed(touched);
    emit reloaded_from_disk();
    if (saved.conflicts > 0) emit conflicts_merged(saved.conflicts);
}

void SnippetStore::restore_deleted() {
    saving_ = Saving::kOn;
    // Not written, it is the next save that fails and says why.
    if (!save_data(snippets_, counted_, path_)) return;
    remember_written(snippets_, counted_, stamp_of(path_));
    set_saved_count(counted_);
    emit data_file_restored();
}

void SnippetStore::keep_unreadable_disk_file(const QString& reason) {
    LoadedData report;
    report.unreadable = true;
    report.unreadable_reason = reason;
    report.unreadable_copy = keep_unreadable_copy(path_);
    // Without a copy the next save would destroy what the file holds.
    if (report.unreadable_copy.isEmpty()) saving_ = Saving::kHeld;
    emit data_file_unreadable(report);
}

Result<std::size_t> SnippetStore::merge_other_copy(const CategoryMap& theirs, ExpansionCount their_count) {
    settle();
    if (in_background_change_ || change_waits_) return fail(refused_while_busy().error());
    // With 40 counted here and 25 there, the merge below gets 25 as its base count, so neither
    // side seems to have lost expansions.
    const ExpansionCount mine = counted_;
    // No common history is known: an empty base keeps everything either side has.
    MergedData merged =
        merge_three_way(CategoryMap{}, std::min(mine, their_count), snippets_, mine, theirs, their_count);
    const StoreResult result =
        commit(std::move(merged.snippets), kCategories | kShortcuts, merged.expansions);
    if (!result) return fail(result.error());
    return merged.conflicts;
}

void SnippetStore::set_saved_count(ExpansionCount written) {
    const bool count_moved = written != expansions_;
    expansions_ = written;
    if (count_moved) emit count_changed(expansions_);
}

// Saves first and applies after: on failure snippets_ still holds the old map, and the reason goes
// back to the caller. Callers settle and check for a busy store beforehand, since start_save needs
// an idle worker.
StoreResult SnippetStore::commit(CategoryMap candidate, int changes, std::optional<ExpansionCount> count,
                                 ShortcutChange touched) {
    // A count given (a merge's) stands for every expansion counted so far.
    const ExpansionCount counted_then = counted_;
    // Say a merge asks for 55 while counted_ is 40. One expansion during the wait makes that 41,
    // and moved_like turns it into 41 + 15 = 56, which leaves one for save_counts_later.
    start_save(candidate, count.value_or(counted_then));
    Result<SaveOutcome> saved = finish_save();
    if (!saved) return fail(saved.error());
    apply(std::move(*saved), &candidate, changes, counted_then, std::move(touched));
    count_save_failed_ = false;
    if (counted_ != expansions_) save_counts_later();
    return StoreChange::kApplied;
}

StoreResult SnippetStore::add_category(const QString& name) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    if (snippets_.contains(name)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate[name];
    return commit(std::move(candidate), kCategories);
}

StoreResult SnippetStore::rename_category(const QString& from, const QString& to) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    if (from == to || !snippets_.contains(from) || snippets_.contains(to)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate.rename(from, to);
    // With no flags, apply announces categories only after a merge, so category_renamed can
    // otherwise go out ahead of the categories_changed below.
    const StoreResult result = commit(std::move(candidate), 0);
    if (applied(result)) {
        emit category_renamed(from, to);
        emit categories_changed();
    }
    return result;
}

StoreResult SnippetStore::delete_category(const QString& name) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    if (!snippets_.contains(name)) return StoreChange::kUnchanged;
    std::vector<QString> removed;
    // The names are gathered while the category is still there, for the signal sent after the
    // save.
    for (const auto& [shortcut, text] : *snippets_.find(name)) removed.push_back(shortcut);
    CategoryMap candidate = snippets_;
    candidate.erase(name);
    const StoreResult result = commit(std::move(candidate), 0);
    if (applied(result)) {
        emit category_removed(name);
        emit categories_changed();
        emit shortcuts_changed(ShortcutChange::of(std::move(removed)));
    }
    return result;
}

StoreResult SnippetStore::set_shortcut(const QString& category, const QString& shortcut,
                                       const QString& text) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    // Asked before operator[] below adds a missing category to the candidate; only a new one
    // changes the category list.
    const bool new_category = !snippets_.contains(category);
    CategoryMap candidate = snippets_;
    candidate[category].insert_or_assign(shortcut, text);
    return commit(std::move(candidate), kShortcuts | (new_category ? kCategories : 0), {},
                  ShortcutChange::of({shortcut}));
}

StoreResult SnippetStore::delete_shortcut(const QString& category, const QString& shortcut) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    const Category* shortcuts = snippets_.find(category);
    if (!shortcuts || !shortcuts->contains(shortcut)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    // The candidate shares its entries with snippets_ until this call detaches them, so snippets_
    // keeps the shortcut if the save fails.
    candidate.find(category)->erase(shortcut);
    return commit(std::move(candidate), kShortcuts, {}, ShortcutChange::of({shortcut}));
}

StoreResult SnippetStore::import_categories(const CategoryMap& backup) {
    settle();
    if (in_background_change_ || change_waits_) return refused_while_busy();
    CategoryMap candidate = snippets_;
    merge_backup(candidate, backup);
    return commit(std::move(candidate), kCategories | kShortcuts);
}

void SnippetStore::count_expansion() {
    counted_ = counted_once_more(counted_);
    save_counts_later();
}

void SnippetStore::take_back_expansion() {
    if (counted_ == 0) return;
    // What the background change writes already cannot be taken back while it runs.
    if (in_background_change_ && counted_ <= background_count_) return;
    // With background_count_ at 30, a count of 31 can go back to 30 but no further until the
    // background change ends.
    --counted_;
    save_counts_later();
}

void SnippetStore::save_counts_later() {
    // The save under way, a change waiting for its save or a background change saves them when done.
    if (worker_->busy() || in_background_change_ || count_save_.isActive()) return;
    count_save_.start();
}

void SnippetStore::save_counts() {
    if (worker_->busy() || in_background_change_ || counted_ == expansions_) return;
    start_save(snippets_, counted_);
}

StoreResult SnippetStore::refused_while_busy() const {
    if (in_background_change_)
        return fail("Brevix is still importing shortcuts; try again once the import is over.");
    return fail("Brevix is still saving the last change; try again in a moment.");
}

BackgroundChange SnippetStore::begin_background_change() {
    settle();
    // The worker's file replaces the data file: what another program put there is taken in first.
    take_disk_changes();
    // From here until finish_background_change or abandon_background_change, other changes are
    // refused and count saves wait.
    in_background_change_ = true;
    if (follower_) follower_->set_held(true);
    background_count_ = counted_;
    return {request_for(snippets_, background_count_)};
}

CategoryMap SnippetStore::finish_background_change(CategoryMap map, SaveOutcome saved) {
    in_background_change_ = false;
    if (follower_) follower_->set_held(false);
    const bool merged = saved.merged.has_value();
    if (merged) map = std::move(*saved.merged);
    saved.merged.reset();
    // The swap leaves the old map in `map`. It is compared with the new one and then returned, so
    // the caller decides where it is freed.
    std::swap(snippets_, map);
    const ShortcutChange touched = ShortcutChange::between(map, snippets_);
    shortcut_total_ = saved.shortcuts;
    if (saving_ == Saving::kOn) remember_written(snippets_, saved.count, saved.written);
    // Begun at 30, grown to 33 and saved as 30, the count stays at 33 and three are left for the
    // timer.
    counted_ = moved_like(counted_, background_count_, saved.count);
    set_saved_count(saved.count);
    emit categories_changed();
    emit shortcuts_changed(touched);
    if (merged) emit reloaded_from_disk();
    if (saved.conflicts > 0) emit conflicts_merged(saved.conflicts);
    if (saved.restored) emit data_file_restored();
    if (saved.unreadable) emit data_file_unreadable(*saved.unreadable);
    if (counted_ != expansions_) save_counts_later();
    return map;
}

void SnippetStore::abandon_background_change() {
    // snippets_ was not touched by the background change, so only expansions counted meanwhile are
    // left to save.
    in_background_change_ = false;
    if (follower_) follower_->set_held(false);
    if (counted_ != expansions_) save_counts_later();
}

}  // namespace brevix
