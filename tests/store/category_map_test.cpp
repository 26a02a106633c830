/*
 * Compares one starting map with several later versions and checks which shortcuts
 * changed_shortcuts reports. An empty list means nothing changed, while no value at all means the
 * function gives no answer, either because order matters or because the limit is exceeded.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/category_map.h"

namespace brevix {
namespace {

using testing::map_of;

TEST(ChangedShortcuts, NamesWhatATextOrAPlaceChangedAndGivesUpWhereOrderDecides) {
    const CategoryMap before = map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}});
    struct Case {
        const char* what;
        CategoryMap after;
        std::optional<QStringList> changed;
    };
    // A renamed category counts as one removal and one addition, so "w" is listed twice. The last
    // case removes "a", "b" and "w" and adds "x", "y" and "z": six changes against a limit of
    // four.
    const Case cases[] = {
        {"nothing", before, QStringList{}},
        {"a text", map_of({{"General", {{"a", "1"}, {"b", "two"}}}, {"Work", {{"w", "3"}}}}),
         QStringList{"b"}},
        {"one added, one gone", map_of({{"General", {{"a", "1"}, {"c", "4"}}}, {"Work", {{"w", "3"}}}}),
         QStringList{"b", "c"}},
        {"a category gone", map_of({{"General", {{"a", "1"}, {"b", "2"}}}}), QStringList{"w"}},
        {"a category before the others",
         map_of({{"New", {{"a", "0"}}}, {"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}}),
         QStringList{"a"}},
        {"a category renamed", map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Jobs", {{"w", "3"}}}}),
         QStringList{"w", "w"}},
        {"two categories swapped", map_of({{"Work", {{"w", "3"}}}, {"General", {{"a", "1"}, {"b", "2"}}}}),
         std::nullopt},
        {"more than asked for", map_of({{"Other", {{"x", "1"}, {"y", "2"}, {"z", "3"}}}}), std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<std::vector<QString>> changed = changed_shortcuts(before, c.after, 4);
        // Asserting that both have a value or both lack one makes it valid to dereference
        // c.changed below.
        ASSERT_EQ(changed.has_value(), c.changed.has_value()) << c.what;
        if (changed) {
            EXPECT_EQ(QStringList(changed->begin(), changed->end()), *c.changed) << c.what;
        }
    }
}

}  // namespace
}  // namespace brevix
