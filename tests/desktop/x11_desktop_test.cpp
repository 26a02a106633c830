// GoogleTest goes first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/focus_return.h"
#include "desktop/global_hotkey.h"
#include "event_pump.h"
#include "xvfb_session.h"

// After Qt: X defines names Qt uses.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace brevix {
namespace {

using namespace brevix::e2e;
using brevix::testing::pump_events;
using brevix::testing::pump_until;

// Xvfb's keymap: Alt on Mod1, Num Lock on Mod2, Super on Mod4, no Scroll Lock.
constexpr unsigned kNumLock = Mod2Mask;
// A key grab matches the modifier state exactly, so holding a chord whatever the locks takes one
// grab for each lock state: Ctrl+Alt+Space alone, with Caps Lock, with Num Lock and with both.
const std::vector<unsigned> kLockCombinations = {0, LockMask, kNumLock, LockMask | kNumLock};

// Another X client: it plays the user through XTest, holds keys of its own and owns test windows.
class OtherClient {
public:
    // A connection of its own makes the server treat this as a separate client, so its grabs
    // conflict with those of the hotkey. If the display cannot be opened, display_ is null and the
    // other methods must not be used; SetUp checks for that.
    explicit OtherClient(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}
    ~OtherClient() {
        if (display_) XCloseDisplay(display_);
    }
    Display* display() const { return display_; }

    // Presses the keys in order and releases them in reverse, as a user types a chord.
    void type_chord(const std::vector<KeySym>& keys) {
        press(keys);
        release(keys);
    }
    // Types the chord holding it for a while with auto-repeat on and quick, so that the last key
    // repeats its press; `meanwhile` runs while it is held.
    void hold_chord(const std::vector<KeySym>& keys, const std::function<void()>& meanwhile) {
        XAutoRepeatOn(display_);
        // The first repeat comes after 50 ms and further ones every 20 ms, so `meanwhile` has to
        // last longer than 50 ms for the key to repeat at all.
        XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, 50, 20);
        press(keys);
        meanwhile();
        release(keys);
        // Auto-repeat is a setting of the server's keyboard, not of this connection, so it is
        // switched off again before other chords are typed.
        XAutoRepeatOff(display_);
        XSync(display_, False);
    }
    void tap(KeySym key) { type_chord({key}); }
    void press(const std::vector<KeySym>& keys) {
        // XTest presses physical keys, so a shifted character has to be spelled out by the caller:
        // `!` is Shift and then 1.
        for (const KeySym key : keys) XTestFakeKeyEvent(display_, keycode(key), True, CurrentTime);
        // XSync returns once the server has processed the requests, so the keys are down by then.
        // The hotkey's own events may still be waiting to be read.
        XSync(display_, False);
    }
    void release(const std::vector<KeySym>& keys) {
        for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
            XTestFakeKeyEvent(display_, keycode(*key), False, CurrentTime);
        }
        XSync(display_, False);
    }
    // Reports only modifiers that are locked, not those held down at the moment; 0 means that no
    // lock is on.
    unsigned locked_modifiers() {
        XkbStateRec state{};
        XkbGetState(display_, XkbUseCoreKbd, &state);
        return state.locked_mods;
    }

    // Grabs `key` with `modifiers` and each lock combination; true when the server granted every one.
    bool grab(KeySym key, unsigned modifiers, const std::vector<unsigned>& locks = kLockCombinations) {
        failed_ = false;
        // A refused grab is not reported by XGrabKey but arrives later as an X error, and Xlib's
        // default handler would end the program. This handler records it instead.
        const XErrorHandler previous = XSetErrorHandler(&OtherClient::note_error);
        for (const unsigned lock : locks) {
            XGrabKey(display_, keycode(key), modifiers | lock, DefaultRootWindow(display_), False,
                     GrabModeAsync, GrabModeAsync);
        }
        // Brings in the errors of all the grabs above while note_error is still installed.
        // Restoring the old handler first would let a late error reach it.
        XSync(display_, False);
        XSetErrorHandler(previous);
        // A false result does not undo the grabs that were granted: they last until ungrab() or
        // until the connection closes.
        return !failed_;
    }
    void ungrab(KeySym key, unsigned modifiers) {
        // Covers all four lock states whichever were grabbed; releasing a combination that is not
        // held does nothing.
        for (const unsigned lock : kLockCombinations) {
            XUngrabKey(display_, keycode(key), modifiers | lock, DefaultRootWindow(display_));
        }
        XSync(display_, False);
    }

    // A mapped window that receives key events while it has the focus. A window manager that has just
    // announced itself may still drop the request to map it, which is then made again.
    Window open_window() {
        const Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        // Selected before the window is mapped, or the MapNotify awaited below could be missed.
        XSelectInput(display_, window, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
        // Up to 20 attempts of 500 ms each, so about 10 s at worst. The window is returned even if
        // none of them succeeded.
        for (int attempt = 0; attempt < 20; ++attempt) {
            XMapWindow(display_, window);
            XSync(display_, False);
            const bool mapped = wait_until(
                [&] {
                    XEvent event;
                    return XCheckTypedWindowEvent(display_, window, MapNotify, &event) == True;
                },
                500ms);
            if (mapped) break;
        }
        return window;
    }
    // The window has to be viewable: the server answers XSetInputFocus on any other window with an
    // error, which ends the program under Xlib's default handler.
    void focus(Window window) {
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
        XSync(display_, False);
    }
    // IsViewable needs every ancestor to be mapped too, so a window inside a frame that the window
    // manager has hidden does not count.
    bool viewable(Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) && attributes.map_state == IsViewable;
    }
    Window focused() {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display_, &focus, &revert);
        return focus;
    }
    // The key events for `key` that reached `window` so far.
    int key_events(Window window, KeySym key) {
        // Fetches what the server has already sent. The loop then removes all key events of the
        // window, those of other keys included, so each call counts only what came since the one
        // before, and a call whose result is ignored empties the queue.
        XSync(display_, False);
        int count = 0;
        XEvent event;
        while (XCheckWindowEvent(display_, window, KeyPressMask | KeyReleaseMask, &event)) {
            if (event.xkey.keycode == keycode(key)) ++count;
        }
        return count;
    }
    KeyCode keycode(KeySym key) { return XKeysymToKeycode(display_, key); }
    // Window managers that follow the EWMH convention set this property on the root window. At
    // most one item is read, and count stays 0 while the property is absent.
    bool window_manager_announced() {
        const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, AnyPropertyType, &type,
                           &format, &count, &left, &data);
        if (data) XFree(data);
        return count == 1;
    }

