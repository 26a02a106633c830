#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QString>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "abbreviation/wayland/wayland_abbreviation_service.h"
#include "saved_data.h"
#include "sway_session.h"
#include "test_keyboard.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

using wayland_test::FootTarget;
using wayland_test::SwaySession;
using wayland_test::TestKeyboard;
using wayland_test::XtermTarget;

// The real program in a sway session with XWayland: foot (Wayland) and xterm (X11, on XWayland)
// side by side, typed into through a keyboard of the seat with the German layout. Each key of an X11
// program reaches XWayland with that keymap, while Brevix's keys go through XWayland's XTEST
// keyboard, which starts with the US one: "z" and "y" trade places, "ü" and "ß" have keys only in
// the first.
class WaylandWithXWayland : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = SwaySession::missing_programs();
        for (const char* program : {"Xwayland", "xterm", "xhost"})
            if (missing.empty() && !program_on_path(program))
                missing = std::string("not installed: ") + program;
        if (!missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        sway_ = SwaySession::start(error, true);
        ASSERT_NE(sway_, nullptr) << error;
        foot_ = FootTarget::open(*sway_, error);
        ASSERT_NE(foot_, nullptr) << error;
        xterm_ = XtermTarget::open(*sway_, error);
        ASSERT_NE(xterm_, nullptr) << error;
        keyboard_ = TestKeyboard::open(sway_->display(), "de", error);
        ASSERT_NE(keyboard_, nullptr) << error;
        char folder[] = "/tmp/brevix-xwayland-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        std::filesystem::create_directories(folder_ + "/home");
        std::filesystem::create_directories(folder_ + "/runtime");
        chmod((folder_ + "/runtime").c_str(), 0700);
        std::ofstream(folder_ + "/home/.brevix_data.json", std::ios::binary)
            << R"json({"snippets": {"General": {"sig": "Best regards, Ada", )json"
               R"json("acc": "Café crème à la façon — naïve Zoë", "ml": "one\ntwo\n\tthree"}}})json";
    }

    void TearDown() override {
        program_.reset();
        if (HasFailure() && !folder_.empty()) {
            std::ifstream log(folder_ + "/brevix.log");
            std::cerr << "brevix.log:\n" << log.rdbuf() << "\n";
        }
        keyboard_.reset();
        holder_.reset();
        xterm_.reset();
        foot_.reset();
        sway_.reset();
        if (!folder_.empty()) std::filesystem::remove_all(folder_);
    }

    // Its window offscreen, so that the focus stays with the programs typed into; the X11 backend
    // on XWayland's display, the Wayland one on sway's socket.
    void launch() {
        program_ =
            ChildProcess::spawn({BREVIX_PROGRAM, "--enable"},
                                {{"HOME=" + folder_ + "/home", "XDG_RUNTIME_DIR=" + folder_ + "/runtime",
                                  "QT_QPA_PLATFORM=offscreen", "LANG=C.UTF-8",
                                  "WAYLAND_DISPLAY=" + sway_->display(), "DISPLAY=" + sway_->x_display()},
                                 folder_ + "/brevix.log"});
        ASSERT_NE(program_, nullptr);
    }

    bool focus(const std::string& criteria, const std::string& app) {
        return sway_->command(criteria + " focus") && wait_until([&] { return focused(app); }, 10s);
    }
    // Whether the window that has the focus is `app` (its app_id, or its class on XWayland).
    bool focused(const std::string& app) {
        const std::string tree = sway_->tree();
        const std::size_t at = tree.find("\"focused\": true");
        return at != std::string::npos && tree.find(app, at) != std::string::npos &&
               tree.find(app, at) < tree.find("\"focused\"", at + 1);
    }

    // Types `text` and Enter at a typist's pace and returns what the target's shell received from it, waiting
    // for at least `size` bytes and a little more, so that anything typed too much shows.
    template <typename Target>
    std::string typed(Target& target, const std::string& text, std::size_t size,
                      std::chrono::milliseconds gap = std::chrono::milliseconds(25)) {
        const std::size_t before = target.contents().size();
        if (!keyboard_->type(text + "\n", gap)) return "(not typed)";
        target.wait_for_size(before + size, 10s);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return target.contents().substr(before);
    }

    // Switching on happens on the program's event loop: waits until "sig " typed into `target`
    // expands. Each attempt waits for what the shortcut itself takes: one that does not expand ends
    // quickly.
    template <typename Target>
    void wait_until_expanding(Target& target) {
        std::string first;
        ASSERT_TRUE(wait_until(
            [&] {
                first = typed(target, "sig ", 5);
                return first == "Best regards, Ada \n";
            },
            20s))
            << first;
    }

    std::uint64_t saved_count() {
        return saved_data(QString::fromStdString(folder_ + "/home/.brevix_data.json")).expansions;
    }

    std::unique_ptr<SwaySession> sway_;
    std::unique_ptr<FootTarget> foot_;
    std::unique_ptr<XtermTarget> xterm_;
    std::unique_ptr<TestKeyboard> keyboard_;
    std::unique_ptr<AbbreviationService> holder_;
    std::string folder_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandWithXWayland, ExpandsInAnX11ProgramByteForByteAndOnceBesideTheWaylandBackend) {
    launch();
    // xterm came last and has the focus.
    ASSERT_TRUE(focus("[class=\"BrevixXterm\"]", "BrevixXterm"));
    ASSERT_NO_FATAL_FAILURE(wait_until_expanding(*xterm_));
    struct Case {
        std::string typed;
        std::string arrives;
    };
    const Case cases[] = {
        {"one sig ", "one Best regards, Ada \n"},
        {"acc ", "Café crème à la façon — naïve Zoë \n"},
        {"ml ", "one\ntwo\n\tthree \n"},
        // The z and y may come while the text goes in: held back, they go on as a z and a y.
        {"xa sig zy", "xa Best regards, Ada zy\n"},
        {"Plain zyx words, sigh, Grüße", "Plain zyx words, sigh, Grüße\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(typed(*xterm_, c.typed, c.arrives.size()), c.arrives) << c.typed;
    EXPECT_TRUE(wait_until([&] { return saved_count() == 5; }, 10s)) << saved_count();

    // The Wayland backend serves foot all the while, and xterm again after it.
    ASSERT_TRUE(focus("[app_id=\"foot\"]", "foot"));
    EXPECT_EQ(typed(*foot_, "acc ml ", 52), "Café crème à la façon — naïve Zoë one\ntwo\n\tthree \n");
    ASSERT_TRUE(focus("[class=\"BrevixXterm\"]", "BrevixXterm"));
    EXPECT_EQ(typed(*xterm_, "sig ", 19), "Best regards, Ada \n");
    EXPECT_TRUE(wait_until([&] { return saved_count() == 8; }, 10s)) << saved_count();
}

// 2,000 keys at a fast typist's pace (10 ms apart) through the program's input method into foot,
// and straight into xterm beside it: every key arrives, in order, none doubled or changed.
TEST_F(WaylandWithXWayland, KeysThatAreNoShortcutPassUnchangedAndInOrder) {
    launch();
    ASSERT_TRUE(focus("[app_id=\"foot\"]", "foot"));
    ASSERT_NO_FATAL_FAILURE(wait_until_expanding(*foot_));
    const std::string words[] = {"The",   "quick", "brown", "fox", "jumps", "over",       "sigil",    "lazy",
                                 "dogs,", "Grüße", "zyx",   "ÄÖÜ", "äöü",   "1234567890", "-.,;:!?_", "sigh"};
    std::string line;
    std::size_t keys = 0;
    for (std::size_t i = 0; keys < 2000; ++i) {
        const std::string& word = words[i % std::size(words)];
        line += word + " ";
        // One key per character: the bytes that do not continue one.
        for (char byte : word + " ") keys += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    }
    EXPECT_EQ(typed(*foot_, line, line.size() + 1, 10ms), line + "\n");
    ASSERT_TRUE(focus("[class=\"BrevixXterm\"]", "BrevixXterm"));
    EXPECT_EQ(typed(*xterm_, line, line.size() + 1, 10ms), line + "\n");
    EXPECT_TRUE(wait_until([&] { return saved_count() == 1; }, 10s)) << saved_count();
}

// Another input method holds the seat: Brevix leaves it alone and still expands in X11 programs.
TEST_F(WaylandWithXWayland, WithTheInputMethodSlotTakenExpandsInX11ProgramsOnly) {
    setenv("WAYLAND_DISPLAY", sway_->display().c_str(), 1);
    holder_ = make_wayland_abbreviation_service();
    ASSERT_NE(holder_, nullptr);
    const Result<> held = holder_->start();
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_TRUE(held.ok()) << held.error();
    launch();
    ASSERT_TRUE(focus("[class=\"BrevixXterm\"]", "BrevixXterm"));
    ASSERT_NO_FATAL_FAILURE(wait_until_expanding(*xterm_));
    EXPECT_EQ(typed(*xterm_, "acc ", 36), "Café crème à la façon — naïve Zoë \n");
    ASSERT_TRUE(focus("[app_id=\"foot\"]", "foot"));
    EXPECT_EQ(typed(*foot_, "in foot sig ", 13), "in foot sig \n");
    EXPECT_TRUE(wait_until([&] { return saved_count() == 2; }, 10s)) << saved_count();
}

}  // namespace
}  // namespace brevix::e2e
