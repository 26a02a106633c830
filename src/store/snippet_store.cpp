#include "store/snippet_store.h"

#include <limits>
#include <utility>

#include "store/backup_file.h"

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
}

Result<> SnippetStore::write(const CategoryMap& map, ExpansionCount count) const {
    if (saving_ == Saving::kHeld) return {};
    return with_reason(save_data(map, count, path_), path_);
}

void SnippetStore::take_unsaved_expansions(ExpansionCount written) {
    const bool count_moved = written != expansions_;
    expansions_ = written;
    unsaved_expansions_ = 0;
    if (count_moved) emit count_changed(expansions_);
}

StoreResult SnippetStore::commit(CategoryMap candidate, int changes) {
    const ExpansionCount count = sum(expansions_, unsaved_expansions_);
    if (Result<> written = write(candidate, count); !written) return fail(written.error());
    snippets_ = std::move(candidate);
    take_unsaved_expansions(count);
    if (changes & kCategories) emit categories_changed();
    if (changes & kShortcuts) emit shortcuts_changed();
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
    const ExpansionCount count = counted_once_more(sum(expansions_, unsaved_expansions_));
    if (in_background_change_) {
        // Written now, it would be replaced by the background change's file, which lacks it.
        unsaved_expansions_ = count - expansions_;
        deferred_expansions_ = true;
        return StoreChange::kDeferred;
    }
    if (Result<> written = write(snippets_, count); !written) {
        unsaved_expansions_ = count - expansions_;
        return fail(written.error());
    }
    take_unsaved_expansions(count);
    return StoreChange::kApplied;
}

StoreResult SnippetStore::refused_during_background_change() const {
    return fail("Brevix is still importing shortcuts; try again once the import is over.");
}

BackgroundChange SnippetStore::begin_background_change() {
    in_background_change_ = true;
    background_count_ = sum(expansions_, unsaved_expansions_);
    return {&snippets_, background_count_, path_, saving_ == Saving::kOn};
}

CategoryMap SnippetStore::finish_background_change(CategoryMap map) {
    const ExpansionCount counted = sum(expansions_, unsaved_expansions_);
    std::swap(snippets_, map);
    in_background_change_ = false;
    take_unsaved_expansions(background_count_);
    unsaved_expansions_ = counted - background_count_;
    emit categories_changed();
    emit shortcuts_changed();
    save_deferred_expansions();
    return map;
}

void SnippetStore::abandon_background_change() {
    in_background_change_ = false;
    save_deferred_expansions();
}

void SnippetStore::save_deferred_expansions() {
    if (!std::exchange(deferred_expansions_, false) || unsaved_expansions_ == 0) return;
    const ExpansionCount count = sum(expansions_, unsaved_expansions_);
    // When this fails they stay unsaved, as any expansion whose save failed, for the next save.
    if (write(snippets_, count)) take_unsaved_expansions(count);
}

}  // namespace brevix
