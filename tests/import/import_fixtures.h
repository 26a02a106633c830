#pragma once
#include <gtest/gtest.h>

#include <QString>
#include <ostream>
#include <utility>
#include <vector>

#include "import/foreign_import.h"
#include "map_fixtures.h"
#include "qt_print.h"

namespace brevix {

inline void PrintTo(const CategoryMap& map, std::ostream* os) {
    for (const auto& [name, shortcuts] : map) {
        *os << "\n[" << name.toStdString() << "]";
        for (const auto& [shortcut, text] : shortcuts)
            *os << "\n  " << shortcut.toStdString() << " = "
                << QString(text).replace(QStringLiteral("\n"), QStringLiteral("\\n")).toStdString();
    }
}

namespace testing {

inline QString fixture(const char* relative) {
    return QStringLiteral(BREVIX_IMPORT_FIXTURES "/") + QString::fromUtf8(relative);
}

// What the import names, as (shortcut, reason) pairs, for the shortcuts left out or imported with a loss.
inline std::vector<std::pair<QString, QString>> named(const ForeignImport& result, bool imported) {
    std::vector<std::pair<QString, QString>> out;
    for (const auto& item : result.not_carried_over)
        if (item.shortcut_imported == imported) out.emplace_back(item.shortcut, item.reason);
    return out;
}

// Checks that `result` names each shortcut with a reason holding the given words, and nothing else.
inline void expect_named(const ForeignImport& result, bool imported,
                         const std::vector<std::pair<QString, QString>>& expected) {
    const auto got = named(result, imported);
    ASSERT_EQ(got.size(), expected.size()) << [&] {
        std::string all;
        for (const auto& [s, r] : got) all += s.toStdString() + ": " + r.toStdString() + "\n";
        return all;
    }();
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first);
        EXPECT_TRUE(got[i].second.contains(expected[i].second, Qt::CaseInsensitive))
            << got[i].first.toStdString() << ": " << got[i].second.toStdString() << " lacks "
            << expected[i].second.toStdString();
    }
}

}  // namespace testing
}  // namespace brevix
