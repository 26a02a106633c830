#include "expansion/fill_in.h"

#include <gtest/gtest.h>

namespace brevix {
namespace {

TEST(FillIn, AsksEachDistinctLabelOnceAndFillsEveryPlace) {
    struct Case {
        std::u32string text;
        std::vector<std::u32string> labels;
        std::u32string filled;  // with Name = "Ann", Day = "Monday"
    };
    const Case cases[] = {
        {U"Dear (input:Name), see you (input:Day). Bye (input:Name)!",
         {U"Name", U"Day"},
         U"Dear Ann, see you Monday. Bye Ann!"},
        {U"(input: Name )(input:Name)", {U"Name"}, U"AnnAnn"},
        {U"no fields, (date) stays", {}, U"no fields, (date) stays"},
        // Not fields: an empty label, one cut by a line break, one never closed.
        {U"(input:) (input:Na\nme) (input:Day", {}, U"(input:) (input:Na\nme) (input:Day"},
        {U"(input:Unknown) left empty", {U"Unknown"}, U" left empty"},
        {U"((input:Day))", {U"Day"}, U"(Monday)"},
    };
    const std::map<std::u32string, std::u32string> values = {{U"Name", U"Ann"}, {U"Day", U"Monday"}};
    for (const auto& c : cases) {
        EXPECT_EQ(fill_in_labels(c.text), c.labels);
        EXPECT_EQ(fill_in_fields(c.text, values), c.filled);
    }
}

}  // namespace
}  // namespace brevix