private:
    // Xlib passes no user data to an error handler, so the outcome goes through the static
    // failed_, which all OtherClient objects share. Returning from here lets the program carry on
    // after the error.
    static int note_error(Display*, XErrorEvent*) {
        failed_ = true;
        return 0;
    }
    static inline bool failed_ = false;
    Display* display_;
};

// Gives each test a new X server and a second client connected to it. Missing tools skip the test,
// while a server that does not start fails it.
class DesktopUnderX : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = missing_session_tools();
        if (!missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        session_ = XvfbSession::start(error);
        ASSERT_NE(session_, nullptr) << error;
        other_ = std::make_unique<OtherClient>(session_->display());
        ASSERT_NE(other_->display(), nullptr);
    }
    void TearDown() override {
        // The client disconnects while the server still runs, because Xlib ends the program when
        // it finds its connection broken. After a skipped SetUp both pointers are null and nothing
        // happens here.
        other_.reset();
        session_.reset();
    }

    // Counts the presses that reach `pressed`, and whether every one came on the Qt thread.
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

    // Lets events that should not come arrive before a test says they did not.
    static void settle() {
        for (int i = 0; i < 20; ++i) pump_events();
    }

    std::unique_ptr<XvfbSession> session_;
    std::unique_ptr<OtherClient> other_;
};

