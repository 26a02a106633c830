/*
 * Checks the merge of two changed versions of the data against the version both started from. Each
 * row of the first test gives the three maps, the merged map and the number of conflicts; where
 * both sides changed the same shortcut differently, this side's state stays in place and the other
 * text goes to a category named "Conflicts". The second test does the same for the expansion
 * counts, with one map on all sides.
 */
#include "store/three_way_merge.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace brevix {
namespace {

using Shortcuts = std::initializer_list<std::pair<const char*, const char*>>;

CategoryMap map_of(std::initializer_list<std::pair<const char*, Shortcuts>> categories) {
    CategoryMap map;
    for (const auto& [name, shortcuts] : categories) {
        // Looking the name up creates the category, so one listed without shortcuts, as Work is
        // below, still exists in the map.
        Category& category = map[QString::fromUtf8(name)];
        for (const auto& [shortcut, text] : shortcuts)
            category.insert_or_assign(QString::fromUtf8(shortcut), QString::fromUtf8(text));
    }
    return map;
}

// Two machines share one data file through a sync folder; each merge starts from what was last read.
TEST(ThreeWayMerge, KeepsEveryChangeOfBothSidesAndTheOtherTextOfAShortcutChangedOnBoth) {
    struct Case {
        const char* what;
        CategoryMap base, mine, theirs, merged;
        // Counts the texts set aside, not the categories they came from. In the last row "a"
        // conflicts in General and in Work, which makes 2; the second text is stored as "a-2",
        // because one category holds a single text for each shortcut.
        std::size_t conflicts;
    };
    // Work is empty here, so the rows can tell an empty category that stays from one that was
    // deleted.
    const CategoryMap base = map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Work", {}}});
    const Case cases[] = {
        {"nothing changed", base, base, base, base, 0},
        {"added on each side", base,
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}, {"mine", "m"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Work", {{"theirs", "t"}}}}),
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}, {"mine", "m"}}},
                 {"Work", {{"theirs", "t"}}}}),
         0},
        {"edited here, deleted there, both kept as they are", base,
         map_of({{"General", {{"addr", "2 Side St"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "1 Main St"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "2 Side St"}}}, {"Work", {}}}), 0},
        {"the same shortcut changed on both sides", base,
         map_of({{"General", {{"addr", "mine"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "theirs"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "mine"}, {"sig", "Jo"}}},
                 {"Work", {}},
                 {"Conflicts", {{"addr", "theirs"}}}}),
         1},
        {"deleted here, changed there: their text is not lost", base,
         map_of({{"General", {{"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "theirs"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"sig", "Jo"}}}, {"Work", {}}, {"Conflicts", {{"addr", "theirs"}}}}), 1},
        {"the same change on both sides is no conflict", base,
         map_of({{"General", {{"addr", "new"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "new"}, {"sig", "Jo"}}}, {"Work", {}}}),
         map_of({{"General", {{"addr", "new"}, {"sig", "Jo"}}}, {"Work", {}}}), 0},
        {"a category deleted there and untouched here goes; a new one there comes", base, base,
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Home", {{"h", "x"}}}}),
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Home", {{"h", "x"}}}}), 0},
        {"a category deleted there but added to here stays with what was added", base,
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Work", {{"w", "x"}}}}),
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}}),
         map_of({{"General", {{"addr", "1 Main St"}, {"sig", "Jo"}}}, {"Work", {{"w", "x"}}}}), 0},
        {"conflicts of one shortcut in two categories are both kept",
         map_of({{"General", {{"a", "0"}}}, {"Work", {{"a", "0"}}}}),
         map_of({{"General", {{"a", "m1"}}}, {"Work", {{"a", "m2"}}}}),
         map_of({{"General", {{"a", "t1"}}}, {"Work", {{"a", "t2"}}}}),
         map_of({{"General", {{"a", "m1"}}},
                 {"Work", {{"a", "m2"}}},
                 {"Conflicts", {{"a", "t1"}, {"a-2", "t2"}}}}),
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The counts are 0 on all sides, which leaves the maps as the one thing that differs
        // between rows.
        const MergedData merged = merge_three_way(c.base, 0, c.mine, 0, c.theirs, 0);
        EXPECT_TRUE(merged.snippets == c.merged);
        EXPECT_EQ(merged.conflicts, c.conflicts);
    }
}

TEST(ThreeWayMerge, ExpansionsCountedOnBothSidesAddUp) {
    const CategoryMap map = default_category_map();
    // All bits set, the highest count there is.
    const ExpansionCount most = ~ExpansionCount{0};
    struct Case {
        ExpansionCount base, mine, theirs, merged;
    };
    // Each side adds what it counted since the base: 10 + 3 + 5 = 18. A side below the base adds 0
    // and takes nothing away, so 10, 12 and 4 give 12. In the last row 5 + (most - 6) + 5 would
    // pass the top by 4, and the result stops at most.
    const Case cases[] = {
        {10, 13, 15, 18},
        {10, 10, 10, 10},
        {10, 12, 4, 12},  // an older file put back adds nothing
        {5, most - 1, 10, most},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(merge_three_way(map, c.base, map, c.mine, map, c.theirs).expansions, c.merged)
            << c.base << " " << c.mine << " " << c.theirs;
    }
}

}  // namespace
}  // namespace brevix
