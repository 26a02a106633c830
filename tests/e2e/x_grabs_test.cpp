// GoogleTest goes first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "abbreviation/x11/x_grabs.h"

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>

#include "xvfb_session.h"

namespace brevix::x11 {
namespace {

using namespace brevix::e2e;

// Whether another client gets the keyboard, asked from a thread of its own: while a server grab is
// held it would wait for ever, so after `patience` the grabbing connection is closed, which frees it.
class OtherClient {
public:
    explicit OtherClient(const std::string& display_name) : display_(XOpenDisplay(display_name.c_str())) {}
    ~OtherClient() {
        if (display_) XCloseDisplay(display_);
    }
    bool valid() const { return display_ != nullptr; }

    // The result of the other client's XGrabKeyboard, or nullopt when the server held it back.
    std::optional<int> grab_keyboard(Display*& holder, std::chrono::milliseconds patience = 3s) {
        auto answer = std::async(std::launch::async, [this] {
            const int result = XGrabKeyboard(display_, DefaultRootWindow(display_), False, GrabModeAsync,
                                             GrabModeAsync, CurrentTime);
            XUngrabKeyboard(display_, CurrentTime);
            XSync(display_, False);
            return result;
        });
        if (answer.wait_for(patience) == std::future_status::ready) return answer.get();
        XCloseDisplay(holder);
        holder = nullptr;
        answer.wait();
        return std::nullopt;
    }

private:
    Display* display_;
};

TEST(XGrabsUnderX, AnExceptionInsideTheGrabsLeavesNeitherTheServerNorTheKeyboardHeld) {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;
    Display* brevix = XOpenDisplay(session->display().c_str());
    ASSERT_NE(brevix, nullptr);
    OtherClient other(session->display());
    ASSERT_TRUE(other.valid());

    try {
        const ServerGrab server(brevix);
        KeyboardGrab keyboard(brevix);
        ASSERT_TRUE(keyboard.held());
        throw std::runtime_error("a failure while keys are sent");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(other.grab_keyboard(brevix), GrabSuccess) << "the desktop stayed grabbed";
    if (brevix) XCloseDisplay(brevix);
}

TEST(XGrabsUnderX, AKeyboardLetGoIsFreeForOthersUntilTakenAgain) {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;
    Display* brevix = XOpenDisplay(session->display().c_str());
    ASSERT_NE(brevix, nullptr);
    OtherClient other(session->display());
    ASSERT_TRUE(other.valid());
    {
        KeyboardGrab keyboard(brevix);
        ASSERT_TRUE(keyboard.held());
        XSync(brevix, False);
        EXPECT_EQ(other.grab_keyboard(brevix), AlreadyGrabbed);
        keyboard.let_go();
        XSync(brevix, False);
        EXPECT_EQ(other.grab_keyboard(brevix), GrabSuccess);
        keyboard.take_again();
        EXPECT_TRUE(keyboard.held());
        XSync(brevix, False);
        EXPECT_EQ(other.grab_keyboard(brevix), AlreadyGrabbed);
    }
    XSync(brevix, False);
    EXPECT_EQ(other.grab_keyboard(brevix), GrabSuccess);
    XCloseDisplay(brevix);
}

}  // namespace
}  // namespace brevix::x11
