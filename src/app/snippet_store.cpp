/*
 * Keeps the map and the expansion count in step with the data file. An edit changes a copy of the
 * map and passes it to commit(), which writes that copy with the full count and then moves it into
 * place. count_expansion() shares write() but leaves the map alone; what it fails to save waits in
 * unsaved_expansions_ for the next successful write. Signals go out last, so slots read the new
 * state.
 */
#include "app/snippet_store.h"

#include <limits>

#include "store/backup_file.h"

namespace brevix {

namespace {

// Compares b with the room left above a, because adding first could overflow. With a at max - 2
// and b = 5, the room is 2, so the sum stays at max.
ExpansionCount sum(ExpansionCount a, ExpansionCount b) {
    return b > std::numeric_limits<ExpansionCount>::max() - a ? std::numeric_limits<ExpansionCount>::max()
                                                              : a + b;
}

}  // namespace

// The path is copied, not moved: load_data(path) reads it in the same argument list, whose
// evaluation order is unspecified.
SnippetStore::SnippetStore(QString path, QObject* parent) : SnippetStore(path, load_data(path), parent) {}

SnippetStore::SnippetStore(QString path, LoadedData loaded, QObject* parent)
    : QObject(parent), path_(std::move(path)), load_report_(std::move(loaded)) {
    snippets_ = std::move(load_report_.snippets);
    // A moved-from map has no promised content, so the report gets a definite empty one.
    load_report_.snippets = CategoryMap{};
    expansions_ = load_report_.expansions;
    if (load_report_.unreadable && load_report_.unreadable_copy.isEmpty()) saving_ = Saving::kHeld;
}

QString SnippetStore::write(const CategoryMap& map, ExpansionCount count) const {
    // Held saving looks like success to the callers, so changes still take effect in memory.
    if (saving_ == Saving::kHeld) return {};
    try {
        save_data(map, count, path_);
        return {};
    } catch (const SaveError& e) {
        const QString reason = QString::fromStdString(e.what());
        // An empty string means success, so an exception without text needs a message of its own.
        return reason.isEmpty() ? QStringLiteral("Cannot write %1.").arg(path_) : reason;
    }
}

void SnippetStore::take_unsaved_expansions(ExpansionCount written) {
    const bool count_moved = written != expansions_;
    expansions_ = written;
    unsaved_expansions_ = 0;
    if (count_moved) emit count_changed(expansions_);
}

StoreResult SnippetStore::commit(CategoryMap candidate, int changes) {
    const ExpansionCount count = sum(expansions_, unsaved_expansions_);
    if (QString error = write(candidate, count); !error.isEmpty()) {
        return {StoreResult::Status::kNotSaved, std::move(error)};
    }
    snippets_ = std::move(candidate);
    take_unsaved_expansions(count);
    // Callers that must first announce a category by name pass 0 and emit these signals
    // themselves.
    if (changes & kCategories) emit categories_changed();
    if (changes & kShortcuts) emit shortcuts_changed();
    return {StoreResult::Status::kApplied, {}};
}

StoreResult SnippetStore::add_category(const QString& name) {
    if (snippets_.contains(name)) return {};
    CategoryMap candidate = snippets_;
    candidate[name];
    return commit(std::move(candidate), kCategories);
}

StoreResult SnippetStore::rename_category(const QString& from, const QString& to) {
    if (from == to || !snippets_.contains(from) || snippets_.contains(to)) return {};
    CategoryMap candidate = snippets_;
    candidate.rename(from, to);
    const StoreResult result = commit(std::move(candidate), 0);
    if (result.applied()) {
        emit category_renamed(from, to);
        emit categories_changed();
    }
    return result;
}

StoreResult SnippetStore::delete_category(const QString& name) {
    if (!snippets_.contains(name)) return {};
    CategoryMap candidate = snippets_;
    candidate.erase(name);
    const StoreResult result = commit(std::move(candidate), 0);
    if (result.applied()) {
        emit category_removed(name);
        emit categories_changed();
        emit shortcuts_changed();
    }
    return result;
}

StoreResult SnippetStore::set_shortcut(const QString& category, const QString& shortcut,
                                       const QString& text) {
    // Tells whether categories_changed is due as well. Setting the same text again is still
    // written and announced.
    const bool new_category = !snippets_.contains(category);
    CategoryMap candidate = snippets_;
    candidate[category].insert_or_assign(shortcut, text);
    return commit(std::move(candidate), kShortcuts | (new_category ? kCategories : 0));
}

StoreResult SnippetStore::delete_shortcut(const QString& category, const QString& shortcut) {
    const Category* shortcuts = snippets_.find(category);
    if (!shortcuts || !shortcuts->contains(shortcut)) return {};
    CategoryMap candidate = snippets_;
    // The copy holds the category found above, so find() cannot return null here.
    candidate.find(category)->erase(shortcut);
    return commit(std::move(candidate), kShortcuts);
}

StoreResult SnippetStore::import_categories(const CategoryMap& backup) {
    CategoryMap candidate = snippets_;
    merge_backup(candidate, backup);
    return commit(std::move(candidate), kCategories | kShortcuts);
}

StoreResult SnippetStore::count_expansion() {
    const ExpansionCount count = counted_once_more(sum(expansions_, unsaved_expansions_));
    if (QString error = write(snippets_, count); !error.isEmpty()) {
        // Stored as the difference from the saved count: 10 saved and a total of 13 leave 3, and
        // the next call starts from 13 again.
        unsaved_expansions_ = count - expansions_;
        return {StoreResult::Status::kNotSaved, std::move(error)};
    }
    take_unsaved_expansions(count);
    return {StoreResult::Status::kApplied, {}};
}

}  // namespace brevix
