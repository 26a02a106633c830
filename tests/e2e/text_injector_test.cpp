// GoogleTest goes first: Xlib defines None, which GoogleTest uses as a name.
#include <gtest/gtest.h>

#include "abbreviation/x11/text_injector.h"

#include <string>

#include "abbreviation/x11/keyboard_layout.h"
#include "xvfb_session.h"

namespace brevix::x11 {
namespace {

using namespace brevix::e2e;

// A keymap change the server refuses (here: a key code below the keyboard's range) is an error the
// caller sees, and nothing more is typed, rather than a wrong character typed silently.
TEST(TextInjectorUnderX, ARefusedKeymapChangeIsReportedAndStopsTyping) {
    const std::string missing = missing_session_tools();
    if (!missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;
    auto layout = KeyboardLayout::connect(session->display());
    ASSERT_TRUE(layout.ok()) << layout.error();
    Display* display = XOpenDisplay(session->display().c_str());
    ASSERT_NE(display, nullptr);
    const std::vector<std::uint8_t> spares = (*layout)->unused_keycodes();
    ASSERT_FALSE(spares.empty());
    {
        TextInjector injector(display, **layout, spares.back(), {std::uint8_t{1}});
        injector.begin();
        const Result<std::size_t> typed = injector.type(U"a€b");
        injector.end();
        injector.mark_end();
        ASSERT_FALSE(typed.ok());
        EXPECT_NE(typed.error().find("refused"), std::string::npos) << typed.error();
        EXPECT_NE(typed.error().find("BadValue"), std::string::npos) << typed.error();
    }
    // The connection survived the error.
    XSync(display, False);
    XCloseDisplay(display);
}

}  // namespace
}  // namespace brevix::x11
