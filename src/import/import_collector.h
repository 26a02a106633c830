#pragma once
#include <QString>
#include <cstddef>

#include "base/result.h"
#include "import/foreign_import.h"
#include "store/shortcut_rules.h"

namespace brevix {

// Why a shortcut cannot be typed as it stands (shortcut_flaw's white space or capitals), or an empty
// text when it can. An empty shortcut never gets here from a parser: it is left out before.
QString typing_problem_of(const QString& shortcut);

// Gathers what a parser finds into a ForeignImport: normalises shortcuts, lists the untypable ones,
// keeps the first of a shortcut given twice in a category and names the later one, and stops once the
// texts outgrow what a backup may hold (YAML aliases can repeat one text many times).
class ImportCollector final {
public:
    explicit ImportCollector(ImportKind kind);

    // False when the shortcut is left out (and named).
    bool add(const QString& category, const QString& shortcut, const QString& text);
    // The shortcut is left out because of `reason`.
    void leave_out(const QString& category, const QString& shortcut, const QString& reason);
    // The shortcut is imported without what `reason` names (an option, a cursor position).
    void note(const QString& category, const QString& shortcut, const QString& reason);
    bool too_large() const { return too_large_; }

    Result<ForeignImport> finish() &&;

private:
    ForeignImport out_;
    std::size_t characters_ = 0;
    bool too_large_ = false;
};

}  // namespace brevix
