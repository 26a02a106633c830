/*
 * Feeds made-up key events to a KeyReader and checks whether each means text, a backspace, a reset
 * of the word or nothing. The reader remembers modifiers, Caps Lock and half a surrogate pair
 * between calls, so the order of presses and releases matters. chord() plays a full sequence and
 * leaves the modifiers up, which lets one reader serve many cases in a row.
 */
#include "key_reader.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace brevix::win32 {
namespace {

using Kind = KeyMeaning::Kind;

// The mapping used here returns a scan code without its extended prefix, so the flag is set by
// hand for keys that share a code with another, such as Right Alt with Left Alt.
KeyEvent key(UINT vk, HKL layout, bool up = false) {
    KeyEvent event;
    event.vk = vk;
    event.scan = MapVirtualKeyExW(vk, MAPVK_VK_TO_VSC, layout);
    event.flags = up ? LLKHF_UP : 0;
    if (vk == VK_RMENU || vk == VK_RCONTROL || vk == VK_LEFT || vk == VK_DELETE)
        event.flags |= LLKHF_EXTENDED;
    return event;
}

// Mimics a character sent by a program: the UTF-16 unit travels in the scan code, and no layout
// key is involved.
KeyEvent packet(std::uint32_t unit, bool up = false) {
    KeyEvent event;
    event.vk = VK_PACKET;
    event.scan = unit;
    event.flags = LLKHF_INJECTED | (up ? LLKHF_UP : 0);
    return event;
}

// Presses `vk` with `modifiers` held, releases all, and returns what the press of `vk` meant.
KeyMeaning chord(KeyReader& reader, HKL layout, std::initializer_list<UINT> modifiers, UINT vk) {
    for (UINT m : modifiers) reader.read(key(m, layout), layout);
    KeyMeaning meaning = reader.read(key(vk, layout), layout);
    // The release must never mean anything, or a key would count twice. This is checked in every
    // chord.
    EXPECT_EQ(reader.read(key(vk, layout, true), layout).kind, Kind::kNothing);
    for (UINT m : modifiers) reader.read(key(m, layout, true), layout);
    return meaning;
}

class KeyReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        us_ = LoadKeyboardLayoutW(L"00000409", 0);
        ASSERT_NE(us_, nullptr);
        reader_.emplace();
        // The low bit is the Caps Lock toggle. If it is on when the test starts, one press turns
        // it off for the reader, since the cases expect a plain A key to give a small letter.
        if ((GetKeyState(VK_CAPITAL) & 1) != 0) chord(*reader_, us_, {}, VK_CAPITAL);
    }
    HKL us_ = nullptr;
    std::optional<KeyReader> reader_;
};

TEST_F(KeyReaderTest, TranslatesWithShiftAndCapsLock) {
    struct Case {
        std::initializer_list<UINT> modifiers;
        UINT vk;
        std::u32string text;
    };
    const Case plain[] = {
        {{}, 'A', U"a"},      {{VK_LSHIFT}, 'A', U"A"},      {{VK_RSHIFT}, '1', U"!"},
        {{}, VK_OEM_2, U"/"}, {{VK_LSHIFT}, VK_OEM_2, U"?"}, {{}, VK_SPACE, U" "},
        {{}, VK_TAB, U"\t"},  {{}, VK_RETURN, U"\n"},
    };
    for (const auto& c : plain) {
        const KeyMeaning meaning = chord(*reader_, us_, c.modifiers, c.vk);
        EXPECT_EQ(meaning.kind, Kind::kText) << "vk " << c.vk;
        EXPECT_EQ(meaning.text, c.text) << "vk " << c.vk;
    }

    chord(*reader_, us_, {}, VK_CAPITAL);
    // Caps Lock is on from here: Shift cancels it for letters, and digits ignore it.
    const Case caps[] = {
        {{}, 'A', U"A"},
        {{VK_LSHIFT}, 'A', U"a"},
        {{}, '1', U"1"},
    };
    for (const auto& c : caps)
        EXPECT_EQ(chord(*reader_, us_, c.modifiers, c.vk).text, c.text) << "vk " << c.vk;
    // Holding Caps Lock down (auto-repeat) must not toggle it again.
    reader_->read(key(VK_CAPITAL, us_), us_);
    reader_->read(key(VK_CAPITAL, us_), us_);
    reader_->read(key(VK_CAPITAL, us_, true), us_);
    // Caps Lock was on, so two presses and one release must switch it off just once. Toggling on
    // both presses would leave it on and give a capital A.
    EXPECT_EQ(chord(*reader_, us_, {}, 'A').text, U"a");
}

