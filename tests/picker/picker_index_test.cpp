#include "picker/picker_index.h"

#include <gtest/gtest.h>

#include <map>

namespace brevix {
namespace {

std::vector<QString> shortcuts_found(const PickerIndex& index, const QString& query,
                                     const PickerIndex::Uses& uses = {}) {
    std::vector<QString> found;
    for (std::size_t i : index.search(query, 10, uses)) found.push_back(index.items()[i].shortcut);
    return found;
}

// The user remembers a word of the text, not the shortcut: any words, any case, any order, a typo.
TEST(PickerIndex, FindsByWordsOfShortcutOrTextForgivingCaseOrderAndATypo) {
    const PickerIndex index({
        {"General", "addr", "221B Baker Street\nLondon"},
        {"Work", "sig", "Kind regards,\nJo Bloggs"},
        {"Work", "mtg", "Can we meet on Thursday?"},
        {"Home", "straße", "Hauptstraße 5"},
    });
    struct Case {
        QString query;
        std::vector<QString> found;
    };
    const Case cases[] = {
        {"baker", {"addr"}},
        {"LONDON street", {"addr"}},
        {"regards kind", {"sig"}},
        {"thrusday", {"mtg"}},    // two letters swapped
        {"bloggz", {"sig"}},      // one letter wrong
        {"sig", {"sig"}},         // the shortcut itself
        {"baker thursday", {}},   // every word must match
        {"STRASSE", {"straße"}},  // case folding
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcuts_found(index, c.query), c.found) << c.query.toStdString();
}

TEST(PickerIndex, BetterMatchesFirstThenTheMostRecentlyAndMostOftenUsed) {
    const PickerIndex index({
        {"A", "note", "a meeting note"},
        {"A", "meet", "see text"},
        {"A", "old", "meeting in the hall"},
        {"A", "recent", "meeting on the boat"},
    });
    const std::map<QString, PickerUse> uses = {{"recent", {1, 50}}, {"old", {9, 10}}, {"note", {20, 5}}};
    const auto use_of = [&](const PickerItem& item) {
        const auto it = uses.find(item.shortcut);
        return it == uses.end() ? PickerUse{} : it->second;
    };
    // The shortcut that starts with the word beats texts that hold it; among those, the latest used.
    EXPECT_EQ(shortcuts_found(index, "meet", use_of),
              (std::vector<QString>{"meet", "recent", "old", "note"}));
    EXPECT_EQ(shortcuts_found(index, "", use_of), (std::vector<QString>{"recent", "old", "note", "meet"}));
}

TEST(EditDistance, CountsEditsAndStopsPastTheLimit) {
    EXPECT_EQ(edit_distance(u"kitten", u"sitting", 5), 3);
    EXPECT_EQ(edit_distance(u"abcd", u"abdc", 2), 1);
    EXPECT_EQ(edit_distance(u"short", u"muchlongerword", 2), 3);
    EXPECT_EQ(edit_distance(u"", u"", 0), 0);
}

}  // namespace
}  // namespace brevix
