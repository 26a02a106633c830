#include "abbreviation/matcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace brevix {
namespace {

// In typed sequences, '\b' stands for Backspace, '\x01' for a break (click, focus change, arrow...) and
// '\x02' for keys that went elsewhere (another program's grab, Brevix just started).
constexpr char32_t kBackspace = U'\b';
constexpr char32_t kBreak = U'\x01';
constexpr char32_t kLostTrack = U'\x02';

using Fired = std::vector<std::pair<std::size_t, std::u32string>>;

Fired feed(Matcher& matcher, const std::u32string& typed) {
    Fired fired;
    for (char32_t ch : typed) {
        if (ch == kBackspace) {
            matcher.backspace();
        } else if (ch == kBreak) {
            matcher.reset();
        } else if (ch == kLostTrack) {
            matcher.lose_track();
        } else if (auto fire = matcher.type(ch)) {
            fired.emplace_back(fire->erase, fire->text);
        }
    }
    return fired;
}

AbbreviationService::Replacement fixed(std::u32string text) {
    return [text = std::move(text)] { return text; };
}

void add_table_registrations(Matcher& matcher) {
    const std::pair<std::u32string, std::u32string> registrations[] = {
        {U"addr", U"123 Main St"},
        {U"btw", U"by the way"},
        {U"Mixed", U"exact only"},
        {U"dup", U"first"},
        {U"dup", U"second"},
        {U"e.g.", U"for example"},
        {U"sig;", U"Best regards"},
        {U"café", U"coffee"},
        {U"ärger", U"ärgerlich"},
        {U"омг", U"о мой бог"},
        {U"x", U"— ok"},
        {U"straße", U"street"},
        {U"€", U"euro"},
        {U"ab", U"ab ab"},
    };
    for (const auto& [shortcut, text] : registrations) matcher.add(shortcut, fixed(text), [] {});
}

TEST(Matcher, TypedSequencesEraseAndTypeAsTheRulesSay) {
    struct Case {
        std::u32string typed;
        Fired fired;
    };
    const Case cases[] = {
        // Each ending key stays after the replacement.
        {U"addr ", {{5, U"123 Main St "}}},
        {U"addr\t", {{5, U"123 Main St\t"}}},
        {U"addr\n", {{5, U"123 Main St\n"}}},
        {U"addr", {}},
        // Whole words only.
        {U"hello addr ", {{5, U"123 Main St "}}},
        {U"one\ntwo\taddr\n", {{5, U"123 Main St\n"}}},
        {U"xaddr ", {}},
        {U"addrx ", {}},
        {U"(addr ", {}},
        {U"a\u00A0addr ", {{5, U"123 Main St "}}},
        {U"a\u1680addr ", {{5, U"123 Main St "}}},
        {U"a\u0085addr ", {{5, U"123 Main St "}}},
        {U"a\u3000addr ", {{5, U"123 Main St "}}},
        {U"addr addr ", {{5, U"123 Main St "}, {5, U"123 Main St "}}},
        {U"  addr  ", {{5, U"123 Main St "}}},
        // Backspace edits the word, and can join it to the word before.
        {U"adr\bdr ", {{5, U"123 Main St "}}},
        {U"addrr\b ", {{5, U"123 Main St "}}},
        {U"x\baddr ", {{5, U"123 Main St "}}},
        {U"foo \baddr ", {}},
        {U"\baddr ", {}},
        {U"addr \b\b ", {{5, U"123 Main St "}}},
        {U"addr \bx ", {{5, U"123 Main St "}}},
        // Backspace into the typed replacement edits it.
        {U"ab \b ", {{3, U"ab ab "}, {3, U"ab ab "}}},
        // A break starts a new word and forgets a half-typed one.
        {U"x\x01"
         U"addr ",
         {{5, U"123 Main St "}}},
        {U"ad\x01"
         U"dr ",
         {}},
        {U"addr\x01 ", {}},
        // Keys that went elsewhere: the word typed on does not expand, the next one does.
        {U"\x02"
         U"addr ",
         {}},
        {U"keep \x02"
         U"dr addr ",
         {{5, U"123 Main St "}}},
        {U"\x02\x01"
         U"addr ",
         {{5, U"123 Main St "}}},
        {U"\x02\baddr ", {}},
        // Case forms of lower-case shortcuts; an exact registration is matched exactly.
        {U"Btw ", {{4, U"By the way "}}},
        {U"BTW ", {{4, U"BY THE WAY "}}},
        {U"bTw ", {}},
        {U"BTw ", {}},
        {U"Mixed ", {{6, U"exact only "}}},
        {U"mixed ", {}},
        {U"MIXED ", {}},
        {U"X ", {{2, U"— Ok "}}},
        {U"Addr ", {{5, U"123 Main St "}}},
        {U"ADDR ", {{5, U"123 MAIN ST "}}},
        // The first of two registrations of one shortcut wins.
        {U"dup ", {{4, U"first "}}},
        // Punctuation and non-ASCII shortcuts; erase counts characters, not bytes.
        {U"e.g. ", {{5, U"for example "}}},
        {U"sig; ", {{5, U"Best regards "}}},
        {U"sig;; ", {}},
        {U"café ", {{5, U"coffee "}}},
        {U"Café ", {{5, U"Coffee "}}},
        {U"CAFÉ ", {{5, U"COFFEE "}}},
        {U"Ärger ", {{6, U"Ärgerlich "}}},
        {U"ÄRGER ", {{6, U"ÄRGERLICH "}}},
        {U"ОМГ ", {{4, U"О МОЙ БОГ "}}},
        {U"Омг ", {{4, U"О мой бог "}}},
        {U"STRAßE ", {{7, U"STREET "}}},
        {U"€ ", {{2, U"euro "}}},
        // A word longer than the remembered history cannot be known to start at a boundary.
        {std::u32string(3000, U'x') + U" addr ", {{5, U"123 Main St "}}},
        {std::u32string(3000, U'x') + U"addr ", {}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        Matcher matcher;
        add_table_registrations(matcher);
        EXPECT_EQ(feed(matcher, cases[i].typed), cases[i].fired);
    }
}

TEST(Matcher, CountsWhatItErasesInUtf8BytesToo) {
    // Protocols that delete text before the caret (Wayland's input method) count bytes.
    struct Case {
        std::u32string shortcut;
        std::u32string typed;
        std::size_t bytes;
    };
    const Case cases[] = {
        {U"addr", U"addr ", 5}, {U"café", U"Café\t", 6}, {U"€", U"€\n", 4},
        {U"омг", U"ОМГ ", 7},   {U"𝄞x", U"𝄞x ", 6},
    };
    for (const Case& c : cases) {
        Matcher matcher;
        matcher.add(c.shortcut, fixed(U"text"), {});
        std::optional<Fire> fire;
        for (char32_t ch : c.typed) fire = matcher.type(ch);
        ASSERT_TRUE(fire.has_value()) << "shortcut of " << c.bytes << " bytes";
        EXPECT_EQ(fire->erase_utf8_bytes, c.bytes);
    }
}

TEST(Matcher, OnlyTheAllowedEndingKeysExpandAndTheOthersStillEndTheWord) {
    struct Case {
        EndingKeySet app_wide;
        EndingKeySet here;
        std::u32string typed;
        Fired fired;
    };
    const EndingKeySet all;
    const EndingKeySet space_only{true, false, false};
    const Case cases[] = {
        {all, all, U"addr\n", {{5, U"123 Main St\n"}}},
        {all, space_only, U"addr\n", {}},
        {all, space_only, U"addr\t", {}},
        {all, space_only, U"addr ", {{5, U"123 Main St "}}},
        // Enter still ends the word: what follows it is a word of its own.
        {all, space_only, U"x\naddr ", {{5, U"123 Main St "}}},
        {all, space_only, U"addr\n ", {}},
        {space_only, all, U"addr\t", {}},
        {EndingKeySet{false, true, true}, space_only, U"addr addr\t", {}},
        {EndingKeySet{false, true, true}, all, U"addr addr\t", {{5, U"123 Main St\t"}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        Matcher matcher;
        add_table_registrations(matcher);
        matcher.set_ending_keys(cases[i].app_wide);
        Fired fired;
        for (char32_t ch : cases[i].typed) {
            if (auto fire = matcher.type(ch, cases[i].here)) fired.emplace_back(fire->erase, fire->text);
        }
        EXPECT_EQ(fired, cases[i].fired);
    }
}

TEST(Matcher, AFireCarriesTheShortcutAsTypedWithItsEndingKey) {
    Matcher matcher;
    add_table_registrations(matcher);
    for (char32_t ch : std::u32string(U"so BTW")) EXPECT_FALSE(matcher.type(ch));
    const auto fire = matcher.type(U'\t');
    ASSERT_TRUE(fire);
    EXPECT_EQ(fire->typed, U"BTW\t");
    EXPECT_EQ(fire->erase, fire->typed.size());
}

TEST(Matcher, EvaluatesTheReplacementAtEachFiringAndHandsTheFirstReport) {
    Matcher matcher;
    int evaluations = 0;
    int first_reports = 0;
    int second_reports = 0;
    matcher.add(
        U"now", [&] { return std::u32string(1, U'0' + ++evaluations); }, [&] { ++first_reports; });
    matcher.add(U"now", fixed(U"late"), [&] { ++second_reports; });
    EXPECT_EQ(evaluations, 0);

    auto first = matcher.type(U'n');
    for (char32_t ch : std::u32string(U"ow ")) first = matcher.type(ch);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->text, U"1 ");
    first->report();

    std::optional<Fire> second;
    for (char32_t ch : std::u32string(U"now\n")) second = matcher.type(ch);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->text, U"2\n");
    EXPECT_EQ(evaluations, 2);
    EXPECT_EQ(first_reports, 1);
    EXPECT_EQ(second_reports, 0);
}

TEST(Matcher, ClearRemovesEveryRegistrationAndMarksEarlierFiresStale) {
    Matcher matcher;
    matcher.add(U"addr", fixed(U"123 Main St"), [] {});
    const Fired before = feed(matcher, U"addr ");
    ASSERT_EQ(before.size(), 1u);

    std::optional<Fire> pending;
    for (char32_t ch : std::u32string(U"addr ")) pending = matcher.type(ch);
    ASSERT_TRUE(pending);
    EXPECT_TRUE(matcher.is_current(*pending));
    matcher.clear();
    EXPECT_FALSE(matcher.is_current(*pending));
    EXPECT_TRUE(feed(matcher, U"addr addr\n").empty());

    matcher.add(U"addr", fixed(U"again"), [] {});
    EXPECT_EQ(feed(matcher, U"addr "), (Fired{{5, U"again "}}));
}

TEST(Matcher, RemoveTakesOneShortcutAwayAndMarksEarlierFiresStale) {
    Matcher matcher;
    matcher.add(U"addr", fixed(U"123 Main St"), [] {});
    matcher.add(U"btw", fixed(U"by the way"), [] {});
    std::optional<Fire> pending;
    for (char32_t ch : std::u32string(U"addr ")) pending = matcher.type(ch);
    ASSERT_TRUE(pending);
    matcher.remove(U"addr");
    matcher.remove(U"never registered");
    EXPECT_FALSE(matcher.is_current(*pending));
    EXPECT_EQ(feed(matcher, U"addr btw "), (Fired{{4, U"by the way "}}));
    // Registered anew, it takes its new text: the first registration wins only while it stands.
    matcher.add(U"addr", fixed(U"Office"), [] {});
    EXPECT_EQ(feed(matcher, U"addr "), (Fired{{5, U"Office "}}));
}

TEST(Matcher, KeepsLessOfWhatIsTypedOnceTheLongestShortcutIsRemoved) {
    Matcher matcher;
    matcher.add(U"ab", fixed(U"T"), [] {});
    matcher.add(U"abcdef", fixed(U"L"), [] {});
    matcher.add(U"uvwxyz", fixed(U"M"), [] {});
    const std::u32string corrected = U" ab" + std::u32string(20, U'x') + std::u32string(20, U'\b') + U" ";
    matcher.remove(U"abcdef");
    EXPECT_EQ(feed(matcher, corrected).size(), 1u) << "another shortcut as long still stands";
    matcher.remove(U"uvwxyz");
    EXPECT_EQ(feed(matcher, corrected).size(), 0u) << "what is kept shrank to what \"ab\" needs";
}

TEST(Matcher, KeepsNothingOfWhatIsTypedWhileNothingIsRegistered) {
    Matcher matcher;
    feed(matcher, U"ad");
    matcher.add(U"addr", fixed(U"123 Main St"), [] {});
    // "ad" typed while switched off is gone: "dr" alone is no shortcut.
    EXPECT_TRUE(feed(matcher, U"dr ").empty());
    EXPECT_EQ(feed(matcher, U"addr "), (Fired{{5, U"123 Main St "}}));
}

TEST(Matcher, WhatIsTypedWhileNothingIsRegisteredStillJoinsTheNextWord) {
    struct Case {
        std::u32string typed_while_unregistered;
        bool fires;
    };
    // As during a re-registration: cleared, a key typed, registered again, then the rest of the word.
    const Case cases[] = {{U"x", false}, {U"ab", false}, {U" ", true}, {U"x\t", true}, {U"", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed_while_unregistered.begin(), c.typed_while_unregistered.end()));
        Matcher matcher;
        matcher.add(U"sc", fixed(U"see"), [] {});
        feed(matcher, U"go ");
        matcher.clear();
        feed(matcher, c.typed_while_unregistered);
        matcher.add(U"sc", fixed(U"see"), [] {});
        EXPECT_EQ(feed(matcher, U"sc ").size(), c.fires ? 1u : 0u);
    }
}

// The typed history holds no more than the longest shortcut, the white space before it and a few
// characters more for Backspace to correct a word typed too far; Backspace back past that leaves the
// word's start unknown.
TEST(Matcher, RemembersOnlyWhatTheLongestShortcutNeeds) {
    struct Case {
        std::u32string typed;
        bool fires;
    };
    const Case cases[] = {
        {U" abc\b ", true},
        {U" ab" + std::u32string(16, U'x') + std::u32string(16, U'\b') + U" ", true},
        {U" ab" + std::u32string(17, U'x') + std::u32string(17, U'\b') + U" ", false},
        {U"x\b\bab ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.size());
        Matcher matcher;
        matcher.add(U"ab", fixed(U"T"), [] {});
        EXPECT_EQ(feed(matcher, c.typed).size(), c.fires ? 1u : 0u);
    }
    // A longer registration lengthens what is kept.
    Matcher matcher;
    matcher.add(U"ab", fixed(U"T"), [] {});
    matcher.add(U"abcdef", fixed(U"L"), [] {});
    EXPECT_EQ(feed(matcher, U" ab" + std::u32string(20, U'x') + std::u32string(20, U'\b') + U" ").size(), 1u);
}

TEST(Matcher, RegistrationsChangeSafelyWhileTyping) {
    Matcher matcher;
    std::atomic<bool> done = false;
    std::thread registrar([&] {
        for (int i = 0; i < 20000; ++i) {
            matcher.clear();
            matcher.add(U"addr", fixed(U"123 Main St"), [] {});
            matcher.add(std::u32string{U'w', static_cast<char32_t>(U'a' + i % 26)}, fixed(U"other"), [] {});
        }
        done = true;
    });
    std::size_t wrong = 0;
    while (!done) {
        for (const auto& [erase, text] : feed(matcher, U"addr ")) {
            if (erase != 5 || text != U"123 Main St ") ++wrong;
        }
    }
    registrar.join();
    EXPECT_EQ(wrong, 0u);
    EXPECT_EQ(feed(matcher, U"addr "), (Fired{{5, U"123 Main St "}}));
}

// A shortcut that asks the user first fires with the typed word and nothing to type; the typed word
// ends with its ending key, so the next word is one of its own.
TEST(MatcherTest, AskingShortcutHandsOverTheTypedWordAndTypesNothing) {
    Matcher matcher;
    std::vector<TypedWord> asked;
    matcher.add_asking(U"form", [&](TypedWord typed) { asked.push_back(std::move(typed)); });
    matcher.add(U"form", fixed(U"not this"), [] {});
    matcher.add(U"ok", fixed(U"fine"), [] {});
    std::optional<Fire> fire;
    for (char32_t ch : std::u32string(U"x form\t")) fire = matcher.type(ch);
    ASSERT_TRUE(fire);
    EXPECT_TRUE(fire->text.empty());
    ASSERT_TRUE(fire->ask);
    EXPECT_EQ(fire->erase, 5u);
    EXPECT_EQ(fire->erase_utf8_bytes, 5u);
    EXPECT_EQ(fire->typed, U"form\t");
    EXPECT_EQ(feed(matcher, U"ok "), (Fired{{3, U"fine "}}));
}

TEST(MatcherTest, PunctuationEndsAShortcutOnlyWhenAskedAndOtherwiseBelongsToTheWord) {
    Matcher matcher;
    add_table_registrations(matcher);
    EXPECT_EQ(feed(matcher, U" btw, "), Fired{}) << "off by default";
    matcher.set_ending_keys({true, true, true, true});
    EXPECT_EQ(feed(matcher, U" btw,"), (Fired{{4, U"by the way,"}}));
    // A mark that ends no shortcut stays in the word, which may end later.
    EXPECT_EQ(feed(matcher, U" e.g. "), (Fired{{5, U"for example "}}));
    EXPECT_EQ(feed(matcher, U" sig; "), (Fired{{5, U"Best regards "}}));
    // A program's rule without punctuation narrows it away.
    std::optional<Fire> fire;
    for (char32_t ch : std::u32string(U" btw!")) fire = matcher.type(ch, {true, true, true, false});
    EXPECT_FALSE(fire);
}

}  // namespace
}  // namespace brevix