TEST_F(KeyReaderTest, ChordsNavigationAndEscapeResetTheWord) {
    struct Case {
        std::initializer_list<UINT> modifiers;
        UINT vk;
        Kind kind;
    };
    // Ctrl with Backspace is a reset, not a backspace, as programs may delete more than one
    // character for it. Ctrl with Left Alt gives no character for A in the US layout, so it resets
    // as well.
    const Case cases[] = {
        {{VK_LCONTROL}, 'A', Kind::kReset}, {{VK_LMENU}, 'A', Kind::kReset},
        {{VK_LWIN}, 'A', Kind::kReset},     {{VK_RCONTROL}, VK_BACK, Kind::kReset},
        {{}, VK_LEFT, Kind::kReset},        {{}, VK_HOME, Kind::kReset},
        {{}, VK_NEXT, Kind::kReset},        {{}, VK_DELETE, Kind::kReset},
        {{}, VK_ESCAPE, Kind::kReset},      {{}, VK_BACK, Kind::kBackspace},
        {{}, VK_F5, Kind::kNothing},        {{}, VK_LSHIFT, Kind::kNothing},
        {{}, VK_LCONTROL, Kind::kNothing},  {{VK_LCONTROL, VK_LMENU}, 'A', Kind::kReset},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chord(*reader_, us_, c.modifiers, c.vk).kind, c.kind) << "vk " << c.vk;
    // After the chords every modifier is up again, so plain keys type.
    EXPECT_EQ(chord(*reader_, us_, {}, 'B').text, U"b");
}

TEST_F(KeyReaderTest, ReadsUnicodePacketsAndJoinsSurrogatePairs) {
    EXPECT_EQ(reader_->read(packet(0x00E9), us_).text, U"\u00e9");
    EXPECT_EQ(reader_->read(packet(0x00E9, true), us_).kind, Kind::kNothing);
    // The high half means nothing yet but is kept. Its release comes before the low half and must
    // not clear it: 0xD83D and 0xDE00 then join to U+1F600.
    EXPECT_EQ(reader_->read(packet(0xD83D), us_).kind, Kind::kNothing);
    reader_->read(packet(0xD83D, true), us_);
    EXPECT_EQ(reader_->read(packet(0xDE00), us_).text, U"\U0001F600");
    // A low surrogate without its high half is no character.
    EXPECT_EQ(reader_->read(packet(0xDE00), us_).kind, Kind::kNothing);
    EXPECT_EQ(reader_->read(packet(u'\r'), us_).text, U"\n");
    EXPECT_EQ(reader_->read(packet(0x08), us_).kind, Kind::kBackspace);
}

// Wine loads its own table for a layout only when it has one; without it there is no AltGr to test.
TEST_F(KeyReaderTest, AltGrTypesTheLayoutsThirdLevel) {
    HKL german = LoadKeyboardLayoutW(L"00000407", 0);
    ASSERT_NE(german, nullptr);
    wchar_t probe[4] = {};
    BYTE state[256] = {};
    // 0x80 marks a key as down. The probe asks Windows directly whether Q with AltGr gives @, so a
    // missing layout table skips the test instead of failing it.
    state[VK_CONTROL] = state[VK_MENU] = state[VK_LCONTROL] = state[VK_RMENU] = 0x80;
    if (ToUnicodeEx('Q', MapVirtualKeyExW('Q', MAPVK_VK_TO_VSC, german), state, probe, 4, 0x4, german) != 1 ||
        probe[0] != L'@') {
        GTEST_SKIP() << "this system has no German layout with AltGr";
    }
    // AltGr reaches a hook as Left Ctrl plus Right Alt. That pair must type when the layout has a
    // character for it, and still reset the word with an arrow key.
    const KeyMeaning at = chord(*reader_, german, {VK_LCONTROL, VK_RMENU}, 'Q');
    EXPECT_EQ(at.kind, Kind::kText);
    EXPECT_EQ(at.text, U"@");
    EXPECT_EQ(chord(*reader_, german, {VK_LCONTROL, VK_RMENU}, VK_LEFT).kind, Kind::kReset);
    EXPECT_EQ(chord(*reader_, german, {}, 'Q').text, U"q");
}

}  // namespace
}  // namespace brevix::win32
