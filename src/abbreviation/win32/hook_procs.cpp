#include "hook_procs.h"

#include <atomic>

#include "injection_tag.h"

namespace brevix::win32 {

namespace {

// Low-level hooks carry no user data; each hook thread keeps its reader here.
thread_local DWORD t_reader_thread = 0;
std::atomic<bool> g_holding{false};
std::atomic<bool> g_undo_armed{false};

}  // namespace

void set_hook_reader(DWORD reader_thread) {
    t_reader_thread = reader_thread;
}

void hold_user_keys(bool on) {
    g_holding.store(on);
}

void arm_undo(bool on) {
    g_undo_armed.store(on);
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lparam);
        if (event->dwExtraInfo != kInjectionTag) {
            const WPARAM packed = (static_cast<WPARAM>(event->flags & 0xFF) << 16) | (event->vkCode & 0xFFFF);
            // Held keys sent again pass: they were typed before those held now.
            const bool hold = event->dwExtraInfo != kReplayTag && g_holding.load();
            if (hold) {
                PostThreadMessageW(t_reader_thread, kHeldKeyMessage, packed,
                                   static_cast<LPARAM>(event->scanCode));
                return 1;
            }
            if ((event->flags & LLKHF_UP) == 0 && g_undo_armed.exchange(false) && event->vkCode == VK_BACK) {
                PostThreadMessageW(t_reader_thread, kUndoKeyMessage, packed,
                                   static_cast<LPARAM>(event->scanCode));
                return 1;
            }
            // Before the post, so that the reader's letting go comes after it.
            if ((event->flags & LLKHF_UP) == 0 &&
                (event->vkCode == VK_SPACE || event->vkCode == VK_TAB || event->vkCode == VK_RETURN)) {
                g_holding.store(true);
            }
            PostThreadMessageW(t_reader_thread, kKeyMessage, packed, static_cast<LPARAM>(event->scanCode));
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HC_ACTION) {
        switch (wparam) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_XBUTTONDOWN:
            case WM_NCLBUTTONDOWN:
            case WM_NCRBUTTONDOWN:
            case WM_NCMBUTTONDOWN:
            case WM_NCXBUTTONDOWN:
                g_undo_armed.store(false);
                PostThreadMessageW(t_reader_thread, kClickMessage, 0, 0);
                break;
            default:
                break;
        }
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

bool may_end_word(const KeyEvent& event) {
    return !event.is_up() && (event.vk == VK_SPACE || event.vk == VK_TAB || event.vk == VK_RETURN);
}

KeyEvent unpack_key(WPARAM wparam, LPARAM lparam) {
    KeyEvent event;
    event.vk = static_cast<std::uint32_t>(wparam & 0xFFFF);
    event.flags = static_cast<std::uint32_t>((wparam >> 16) & 0xFF);
    event.scan = static_cast<std::uint32_t>(lparam);
    return event;
}

}  // namespace brevix::win32