TEST_F(DesktopUnderX, EachPressOfTheChordCallsPressedOnceOnTheQtThreadWithLocksOnOrOff) {
    struct Case {
        const char* chord;
        // The physical keys in the order they are pressed. The last one is the chord's own key,
        // whose events must not reach the focused window.
        std::vector<KeySym> keys;
        std::vector<KeySym> locks;  // toggled on before the press, off after
    };
    const Case cases[] = {
        {"Ctrl+Alt+Space", {XK_Control_L, XK_Alt_L, XK_space}, {}},
        {"Ctrl+Alt+Space", {XK_Control_L, XK_Alt_L, XK_space}, {XK_Num_Lock}},
        {"Ctrl+Alt+Space", {XK_Control_L, XK_Alt_L, XK_space}, {XK_Caps_Lock, XK_Num_Lock}},
        {"Ctrl+Shift+K", {XK_Control_L, XK_Shift_L, XK_k}, {XK_Caps_Lock}},
        {"Meta+F5", {XK_Super_L, XK_F5}, {}},
        {"Ctrl+!", {XK_Control_L, XK_Shift_L, XK_1}, {XK_Num_Lock}},
        {"Alt+9", {XK_Alt_L, XK_9}, {}},
    };
    const Window target = other_->open_window();
    other_->focus(target);
    auto hotkey = make_global_hotkey();
    // One hotkey serves all the cases, so each set() also replaces the chord of the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chord);
        Presses presses;
        const QKeySequence chord(QString::fromLatin1(c.chord), QKeySequence::PortableText);
        // The message after << is evaluated only on failure, so the second set() runs only to
        // fetch the error text.
        ASSERT_TRUE(hotkey->set(chord, presses.counter()).ok()) << hotkey->set(chord, {}).error();
        for (const KeySym lock : c.locks) other_->tap(lock);
        if (!c.locks.empty()) {
            // If the tap had not switched the lock on, the case would pass without testing any
            // lock.
            ASSERT_NE(other_->locked_modifiers(), 0u);
        }
        const KeySym key = c.keys.back();
        // Discards events left over from earlier, so that the zero expected below speaks for this
        // case alone.
        other_->key_events(target, key);

        other_->type_chord(c.keys);
        EXPECT_TRUE(pump_until([&] { return presses.count == 1; }, 5s)) << presses.count << " presses";
        other_->type_chord(c.keys);
        EXPECT_TRUE(pump_until([&] { return presses.count == 2; }, 5s)) << presses.count << " presses";
        // Held down, the key repeats its press without a release; that is still one press.
        other_->hold_chord(c.keys, settle);
        settle();
        // Two typed presses and one long hold make 3. A higher count would mean that repeats were
        // taken for new presses.
        EXPECT_EQ(presses.count, 3);
        EXPECT_FALSE(presses.off_qt_thread);
        EXPECT_EQ(other_->key_events(target, key), 0) << "the chord's key reached the focused window";

        // A lock key toggles, so a second tap switches it off. The server keeps the state, and a
        // lock left on would carry over into the next case.
        for (const KeySym lock : c.locks) other_->tap(lock);
        ASSERT_EQ(other_->locked_modifiers(), 0u);
    }
}

TEST_F(DesktopUnderX, AChordAnotherProgramHoldsFailsNamingItKeepsTheOldChordAndLeavesNoGrab) {
    // The other program holds only the plain combination; the ones with the locks on stay free.
    ASSERT_TRUE(other_->grab(XK_space, ControlMask | Mod1Mask, {0}));
    auto hotkey = make_global_hotkey();
    Presses presses;
    ASSERT_TRUE(hotkey->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), presses.counter()).ok());

    const Result<> taken = hotkey->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space), [] {});
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(taken.error(),
              "Ctrl+Alt+Space is already used by another program; choose another chord in Settings.");
    // Each of these was free when the hotkey asked for the chord. Grabbing all three succeeds only
    // if the failed set() gave back whatever it had been granted before the plain combination was
    // refused.
    EXPECT_TRUE(other_->grab(XK_space, ControlMask | Mod1Mask, {LockMask, kNumLock, LockMask | kNumLock}))
        << "a grab of the refused chord was left behind";

    other_->type_chord({XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(pump_until([&] { return presses.count == 1; }, 5s)) << "the chord held before was lost";
}

TEST_F(DesktopUnderX, AChordWithoutAKeyOrAKeyTheKeyboardLacksOrWithoutADisplayFailsInWords) {
    struct Case {
        QKeySequence chord;
        std::string error;
    };
    // The errors name the chord as QKeySequence prints it, so Launch0 takes its name from
    // toString(). The last case holds two chords to be typed one after the other, and is refused
    // as a whole.
    const Case cases[] = {
        {QKeySequence(), "No chord is set for the picker; choose one in Settings."},
        {QKeySequence(Qt::CTRL | Qt::Key_Egrave),
         "Ctrl+\u00c8 cannot be a global hotkey on this keyboard; choose another chord in Settings."},
        {QKeySequence(Qt::CTRL | Qt::Key_Launch0),
         QKeySequence(Qt::CTRL | Qt::Key_Launch0).toString().toStdString() +
             " cannot be a global hotkey on this keyboard; choose another chord in Settings."},
        {QKeySequence(QStringLiteral("Ctrl+A, Ctrl+B")),
         "Ctrl+A, Ctrl+B cannot be a global hotkey on this keyboard; choose another chord in Settings."},
    };
    auto hotkey = make_global_hotkey();
    for (const auto& c : cases) {
        const Result<> result = hotkey->set(c.chord, [] {});
        ASSERT_FALSE(result.ok()) << c.error;
        EXPECT_EQ(result.error(), c.error);
    }

    // DISPLAY is missing only while the hotkey is constructed and is back before set() is called.
    // The hotkey therefore has to look for its display on construction and keep the failure until
    // set() can report it.
    unsetenv("DISPLAY");
    auto without_display = make_global_hotkey();
    setenv("DISPLAY", session_->display().c_str(), 1);
    EXPECT_EQ(without_display->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space), [] {}).error(),
              "Ctrl+Alt+Space cannot work as a global hotkey: Brevix could not open the X display.");
}

