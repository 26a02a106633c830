/*
 * Gathers what the parsers find into one ForeignImport and applies the rules they share. add()
 * stores a shortcut or records why it was refused, while leave_out() and note() record what is
 * lost. Passing the size limit is final: add() refuses from then on and finish() returns a failure
 * instead of the result.
 */
#include "import/import_collector.h"

#include "store/file_access.h"
#include "store/file_problems.h"

namespace brevix {

QString typing_problem_of(const QString& shortcut) {
    switch (shortcut_flaw(shortcut)) {
        // An empty shortcut gets no message here; add() has refused it before this is asked.
        case ShortcutFlaw::kNone:
        case ShortcutFlaw::kEmpty:
            return {};
        case ShortcutFlaw::kWhiteSpace:
            return QStringLiteral(
                "It holds white space, which ends a word as it is typed, so it never expands.");
        case ShortcutFlaw::kCapitals:
            return QStringLiteral("It holds capitals: it expands only when typed exactly so.");
    }
    return {};
}

ImportCollector::ImportCollector(ImportKind kind) {
    out_.kind = kind;
}

bool ImportCollector::add(const QString& category, const QString& shortcut, const QString& text) {
    if (too_large_) return false;
    // Done before the repeat check, so " BRB " and "brb" count as the same shortcut.
    const QString stored = normalized_shortcut(shortcut);
    if (stored.isEmpty()) {
        leave_out(category, shortcut, QStringLiteral("It has no shortcut, only white space."));
        return false;
    }
    if (text.isEmpty()) {
        leave_out(category, shortcut, QStringLiteral("It has no text."));
        return false;
    }
    // This creates a missing category, so it comes after the checks for empty input; a category
    // whose entries are all empty does not appear.
    Category& shortcuts = out_.categories[category];
    if (shortcuts.contains(stored)) {
        leave_out(
            category, shortcut,
            QStringLiteral("The shortcut %1 is given again in this category (shortcuts are kept in lower "
                           "case); the first text is kept.")
                .arg(quoted_name(stored)));
        return false;
    }
    // Counts UTF-16 units of stored shortcuts and texts, not category names or refused entries. A
    // total equal to the limit still passes.
    characters_ += static_cast<std::size_t>(stored.size() + text.size());
    if (characters_ > static_cast<std::size_t>(kLargestReadableFile)) {
        too_large_ = true;
        return false;
    }
    shortcuts.insert_or_assign(stored, text);
    if (const QString problem = typing_problem_of(stored); !problem.isEmpty())
        out_.untypable.push_back({category, stored, problem});
    return true;
}

// The false flag says the shortcut is missing from the import; note() sets it to true for one that
// came through with something dropped.
void ImportCollector::leave_out(const QString& category, const QString& shortcut, const QString& reason) {
    out_.not_carried_over.push_back({category, shortcut, reason, false});
}

void ImportCollector::note(const QString& category, const QString& shortcut, const QString& reason) {
    out_.not_carried_over.push_back({category, shortcut, reason, true});
}

// Callable on an rvalue, hence std::move at the caller: the result is moved out, and the collector
// is used up.
Result<ForeignImport> ImportCollector::finish() && {
    if (too_large_)
        return fail(
            QStringLiteral("The texts to import add up to more than %1 million characters, the most a "
                           "backup may hold. Nothing was imported.")
                .arg(kLargestReadableFile / 1'000'000)
                .toStdString());
    return std::move(out_);
}

}  // namespace brevix
