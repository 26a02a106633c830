#include <gtest/gtest.h>
#include <signal.h>

#include <QString>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "saved_data.h"
#include "store/data_file.h"
#include "sway_session.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

using wayland_test::FootTarget;
using wayland_test::SwaySession;

// The real program in a Wayland session: its window on an X server (as XWayland would give it),
// its typing into foot, a native Wayland program of a headless sway, through the input method.
class WaylandProgramEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        std::string missing = SwaySession::missing_programs();
        if (missing.empty()) missing = missing_session_tools();
        if (!missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        sway_ = SwaySession::start(error);
        ASSERT_NE(sway_, nullptr) << error;
        foot_ = FootTarget::open(*sway_, error);
        ASSERT_NE(foot_, nullptr) << error;
        x_ = XvfbSession::start(error);
        ASSERT_NE(x_, nullptr) << error;
        home_ = x_->directory() + "/home";
        ASSERT_TRUE(std::filesystem::create_directories(home_));
        std::ofstream(home_ + "/.brevix_data.json", std::ios::binary)
            << R"json({"snippets": {"General": {"sig": "Best regards, Ada", "emo": "Café 🙂 日本語", )json"
               R"json("ml": "one\ntwo\n\tthree"}}, "expansions": 5})json";
        program_ = x_->launch(
            {BREVIX_PROGRAM, "--enable"},
            {"HOME=" + home_, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8", "WAYLAND_DISPLAY=" + sway_->display()});
        ASSERT_NE(program_, nullptr);
        ASSERT_FALSE(x_->find_window("Brevix", 20s).empty()) << "the Brevix window did not appear";
    }

    void TearDown() override {
        program_.reset();
        x_.reset();
        foot_.reset();
        sway_.reset();
    }

    // Types with wtype and returns what foot's shell received, waiting for at least `size` bytes.
    // `direct`: no input method in between, when sway drops the first key of a new keyboard.
    std::string typed(const std::vector<std::string>& pieces, std::size_t size, bool direct = false) {
        const std::size_t before = foot_->contents().size();
        std::vector<std::string> argv = {"wtype"};
        if (direct) argv.insert(argv.end(), {"-k", "Shift_L"});
        argv.insert(argv.end(), pieces.begin(), pieces.end());
        if (!sway_->run(argv)) return "(wtype failed)";
        foot_->wait_for_size(before + size, 10s);
        std::this_thread::sleep_for(150ms);
        return foot_->contents().substr(before);
    }

    std::uint64_t saved_count() {
        return saved_data(QString::fromStdString(home_ + "/.brevix_data.json")).expansions;
    }

    std::unique_ptr<SwaySession> sway_;
    std::unique_ptr<FootTarget> foot_;
    std::unique_ptr<XvfbSession> x_;
    std::string home_;
    std::unique_ptr<ChildProcess> program_;
};

TEST_F(WaylandProgramEndToEnd, ExpandsInANativeWaylandProgramCountsAndQuittingOrACrashLeavesTypingWorking) {
    // Switching on happens on the program's event loop after its window is shown: wait for it.
    std::string first;
    ASSERT_TRUE(wait_until(
        [&] {
            first = typed({"sig ", "-k", "Return"}, 4);
            return first == "Best regards, Ada \n";
        },
        20s))
        << first;
    EXPECT_EQ(typed({"emo ml", "-k", "Return"}, 40), "Café 🙂 日本語 one\ntwo\n\tthree\n");
    EXPECT_EQ(typed({"plain words, sigh", "-k", "Return"}, 18), "plain words, sigh\n");
    EXPECT_TRUE(wait_until([&] { return saved_count() == 8; }, 10s)) << saved_count();

    // Quitting (the signal a session's end sends) gives the keyboard back.
    kill(program_->pid(), SIGTERM);
    EXPECT_TRUE(program_->wait(10s).has_value());
    EXPECT_EQ(typed({"after quitting sig", "-k", "Return"}, 19, true), "after quitting sig\n");

    // So does a crash.
    program_ = x_->launch(
        {BREVIX_PROGRAM, "--enable"},
        {"HOME=" + home_, "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8", "WAYLAND_DISPLAY=" + sway_->display()});
    ASSERT_NE(program_, nullptr);
    std::string again;
    ASSERT_TRUE(wait_until(
        [&] {
            again = typed({"sig ", "-k", "Return"}, 4);
            return again == "Best regards, Ada \n";
        },
        20s))
        << again;
    kill(program_->pid(), SIGKILL);
    program_->wait(10s);
    EXPECT_EQ(typed({"after a crash sig", "-k", "Return"}, 18, true), "after a crash sig\n");
}

}  // namespace
}  // namespace brevix::e2e
