#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <optional>
#include <string>

#include "global_hotkey.h"
#include "hotkey_messages.h"
#include "windows_key_mapping.h"

#include <windows.h>

#ifndef MOD_NOREPEAT
#define MOD_NOREPEAT 0x4000
#endif

namespace brevix {

namespace {

// Applications may use hotkey ids 0x0001..0xBFFF.
constexpr int kLastHotkeyId = 0xBFFF;

int next_hotkey_id() {
    static int last = 0;
    last = last % kLastHotkeyId + 1;
    return last;
}

// RegisterHotKey without a window: WM_HOTKEY comes to the UI thread's message queue, where Qt's event
// dispatcher hands it to the native event filters before anything else sees it.
class WindowsGlobalHotkey final : public GlobalHotkey, public QAbstractNativeEventFilter {
public:
    WindowsGlobalHotkey() {
        if (auto* application = QCoreApplication::instance()) application->installNativeEventFilter(this);
    }
    ~WindowsGlobalHotkey() override {
        clear();
        if (auto* application = QCoreApplication::instance()) application->removeNativeEventFilter(this);
    }

    WindowsGlobalHotkey(const WindowsGlobalHotkey&) = delete;
    WindowsGlobalHotkey& operator=(const WindowsGlobalHotkey&) = delete;

    Result<> set(const QKeySequence& chord, std::function<void()> pressed) override {
        if (chord.count() != 1) return fail(chord_unusable_message(chord));
        const QKeyCombination combination = chord[0];
        const std::optional<win32::WindowsChord> wanted =
            win32::windows_chord(combination.key(), combination.keyboardModifiers());
        if (!wanted) return fail(chord_unusable_message(chord));
        // Registering the chord held again would fail as taken, by Brevix itself.
        if (id_ != 0 && *wanted == held_) {
            pressed_ = std::move(pressed);
            return {};
        }
        const int id = next_hotkey_id();
        if (!RegisterHotKey(nullptr, id, wanted->modifiers | MOD_NOREPEAT, wanted->virtual_key)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HOTKEY_ALREADY_REGISTERED) return fail(chord_taken_message(chord));
            return fail(chord_failed_message(chord, "Windows error " + std::to_string(error)));
        }
        clear();
        id_ = id;
        held_ = *wanted;
        pressed_ = std::move(pressed);
        return {};
    }

    void clear() override {
        if (id_ != 0) UnregisterHotKey(nullptr, id_);
        id_ = 0;
        pressed_ = nullptr;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message != WM_HOTKEY || id_ == 0 || msg->wParam != static_cast<WPARAM>(id_)) return false;
        // The handler may clear or replace the chord.
        const auto pressed = pressed_;
        if (pressed) pressed();
        return true;
    }

private:
    int id_ = 0;
    win32::WindowsChord held_;
    std::function<void()> pressed_;
};

}  // namespace

std::unique_ptr<GlobalHotkey> make_global_hotkey() {
    return std::make_unique<WindowsGlobalHotkey>();
}

}  // namespace brevix
