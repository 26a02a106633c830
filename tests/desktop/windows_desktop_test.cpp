/*
 * Runs the hotkey and the focus return against the real Windows desktop: chords are injected as
 * system input, and registrations attempted from other threads show whether a chord is held.
 * Windows ties such a registration to the thread that made it, so the helpers that probe or occupy
 * a chord use threads of their own. Presses arrive through the event loop, so a test injects a
 * chord and then pumps events until the expected count is reached, or for a fixed number of rounds
 * when nothing should come.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <optional>
#include <thread>

#include "desktop/focus_return.h"
#include "desktop/global_hotkey.h"
#include "edit_window.h"
#include "event_pump.h"

#include <windows.h>

namespace brevix {
namespace {

using brevix::testing::pump_events;
using brevix::testing::pump_until;
using namespace std::chrono_literals;

// Types the keys down in order and up in reverse, through the system's input queue.
void type_chord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (const WORD key : keys) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        inputs.push_back(input);
    }
    // Modifiers go down first and come up last, so the final key is struck while they are all
    // held: Ctrl, Alt, Space down, then Space, Alt, Ctrl up.
    for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = *key;
        input.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(input);
    }
    // One call inserts the whole batch, so no other input can land between the keys of the chord.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Whether a thread of its own could take the chord: false while someone else holds it.
bool free_for_others(UINT modifiers, UINT virtual_key) {
    bool registered = false;
    std::thread([&] {
        // The null window binds the registration to this thread. It is dropped at once, so that
        // the probe does not keep the chord itself.
        registered = RegisterHotKey(nullptr, 1, modifiers, virtual_key);
        if (registered) UnregisterHotKey(nullptr, 1);
    }).join();
    return registered;
}

// Holds a chord on a thread of its own, as another program would, until destroyed.
class OtherHolder {
public:
    OtherHolder(UINT modifiers, UINT virtual_key)
        : thread_([this, modifiers, virtual_key] {
              // 0 means not decided yet, 1 held and -1 refused. The constructor waits until it is
              // no longer 0, so held() is final once construction ends.
              held_ = RegisterHotKey(nullptr, 1, modifiers, virtual_key) ? 1 : -1;
              while (!done_) Sleep(5);
              // Only the registering thread can release the chord, so the destructor just raises
              // done_ and joins.
              UnregisterHotKey(nullptr, 1);
          }) {
        while (held_ == 0) Sleep(1);
    }
    ~OtherHolder() {
        done_ = true;
        thread_.join();
    }
    bool held() const { return held_ == 1; }

private:
    std::atomic<int> held_ = 0;
    std::atomic<bool> done_ = false;
    // Has to stay the last member: members are initialised in declaration order, and the thread
    // uses both flags as soon as it starts.
    std::thread thread_;
};

// The handler keeps a pointer to this object, which must stay in place for as long as a press can
// still arrive. off_qt_thread is never reset, so a single call on the wrong thread is enough to
// show.
struct Presses {
    int count = 0;
    bool off_qt_thread = false;
    std::function<void()> counter() {
        return [this] {
            ++count;
            if (QThread::currentThread() != QCoreApplication::instance()->thread()) off_qt_thread = true;
        };
    }
};

// Gives an unwanted press twenty rounds of event handling to show up before a test checks that the
// count has not moved.
void settle() {
    for (int i = 0; i < 20; ++i) pump_events();
}

TEST(WindowsGlobalHotkey, EachPressOfTheChordCallsPressedOnceOnTheQtThread) {
    auto hotkey = make_global_hotkey();
    Presses presses;
    ASSERT_TRUE(hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+Space")), presses.counter()).ok());
    type_chord({VK_CONTROL, VK_MENU, VK_SPACE});
    EXPECT_TRUE(pump_until([&] { return presses.count == 1; }, 5s));
    type_chord({VK_CONTROL, VK_MENU, VK_SPACE});
    EXPECT_TRUE(pump_until([&] { return presses.count == 2; }, 5s));
    // Without Alt this is a different chord, so the count must still be 2 after settling.
    type_chord({VK_CONTROL, VK_SPACE});
    settle();
    EXPECT_EQ(presses.count, 2);
    EXPECT_FALSE(presses.off_qt_thread);
}

TEST(WindowsGlobalHotkey, AChordHeldElsewhereFailsNamingItAndKeepsTheOldChord) {
    const OtherHolder other(MOD_CONTROL | MOD_ALT, 'K');
    ASSERT_TRUE(other.held());
    auto hotkey = make_global_hotkey();
    Presses presses;
    ASSERT_TRUE(hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+Space")), presses.counter()).ok());
    const Result<> taken = hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+K")), [] {});
    EXPECT_EQ(taken.error(),
              "Ctrl+Alt+K is already used by another program; choose another chord in Settings.");
    type_chord({VK_CONTROL, VK_MENU, VK_SPACE});
    EXPECT_TRUE(pump_until([&] { return presses.count == 1; }, 5s)) << "the chord held before was lost";
}

TEST(WindowsGlobalHotkey, ANewChordReleasesTheOldOneAndClearingOrDestroyingReleasesIt) {
    auto hotkey = make_global_hotkey();
    ASSERT_TRUE(hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+Space")), [] {}).ok());
    ASSERT_TRUE(hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+P")), [] {}).ok());
    // The probe runs on another thread and fails while the hotkey holds the chord. After the
    // second set(), Space must be free and P taken.
    EXPECT_TRUE(free_for_others(MOD_CONTROL | MOD_ALT, VK_SPACE));
    EXPECT_FALSE(free_for_others(MOD_CONTROL | MOD_ALT, 'P'));
    hotkey->clear();
    EXPECT_TRUE(free_for_others(MOD_CONTROL | MOD_ALT, 'P'));
    ASSERT_TRUE(hotkey->set(QKeySequence(QStringLiteral("Ctrl+Alt+P")), [] {}).ok());
    hotkey.reset();
    EXPECT_TRUE(free_for_others(MOD_CONTROL | MOD_ALT, 'P'));
}

TEST(WindowsGlobalHotkey, AChordWithoutAKeyOrWithAKeyWindowsLacksFailsInWords) {
    auto hotkey = make_global_hotkey();
    EXPECT_EQ(hotkey->set(QKeySequence(), [] {}).error(),
              "No chord is set for the picker; choose one in Settings.");
    EXPECT_EQ(hotkey->set(QKeySequence(QStringLiteral("Ctrl+F30")), [] {}).error(),
              "Ctrl+F30 cannot be a global hotkey on this keyboard; choose another chord in Settings.");
}

TEST(WindowsFocusReturn, TheForegroundGoesBackToTheWindowThatHadItAndItsCaretIsKnown) {
    const win32::testing::EditWindow editor;
    ASSERT_TRUE(editor.ready());
    const HWND editor_window = GetAncestor(editor.edit(), GA_ROOT);
    // remember() can only save the editor if it really is in the foreground at that moment.
    ASSERT_EQ(GetForegroundWindow(), editor_window);
    auto focus = make_focus_return();
    focus->remember();
    RECT edit_area{};
    // The rectangle is in screen coordinates, so the check below also requires caret() to answer
    // in them.
    GetWindowRect(editor.edit(), &edit_area);
    const std::optional<QPoint> caret = focus->caret();
    ASSERT_TRUE(caret.has_value()) << "no caret found in the focused EDIT control";
    EXPECT_TRUE(caret->x() >= edit_area.left && caret->x() <= edit_area.right &&
                caret->y() >= edit_area.top && caret->y() <= edit_area.bottom)
        << caret->x() << "," << caret->y();

    // Opening a second window takes the foreground away from the editor, which gives give_back()
    // something to undo.
    const win32::testing::EditWindow picker;
    ASSERT_EQ(GetForegroundWindow(), GetAncestor(picker.edit(), GA_ROOT));
    EXPECT_TRUE(focus->give_back());
    EXPECT_EQ(GetForegroundWindow(), editor_window);
}

}  // namespace
}  // namespace brevix
