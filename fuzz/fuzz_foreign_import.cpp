#include <cstdint>
#include <cstdlib>

#include "import/csv_file.h"
#include "import/foreign_import.h"

namespace {

// A successful parse holds only what the editor could store: shortcuts trimmed, in lower case and not
// empty, texts not empty; every untypable shortcut is one of them; and the map survives CSV export and
// import unchanged.
void check(const brevix::Result<brevix::ForeignImport>& result) {
    if (!result.ok()) {
        if (result.error().empty()) std::abort();
        return;
    }
    for (const auto& [category, shortcuts] : result->categories) {
        for (const auto& [shortcut, text] : shortcuts) {
            if (shortcut.isEmpty() || shortcut != shortcut.trimmed().toLower() || text.isEmpty())
                std::abort();
        }
    }
    for (const auto& u : result->untypable) {
        const auto* shortcuts = result->categories.find(u.category);
        if (!shortcuts || !shortcuts->contains(u.shortcut) || u.reason.isEmpty()) std::abort();
    }
    for (const auto& n : result->not_carried_over)
        if (n.reason.isEmpty()) std::abort();

    // CSV import trims category names and files a blank one under "Imported"; such maps cannot come back
    // the same.
    brevix::CategoryMap expected;
    for (const auto& [category, shortcuts] : result->categories) {
        if (category.isEmpty() || category != category.trimmed()) return;
        if (!shortcuts.empty()) expected[category] = shortcuts;
    }
    const auto again = brevix::parse_csv_file(brevix::csv_file_bytes(result->categories));
    if (!again.ok() || !(again->categories == expected)) std::abort();
}

}  // namespace

// Whatever the bytes, every parser returns a reason or a map that keeps the rules above.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)brevix::recognise_import_bytes(bytes, QStringLiteral("input"));
    check(brevix::parse_espanso_file(bytes, QStringLiteral("fuzz")));
    check(brevix::parse_autohotkey_file(bytes, QStringLiteral("fuzz")));
    check(brevix::parse_beeftext_file(bytes));
    check(brevix::parse_csv_file(bytes));
    return 0;
}
