#include "store/snippet_store.h"

#include <QFileInfo>
#include <algorithm>
#include <limits>
#include <utility>

#include "store/backup_file.h"
#include "store/data_file_follower.h"
#include "store/three_way_merge.h"

namespace brevix {

namespace {

ExpansionCount sum(ExpansionCount a, ExpansionCount b) {
    return b > std::numeric_limits<ExpansionCount>::max() - a ? std::numeric_limits<ExpansionCount>::max()
                                                              : a + b;
}

Result<> with_reason(Result<> written, const QString& path) {
    if (written || !written.error().empty()) return written;
    return fail(QStringLiteral("Cannot write %1.").arg(path).toStdString());
}

}  // namespace

Result<bool> save_background_change(const BackgroundChange& change, const CategoryMap& map,
                                    const std::atomic<bool>& cancel) {
    if (!change.saving) return true;
    const QByteArray bytes = data_file_bytes(map, change.count);
    if (cancel.load()) return false;
    Result<bool> replaced = write_file_atomically(change.path, bytes, cancel);
    if (!replaced && replaced.error().empty())
        return fail(QStringLiteral("Cannot write %1.").arg(change.path).toStdString());
    return replaced;
}

SnippetStore::SnippetStore(QString path, QObject* parent) : SnippetStore(path, load_data(path), parent) {}

SnippetStore::SnippetStore(QString path, LoadedData loaded, QObject* parent)
    : QObject(parent), path_(std::move(path)), load_report_(std::move(loaded)) {
    snippets_ = std::move(load_report_.snippets);
    load_report_.snippets = CategoryMap{};
    expansions_ = load_report_.expansions;
    if (load_report_.unreadable && load_report_.unreadable_copy.isEmpty()) saving_ = Saving::kHeld;
    base_ = snippets_;
    base_count_ = expansions_;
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
    if (follower_) follower_->look();
}

Result<SnippetStore::Saved> SnippetStore::write(const CategoryMap& map, ExpansionCount count) {
    Saved saved;
    saved.count = count;
    if (saving_ == Saving::kHeld) return saved;
    if (follower_ && !follower_->unchanged()) {
        Result<Saved> merged = merged_with_disk(map, count);
        if (!merged) return merged;
        saved = std::move(*merged);
    }
    const CategoryMap& written_map = saved.merged ? *saved.merged : map;
    if (Result<> written = with_reason(save_data(written_map, saved.count, path_), path_); !written)
        return fail(written.error());
    remember_written(written_map, saved.count);
    return saved;
}

Result<SnippetStore::Saved> SnippetStore::merged_with_disk(const CategoryMap& map, ExpansionCount count) {
    Saved saved;
    saved.count = count;
    const QFileInfo file(path_);
    if (!file.exists()) {
        saved.restored = true;
        return saved;
    }
    // A folder or a device in its place: there is nothing to merge, and the save says why it fails.
    if (!file.isFile()) return saved;
    Result<ParsedData> theirs = read_changed_data_file(path_);
    if (!theirs) {
        // A save cannot wait for a sync program to finish; it goes on over a copy of what is there.
        LoadedData report;
        report.unreadable = true;
        report.unreadable_reason = QString::fromStdString(theirs.error());
        report.unreadable_copy = keep_unreadable_copy(path_);
        if (report.unreadable_copy.isEmpty()) {
            return fail(QStringLiteral("Another program changed %1 and it cannot be read, and no copy of it "
                                       "could be kept; saving over it would lose what it holds.")
                            .arg(path_)
                            .toStdString());
        }
        saved.unreadable = std::move(report);
        return saved;
    }
    MergedData merged = merge_three_way(base_, base_count_, map, count, theirs->snippets, theirs->expansions);
    saved.count = merged.expansions;
    saved.merged = std::move(merged.snippets);
    saved.conflicts = merged.conflicts;
    return saved;
}

void SnippetStore::remember_written(const CategoryMap& map, ExpansionCount count) {
    base_ = map;
    base_count_ = count;
    if (follower_) follower_->acknowledge();
}

void SnippetStore::apply(Saved saved, CategoryMap* candidate, int changes) {
    const bool merged = saved.merged.has_value();
    if (merged) {
        snippets_ = std::move(*saved.merged);
        changes |= kCategories | kShortcuts;
    } else if (candidate) {
        snippets_ = std::move(*candidate);
    }
    take_unsaved_expansions(saved.count);
    if (changes & kCategories) emit categories_changed();
    if (changes & kShortcuts) emit shortcuts_changed();
    if (merged) emit reloaded_from_disk();
    if (saved.conflicts > 0) emit conflicts_merged(saved.conflicts);
    if (saved.restored) emit data_file_restored();
    if (saved.unreadable) emit data_file_unreadable(*saved.unreadable);
}

void SnippetStore::apply_from_disk(CategoryMap theirs, ExpansionCount their_count) {
    // The file reads whole again: a save no longer destroys anything.
    const bool was_held = saving_ == Saving::kHeld;
    saving_ = Saving::kOn;
    const ExpansionCount mine = sum(expansions_, unsaved_expansions_);
    Saved saved;
    if (!was_held && snippets_ == base_ && mine == base_count_) {
        base_ = theirs;
        base_count_ = their_count;
        saved.count = their_count;
        saved.merged = std::move(theirs);
        apply(std::move(saved), nullptr, 0);
        return;
    }
    // Memory holds what the file lacks (saving was held, or a save failed): merge, and save that.
    MergedData merged = merge_three_way(base_, base_count_, snippets_, mine, theirs, their_count);
    base_ = std::move(theirs);
    base_count_ = their_count;
    saved.count = merged.expansions;
    saved.merged = std::move(merged.snippets);
    saved.conflicts = merged.conflicts;
    if (with_reason(save_data(*saved.merged, saved.count, path_), path_)) {
        remember_written(*saved.merged, saved.count);
        apply(std::move(saved), nullptr, 0);
        return;
    }
    // Not written: the merge lives in memory, its count beyond the file's as unsaved expansions.
    const ExpansionCount total = saved.count;
    saved.count = std::min(their_count, total);
    apply(std::move(saved), nullptr, 0);
    unsaved_expansions_ = total - expansions_;
}

void SnippetStore::restore_deleted() {
    saving_ = Saving::kOn;
    const ExpansionCount count = sum(expansions_, unsaved_expansions_);
    const Result<> written = with_reason(save_data(snippets_, count, path_), path_);
    // Not written, it is the next save that fails and says why.
    if (!written) return;
    remember_written(snippets_, count);
    take_unsaved_expansions(count);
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
    if (in_background_change_) return fail(refused_during_background_change().error());
    const ExpansionCount mine = sum(expansions_, unsaved_expansions_);
    // No common history is known: an empty base keeps everything either side has.
    MergedData merged =
        merge_three_way(CategoryMap{}, std::min(mine, their_count), snippets_, mine, theirs, their_count);
    const StoreResult result =
        commit(std::move(merged.snippets), kCategories | kShortcuts, merged.expansions);
    if (!result) return fail(result.error());
    return merged.conflicts;
}

void SnippetStore::take_unsaved_expansions(ExpansionCount written) {
    const bool count_moved = written != expansions_;
    expansions_ = written;
    unsaved_expansions_ = 0;
    if (count_moved) emit count_changed(expansions_);
}

StoreResult SnippetStore::commit(CategoryMap candidate, int changes, std::optional<ExpansionCount> count) {
    Result<Saved> saved = write(candidate, count.value_or(sum(expansions_, unsaved_expansions_)));
    if (!saved) return fail(saved.error());
    apply(std::move(*saved), &candidate, changes);
    return StoreChange::kApplied;
}

StoreResult SnippetStore::add_category(const QString& name) {
    if (in_background_change_) return refused_during_background_change();
    if (snippets_.contains(name)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate[name];
    return commit(std::move(candidate), kCategories);
}

StoreResult SnippetStore::rename_category(const QString& from, const QString& to) {
    if (in_background_change_) return refused_during_background_change();
    if (from == to || !snippets_.contains(from) || snippets_.contains(to)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate.rename(from, to);
    const StoreResult result = commit(std::move(candidate), 0);
    if (applied(result)) {
        emit category_renamed(from, to);
        emit categories_changed();
    }
    return result;
}

StoreResult SnippetStore::delete_category(const QString& name) {
    if (in_background_change_) return refused_during_background_change();
    if (!snippets_.contains(name)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate.erase(name);
    const StoreResult result = commit(std::move(candidate), 0);
    if (applied(result)) {
        emit category_removed(name);
        emit categories_changed();
        emit shortcuts_changed();
    }
    return result;
}

StoreResult SnippetStore::set_shortcut(const QString& category, const QString& shortcut,
                                       const QString& text) {
    if (in_background_change_) return refused_during_background_change();
    const bool new_category = !snippets_.contains(category);
    CategoryMap candidate = snippets_;
    candidate[category].insert_or_assign(shortcut, text);
    return commit(std::move(candidate), kShortcuts | (new_category ? kCategories : 0));
}

StoreResult SnippetStore::delete_shortcut(const QString& category, const QString& shortcut) {
    if (in_background_change_) return refused_during_background_change();
    const Category* shortcuts = snippets_.find(category);
    if (!shortcuts || !shortcuts->contains(shortcut)) return StoreChange::kUnchanged;
    CategoryMap candidate = snippets_;
    candidate.find(category)->erase(shortcut);
    return commit(std::move(candidate), kShortcuts);
}

StoreResult SnippetStore::import_categories(const CategoryMap& backup) {
    if (in_background_change_) return refused_during_background_change();
    CategoryMap candidate = snippets_;
    merge_backup(candidate, backup);
    return commit(std::move(candidate), kCategories | kShortcuts);
}

StoreResult SnippetStore::count_expansion() {
    return save_count(counted_once_more(sum(expansions_, unsaved_expansions_)));
}

StoreResult SnippetStore::take_back_expansion() {
    const ExpansionCount counted = sum(expansions_, unsaved_expansions_);
    if (counted == 0) return StoreChange::kUnchanged;
    // What is saved already cannot be taken back while a background change writes the file.
    if (in_background_change_ && unsaved_expansions_ == 0) return StoreChange::kDeferred;
    return save_count(counted - 1);
}

StoreResult SnippetStore::save_count(ExpansionCount count) {
    if (in_background_change_) {
        // Written now, it would be replaced by the background change's file, which lacks it.
        unsaved_expansions_ = count - expansions_;
        deferred_expansions_ = true;
        return StoreChange::kDeferred;
    }
    Result<Saved> saved = write(snippets_, count);
    if (!saved) {
        // A take-back below the saved count that fails is lost; the expansion stays counted.
        unsaved_expansions_ = count >= expansions_ ? count - expansions_ : 0;
        return fail(saved.error());
    }
    apply(std::move(*saved), nullptr, 0);
    return StoreChange::kApplied;
}

StoreResult SnippetStore::refused_during_background_change() const {
    return fail("Brevix is still importing shortcuts; try again once the import is over.");
}

BackgroundChange SnippetStore::begin_background_change() {
    // The worker's file replaces the data file: what another program put there is taken in first.
    take_disk_changes();
    in_background_change_ = true;
    if (follower_) follower_->set_held(true);
    background_count_ = sum(expansions_, unsaved_expansions_);
    return {&snippets_, background_count_, path_, saving_ == Saving::kOn};
}

CategoryMap SnippetStore::finish_background_change(CategoryMap map) {
    const ExpansionCount counted = sum(expansions_, unsaved_expansions_);
    std::swap(snippets_, map);
    in_background_change_ = false;
    if (follower_) follower_->set_held(false);
    take_unsaved_expansions(background_count_);
    unsaved_expansions_ = counted - background_count_;
    if (saving_ == Saving::kOn) remember_written(snippets_, background_count_);
    emit categories_changed();
    emit shortcuts_changed();
    save_deferred_expansions();
    return map;
}

void SnippetStore::abandon_background_change() {
    in_background_change_ = false;
    if (follower_) follower_->set_held(false);
    save_deferred_expansions();
}

void SnippetStore::save_deferred_expansions() {
    if (!std::exchange(deferred_expansions_, false) || unsaved_expansions_ == 0) return;
    const ExpansionCount count = sum(expansions_, unsaved_expansions_);
    // When this fails they stay unsaved, as any expansion whose save failed, for the next save.
    if (Result<Saved> saved = write(snippets_, count)) apply(std::move(*saved), nullptr, 0);
}

}  // namespace brevix