TEST_F(DesktopUnderX, ANewChordReleasesTheOldOne) {
    auto hotkey = make_global_hotkey();
    Presses old_presses;
    Presses new_presses;
    ASSERT_TRUE(hotkey->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space), old_presses.counter()).ok());
    ASSERT_TRUE(hotkey->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P), new_presses.counter()).ok());

    other_->type_chord({XK_Control_L, XK_Alt_L, XK_p});
    EXPECT_TRUE(pump_until([&] { return new_presses.count == 1; }, 5s));
    // One conflict among the four lock states is enough to make grab() false, while the true
    // expected for the old chord needs all four to be free.
    EXPECT_FALSE(other_->grab(XK_p, ControlMask | Mod1Mask)) << "the new chord is not held";
    EXPECT_TRUE(other_->grab(XK_space, ControlMask | Mod1Mask)) << "the old chord is still held";
    EXPECT_EQ(old_presses.count, 0);
}

TEST_F(DesktopUnderX, ClearingOrDestroyingTheHotkeyLetsTheChordGo) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "cleared");
        auto hotkey = make_global_hotkey();
        Presses presses;
        ASSERT_TRUE(hotkey->set(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Space), presses.counter()).ok());
        // Shows that the chord was held to begin with, without which the successful grab below
        // would prove nothing.
        ASSERT_FALSE(other_->grab(XK_space, ControlMask | Mod1Mask)) << "the chord was never held";
        if (destroy) {
            hotkey.reset();
        } else {
            hotkey->clear();
        }
        EXPECT_TRUE(other_->grab(XK_space, ControlMask | Mod1Mask));
        // The other client holds the chord now, so this press goes to it and the old handler must
        // stay silent.
        other_->type_chord({XK_Control_L, XK_Alt_L, XK_space});
        settle();
        EXPECT_EQ(presses.count, 0);
        // Frees the chord for the second round, whose set() would otherwise be refused.
        other_->ungrab(XK_space, ControlMask | Mod1Mask);
    }
}

TEST_F(DesktopUnderX, TheFocusGoesBackToTheWindowThatHadItWithoutAWindowManager) {
    const Window editor = other_->open_window();
    const Window picker = other_->open_window();
    other_->focus(editor);
    auto focus = make_focus_return();
    EXPECT_FALSE(focus->give_back()) << "nothing was remembered yet";
    focus->remember();
    other_->focus(picker);
    ASSERT_EQ(other_->focused(), picker);

    EXPECT_TRUE(focus->give_back());
    EXPECT_EQ(other_->focused(), editor);
    EXPECT_EQ(focus->caret(), std::nullopt);

    // A window closed meanwhile cannot have the focus back; asking must not end the program.
    other_->focus(picker);
    XDestroyWindow(other_->display(), editor);
    // Until the sync, the destroy request could still sit in this connection's buffer, and
    // give_back() would find the window alive.
    XSync(other_->display(), False);
    EXPECT_FALSE(focus->give_back());
}

TEST_F(DesktopUnderX, TheFocusGoesBackThroughTheWindowManagerEvenToAMinimisedWindow) {
    if (!program_on_path("openbox")) GTEST_SKIP() << "Not installed: openbox (the Debian package openbox).";
    const auto window_manager = session_->launch({"openbox", "--sm-disable"});
    // The windows are opened only after openbox has announced itself, so that it is there to
    // manage them.
    ASSERT_TRUE(wait_until([&] { return other_->window_manager_announced(); }, 20s))
        << "openbox did not start";
    const Window editor = other_->open_window();
    const Window picker = other_->open_window();
    other_->focus(editor);
    // The window manager acts in its own time, so each state is awaited before the next step
    // relies on it.
    ASSERT_TRUE(wait_until([&] { return other_->focused() == editor; }, 5s));
    auto focus = make_focus_return();
    focus->remember();

    // Unmapped, the window cannot take the focus from XSetInputFocus: only the window manager can
    // bring it back.
    XIconifyWindow(other_->display(), editor, DefaultScreen(other_->display()));
    ASSERT_TRUE(wait_until([&] { return !other_->viewable(editor); }, 5s)) << "the editor was not minimised";
    other_->focus(picker);
    ASSERT_TRUE(wait_until([&] { return other_->focused() == picker; }, 5s));

    EXPECT_TRUE(focus->give_back());
    // There is no wait here: once give_back() has returned true, the focus must already be back.
    EXPECT_EQ(other_->focused(), editor);
}

}  // namespace
}  // namespace brevix
