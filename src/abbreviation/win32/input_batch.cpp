/*
 * Builds arrays of INPUT for SendInput without sending them. The text, paste and key batches let
 * go of the modifiers the user holds, do their work and press them again, so that a held Ctrl or
 * Shift cannot change the keys in between; build_paste_batch takes its erasing from
 * build_input_batch and slips the paste chord in. The replay batches instead rebuild recorded keys
 * and clicks in their order, marked with the caller's tag rather than kInjectionTag.
 */
#include "input_batch.h"

#include "injection_tag.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace brevix::win32 {

namespace {

// These keys share scan codes with others and differ by the extended flag: without it, Left and
// the keypad's 4 are both 0x4B.
bool is_extended(WORD vk) {
    switch (vk) {
        case VK_RCONTROL:
        case VK_RMENU:
        case VK_LWIN:
        case VK_RWIN:
        case VK_INSERT:
        case VK_DELETE:
        case VK_LEFT:
            return true;
        default:
            return false;
    }
}

INPUT key(WORD vk, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = vk;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (is_extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
    input.ki.dwExtraInfo = kInjectionTag;
    return input;
}

// wVk stays 0, as KEYEVENTF_UNICODE requires; the UTF-16 unit travels in the scan code field.
INPUT unit(char16_t value, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wScan = value;
    input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
    input.ki.dwExtraInfo = kInjectionTag;
    return input;
}

void press(std::vector<INPUT>& out, WORD vk) {
    out.push_back(key(vk, false));
    out.push_back(key(vk, true));
}

void type_unit(std::vector<INPUT>& out, char16_t value) {
    out.push_back(unit(value, false));
    out.push_back(unit(value, true));
}

}  // namespace

std::vector<INPUT> build_input_batch(std::size_t erase, std::u32string_view text,
                                     const std::vector<WORD>& held_modifiers) {
    std::vector<INPUT> out;
    // Four events per character is the most needed: a surrogate pair is two units, each going down
    // and up.
    out.reserve(2 * held_modifiers.size() + 2 * erase + 4 * text.size());
    // Must come before the erasing: with Ctrl still down, Backspace deletes a whole word in many
    // programs.
    for (WORD vk : held_modifiers) out.push_back(key(vk, true));
    for (std::size_t i = 0; i < erase; ++i) press(out, VK_BACK);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t ch = text[i];
        if (ch == U'\r') {
            // "\r\n" is one line break.
            if (i + 1 < text.size() && text[i + 1] == U'\n') continue;
            press(out, VK_RETURN);
        } else if (ch == U'\n') {
            press(out, VK_RETURN);
        } else if (ch == U'\t') {
            press(out, VK_TAB);
        } else if (ch >= 0x10000 && ch <= 0x10FFFF) {
            // U+1F44D gives v = 0xF44D and the units D83D and DC4D, so four events.
            const char32_t v = ch - 0x10000;
            type_unit(out, static_cast<char16_t>(0xD800 + (v >> 10)));
            type_unit(out, static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else if (ch < 0x10000 && !(ch >= 0xD800 && ch <= 0xDFFF)) {
            // Lone surrogates and values above 0x10FFFF reach no branch and type nothing.
            type_unit(out, static_cast<char16_t>(ch));
        }
    }
    for (WORD vk : held_modifiers) out.push_back(key(vk, false));
    return out;
}

std::vector<INPUT> build_paste_batch(std::size_t erase, PasteKey paste,
                                     const std::vector<WORD>& held_modifiers) {
    std::vector<INPUT> out = build_input_batch(erase, U"", held_modifiers);
    // The user's modifiers go down again last, after the chord.
    const auto again = out.end() - static_cast<std::ptrdiff_t>(held_modifiers.size());
    std::vector<INPUT> chord;
    // Collects the chord in its own vector, because growing `out` could invalidate `again`.
    // Modifiers come up in reverse order: Ctrl down, Shift down, V down, V up, Shift up, Ctrl up.
    const auto with = [&](std::initializer_list<WORD> modifiers, WORD vk) {
        for (WORD m : modifiers) chord.push_back(key(m, false));
        press(chord, vk);
        for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) chord.push_back(key(*m, true));
    };
    switch (paste) {
        case PasteKey::kCtrlV:
            with({VK_LCONTROL}, 'V');
            break;
        case PasteKey::kShiftInsert:
            with({VK_LSHIFT}, VK_INSERT);
            break;
        case PasteKey::kCtrlShiftV:
            with({VK_LCONTROL, VK_LSHIFT}, 'V');
            break;
    }
    // With 2 characters to erase and Shift held, `out` has 1 + 4 + 1 = 6 events and `again` points
    // at the last; the four events of Ctrl+V go in before it, making 10.
    out.insert(again, chord.begin(), chord.end());
    return out;
}

std::vector<INPUT> build_key_batch(WORD vk, std::size_t count, const std::vector<WORD>& held_modifiers) {
    std::vector<INPUT> out;
    out.reserve(2 * held_modifiers.size() + 2 * count);
    for (WORD m : held_modifiers) out.push_back(key(m, true));
    for (std::size_t i = 0; i < count; ++i) press(out, vk);
    for (WORD m : held_modifiers) out.push_back(key(m, false));
    return out;
}

std::vector<INPUT> build_replay_batch(const std::vector<KeyEvent>& keys, ULONG_PTR tag) {
    std::vector<INPUT> out;
    out.reserve(keys.size());
    for (const KeyEvent& event : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        // A key event with this code stands for a character sent as Unicode, and its scan code is
        // the UTF-16 unit; it has to go out the same way to give that character again.
        if (event.vk == VK_PACKET) {
            input.ki.wScan = static_cast<WORD>(event.scan);
            input.ki.dwFlags = KEYEVENTF_UNICODE;
        } else {
            input.ki.wVk = static_cast<WORD>(event.vk);
            input.ki.wScan = static_cast<WORD>(event.scan);
            // Keeps keys such as the right Ctrl or the arrows apart from their twins with the same
            // scan code.
            if (event.flags & LLKHF_EXTENDED) input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
        }
        if (event.is_up()) input.ki.dwFlags |= KEYEVENTF_KEYUP;
        input.ki.dwExtraInfo = tag;
        out.push_back(input);
    }
    return out;
}

std::vector<INPUT> build_click_replay_batch(const std::vector<ClickEvent>& clicks, ULONG_PTR tag) {
    const int left = GetSystemMetrics(SM_XVIRTUALSCREEN);
    const int top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // At least 2, so that the divisions by width - 1 and height - 1 below never divide by zero.
    const int width = std::max(2, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    const int height = std::max(2, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    std::vector<INPUT> out;
    out.reserve(clicks.size());
    for (const ClickEvent& click : clicks) {
        INPUT input{};
        input.type = INPUT_MOUSE;
        // Absolute positions run from 0 to 65535 over the whole virtual desktop. With left = -1920
        // and width = 3840, x = 0 becomes 1920 * 65535 / 3839 = 32776. The product is taken in
        // long long because it can outgrow 32 bits on very wide desktops.
        input.mi.dx = static_cast<LONG>((static_cast<long long>(click.at.x - left) * 65535) / (width - 1));
        input.mi.dy = static_cast<LONG>((static_cast<long long>(click.at.y - top) * 65535) / (height - 1));
        // The move shares one INPUT with the button, so the click lands where it was made even if
        // the pointer has moved since.
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
        if (const std::optional<ButtonChange> change = button_change(click.message)) {
            input.mi.dwFlags |= change->down ? change->button->press : change->button->release;
            // Tells the two X buttons apart, which share one pair of flags; for other buttons the
            // field stays 0.
            if (change->button->press == MOUSEEVENTF_XDOWN) input.mi.mouseData = click.button;
        }
        input.mi.dwExtraInfo = tag;
        out.push_back(input);
    }
    return out;
}

}  // namespace brevix::win32
