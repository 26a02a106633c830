#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/instance_folder.h"
#include "app/single_instance.h"
#include "saved_data.h"
#include "store/data_file.h"
#include "x_requests.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

// The real program under a private Xvfb, with a home and a runtime folder of its own, no session bus
// and no tray unless the test starts one.
class ProgramLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
        std::string error;
        session = XvfbSession::start(error);
        ASSERT_NE(session, nullptr) << error;
        runtime_dir = session->directory() + "/runtime";
        ASSERT_EQ(mkdir(runtime_dir.c_str(), 0700), 0);
        data_file = home.filePath(QStringLiteral(".brevix_data.json"));
    }

    void write_data(const char* json) {
        QFile f(data_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(json);
    }

    void write_rules(const char* rules) {
        QFile f(home.filePath(QStringLiteral(".brevix_rules")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rules);
    }

    std::vector<std::string> environment() const {
        return {"HOME=" + home.path().toStdString(), "XDG_RUNTIME_DIR=" + runtime_dir, "QT_QPA_PLATFORM=xcb",
                "LANG=C.UTF-8", "DBUS_SESSION_BUS_ADDRESS="};
    }

    std::unique_ptr<ChildProcess> start(std::vector<std::string> options = {}) const {
        options.insert(options.begin(), BREVIX_PROGRAM);
        return session->launch(options, environment());
    }

    // The ids of the mapped windows called "Brevix", at this moment.
    std::vector<std::string> visible_windows() const {
        const auto result = run_program({"xdotool", "search", "--onlyvisible", "--name", "^Brevix$"},
                                        {"DISPLAY=" + session->display()}, 10s);
        std::vector<std::string> ids;
        if (!result) return ids;
        std::istringstream lines(result->output);
        for (std::string id; std::getline(lines, id);) {
            if (!id.empty()) ids.push_back(id);
        }
        return ids;
    }

    // The running copy listens once it holds the lock, in the account's own folder (not HOME's).
    bool listening() const {
        const Result<QString> folder = instance_folder();
        if (!folder) return false;
        const QString key = instance_key(data_file, QString::number(QFileInfo(*folder).ownerId()));
        return QFileInfo(QDir(*folder).filePath(key + QStringLiteral(".socket"))).exists();
    }

    std::string keymap() const {
        const auto result = run_program({"xmodmap", "-pke"}, {"DISPLAY=" + session->display()}, 10s);
        return result && result->status == 0 ? result->output : std::string("(xmodmap failed)");
    }

    // The lines of `after` that differ from `before`.
    static std::string keymap_changes(const std::string& before, const std::string& after) {
        std::istringstream old_lines(before), new_lines(after);
        std::string changes;
        for (std::string old_line, new_line; std::getline(new_lines, new_line);) {
            if (!std::getline(old_lines, old_line) || old_line != new_line) changes += new_line + "\n";
        }
        return changes;
    }

    // Types the shortcut until the switch, turned on by --enable, has expanded it once.
    bool expand_once(const char* shortcut_and_space) const {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!session->type(shortcut_and_space)) return false;
            if (wait_until([&] { return saved_data(data_file).expansions > 0; }, 3s)) return true;
        }
        return false;
    }

    bool request_close(const std::string& window) const {
        return e2e::request_close(session->display(), window);
    }

    // Whether wmdocker shows an icon: its window named "Docker" holds the icon's window.
    bool icon_docked() const {
        const auto tree = run_program({"xwininfo", "-root", "-tree"}, {"DISPLAY=" + session->display()}, 10s);
        if (!tree) return false;
        std::istringstream lines(tree->output);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"Docker\": ") == std::string::npos) continue;
            std::string next;
            return std::getline(lines, next) && next.find("child") != std::string::npos;
        }
        return false;
    }

    // A tray host that has taken the tray selection, or null.
    std::unique_ptr<ChildProcess> start_tray_host() const {
        auto host = session->launch({"wmdocker", "-display", session->display()});
        if (!host || !wait_until([&] { return system_tray_running(session->display()); }, 10s))
            return nullptr;
        return host;
    }

    QTemporaryDir home;
    std::unique_ptr<XvfbSession> session;
    std::string runtime_dir;
    QString data_file;
};

TEST_F(ProgramLifecycle, ASecondStartShowsTheHiddenRunningWindowAndEndsWithoutASecondCopy) {
    if (!program_on_path("wmdocker")) GTEST_SKIP() << "wmdocker is not installed";
    auto tray = start_tray_host();
    ASSERT_NE(tray, nullptr);
    auto first = start({"--hidden"});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(wait_until([&] { return listening(); }, 20s)) << "the first copy never listened";
    EXPECT_TRUE(visible_windows().empty()) << "--hidden with a tray starts in the tray";

    auto second = start();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->wait(20s), std::optional<int>(0));
    EXPECT_TRUE(wait_until([&] { return visible_windows().size() == 1; }, 10s))
        << "the running copy's window did not come back";
    EXPECT_TRUE(first->running());

    // Again, with the window already shown: still one window, and the later copy ends; also when the
    // later copy is started with another runtime folder or none, which once started a second copy.
    const std::string other_runtime = session->directory() + "/other-runtime";
    ASSERT_EQ(mkdir(other_runtime.c_str(), 0700), 0);
    const std::vector<std::string> runtimes = {runtime_dir, other_runtime, ""};
    for (const std::string& runtime : runtimes) {
        SCOPED_TRACE("XDG_RUNTIME_DIR=" + runtime);
        std::vector<std::string> variables = environment();
        variables.push_back("XDG_RUNTIME_DIR=" + runtime);
        auto later = session->launch({BREVIX_PROGRAM}, variables);
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(later->wait(20s), std::optional<int>(0));
        EXPECT_EQ(visible_windows().size(), 1u);
    }
}

// A data file named on the command line is the one used and guarded; the default one is left alone,
// and is another copy's.
TEST_F(ProgramLifecycle, TheDataFileNamedOnTheCommandLineIsTheOneUsedAndGuarded) {
    QTemporaryDir synced;
    const QString chosen = synced.filePath(QStringLiteral("shortcuts.json"));
    const QString home_file = data_file;
    data_file = chosen;
    auto first = start({"--data", chosen.toStdString()});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(wait_until([&] { return listening(); }, 20s)) << "the copy does not guard the chosen file";
    auto second = start({"--data", synced.path().toStdString() + "/./shortcuts.json"});
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->wait(20s), std::optional<int>(0)) << "a second copy of the same file started";
    data_file = home_file;
    auto other = start();
    ASSERT_NE(other, nullptr);
    EXPECT_TRUE(wait_until([&] { return listening(); }, 20s)) << "the default data file is another copy's";
    EXPECT_TRUE(first->running());
    EXPECT_TRUE(other->running());
}

// What the uninstaller runs before it removes the program: --quit ends the copy of its data file,
// and only that one, before it returns; with none left it ends at once, starting nothing.
TEST_F(ProgramLifecycle, QuitEndsTheRunningCopyOfItsDataFileOnlyAndReturnsOnceItHasEnded) {
    QTemporaryDir synced;
    const QString chosen = synced.filePath(QStringLiteral("shortcuts.json"));
    const QString home_file = data_file;
    data_file = chosen;
    auto first = start({"--data", chosen.toStdString(), "--enable"});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(wait_until([&] { return listening(); }, 20s));
    data_file = home_file;
    auto other = start();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(wait_until([&] { return listening(); }, 20s));

    auto quit = start({"--quit", "--data", chosen.toStdString()});
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->wait(20s), std::optional<int>(0));
    // Its lock goes last, just before the process ends.
    EXPECT_EQ(first->wait(2s), std::optional<int>(0)) << "--quit returned while the copy still ran";
    EXPECT_TRUE(other->running()) << "another data file's copy was ended";

    auto again = start({"--quit", "--data", chosen.toStdString()});
    ASSERT_NE(again, nullptr);
    // A copy it started would not have ended, and would listen.
    EXPECT_EQ(again->wait(20s), std::optional<int>(0));
    data_file = chosen;
    EXPECT_FALSE(listening()) << "--quit started a copy";
    data_file = home_file;

    auto quit_default = start({"--quit"});
    ASSERT_NE(quit_default, nullptr);
    EXPECT_EQ(quit_default->wait(20s), std::optional<int>(0));
    EXPECT_EQ(other->wait(2s), std::optional<int>(0));
}

// A named pipe where the rules file belongs once blocked the window for ever, SIGTERM ignored.
TEST_F(ProgramLifecycle, ARulesFileThatIsANamedPipeNeitherBlocksTheWindowNorTheEnd) {
    ASSERT_EQ(mkfifo(home.filePath(QStringLiteral(".brevix_rules")).toLocal8Bit().constData(), 0600), 0);
    auto program = start({"--enable"});
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(session->find_window("Brevix", 20s).empty()) << "the window did not open";
    kill(program->pid(), SIGTERM);
    EXPECT_TRUE(program->wait(10s)) << "SIGTERM did not end it";
}

TEST_F(ProgramLifecycle, ALockLeftByACrashedCopyDoesNotBlockTheNextStart) {
    auto crashed = start();
    ASSERT_NE(crashed, nullptr);
    ASSERT_FALSE(session->find_window("Brevix", 20s).empty());
    ASSERT_TRUE(wait_until([&] { return listening(); }, 10s));
    kill(crashed->pid(), SIGKILL);
    ASSERT_TRUE(crashed->wait(10s));
    ASSERT_TRUE(wait_until([&] { return visible_windows().empty(); }, 10s));

    auto next = start();
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(session->find_window("Brevix", 20s).empty()) << "the next start did not open its window";
    EXPECT_TRUE(next->running());
    // And it is the copy that later starts hand over to.
    auto later = start();
    EXPECT_EQ(later->wait(20s), std::optional<int>(0));
    EXPECT_EQ(visible_windows().size(), 1u);
}

TEST_F(ProgramLifecycle, WithoutATrayHiddenStartsShown) {
    auto program = start({"--hidden"});
    ASSERT_NE(program, nullptr);
    EXPECT_FALSE(session->find_window("Brevix", 20s).empty());
}

// Expansion on, an expansion just typed that borrowed spare keycodes for characters the layout lacks,
// then the system asks the program to end.
TEST_F(ProgramLifecycle, TerminatedWhileExpandingItEndsPromptlyAndGivesTheKeymapBack) {
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(number));
        write_data(R"json({"snippets": {"General": {"sig": "Grüße, café 10 €"}}, "expansions": 0})json");
        // Typed, not pasted, so the characters the layout lacks go out on borrowed keycodes.
        write_rules("xterm = type\n");
        const std::string before = keymap();
        auto program = start({"--enable"});
        ASSERT_NE(program, nullptr);
        ASSERT_FALSE(session->find_window("Brevix", 20s).empty());

        std::string error;
        auto target = XtermTarget::open(*session, error);
        ASSERT_NE(target, nullptr) << error;
        // The switch goes on once the window's loop runs; type until an expansion is counted.
        ASSERT_TRUE(expand_once("sig ")) << "nothing expanded with --enable";

        kill(program->pid(), number);
        EXPECT_EQ(program->wait(10s), std::optional<int>(0)) << "it did not end, or not cleanly";
        EXPECT_EQ(keymap_changes(before, keymap()), "") << "keycodes were left bound";
        EXPECT_TRUE(wait_until([&] { return visible_windows().empty(); }, 10s));
        target->finish();
    }
}

TEST_F(ProgramLifecycle, ClosingTheWindowEndsCleanlyWithoutATrayAndHidesItWithOne) {
    // A typed text: this test is about closing; pasting is proven by the expansion and matrix tests.
    write_data(R"json({"snippets": {"General": {"sig": "Best regards, Kim"}}, "expansions": 0})json");
    const std::string before = keymap();
    {
        auto program = start({"--enable"});
        const std::string window = session->find_window("Brevix", 20s);
        ASSERT_FALSE(window.empty());
        std::string error;
        auto target = XtermTarget::open(*session, error);
        ASSERT_NE(target, nullptr) << error;
        ASSERT_TRUE(expand_once("sig "));
        ASSERT_TRUE(request_close(window));
        EXPECT_EQ(program->wait(10s), std::optional<int>(0)) << "without a tray, closing ends the program";
        EXPECT_EQ(keymap_changes(before, keymap()), "") << "keycodes were left bound";
        target->finish();
    }
    if (!program_on_path("wmdocker")) GTEST_SKIP() << "wmdocker is not installed";
    auto tray = start_tray_host();
    ASSERT_NE(tray, nullptr);
    auto program = start();
    const std::string window = session->find_window("Brevix", 20s);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(wait_until([&] { return listening(); }, 10s));
    ASSERT_TRUE(request_close(window));
    EXPECT_TRUE(wait_until([&] { return visible_windows().empty(); }, 10s));
    EXPECT_TRUE(program->running()) << "with a tray, closing only hides";
}

TEST_F(ProgramLifecycle, ATrayHostStartedLaterGetsTheIconAndClosingThenHides) {
    if (!program_on_path("wmdocker")) GTEST_SKIP() << "wmdocker is not installed";
    auto program = start();
    const std::string window = session->find_window("Brevix", 20s);
    ASSERT_FALSE(window.empty());
    auto tray = start_tray_host();
    ASSERT_NE(tray, nullptr);
    ASSERT_TRUE(wait_until([&] { return icon_docked(); }, 20s)) << "the icon never reached the tray";
    ASSERT_TRUE(request_close(window));
    EXPECT_TRUE(wait_until([&] { return visible_windows().empty(); }, 10s));
    EXPECT_TRUE(program->running()) << "with the tray now there, closing only hides";
    kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->wait(10s), std::optional<int>(0));
}

// D-Bus processes whose environment names this session's display: what the program left behind.
std::vector<pid_t> bus_processes_of(const std::string& display) {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        if (!std::getline(comm, name) || name.rfind("dbus-", 0) != 0) continue;
        std::ifstream environ(entry.path() / "environ", std::ios::binary);
        std::string variables((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
        if (variables.find(std::string("DISPLAY=") + display + '\0') != std::string::npos) {
            found.push_back(static_cast<pid_t>(std::stoi(entry.path().filename().string())));
        }
    }
    return found;
}

TEST_F(ProgramLifecycle, WithoutASessionBusNoBusIsLaunchedAndNothingIsLeftAfterQuitting) {
    if (!program_on_path("dbus-launch")) GTEST_SKIP() << "dbus-launch (dbus-x11) is not installed";
    if (!program_on_path("wmdocker")) GTEST_SKIP() << "wmdocker is not installed";
    // With a tray host Qt looks for a D-Bus tray as well as the X11 one.
    auto tray = start_tray_host();
    ASSERT_NE(tray, nullptr);
    auto program = start();
    ASSERT_NE(program, nullptr);
    ASSERT_FALSE(session->find_window("Brevix", 20s).empty());
    ASSERT_TRUE(wait_until([&] { return listening(); }, 10s));
    kill(program->pid(), SIGTERM);
    EXPECT_EQ(program->wait(10s), std::optional<int>(0));
    const auto left = bus_processes_of(session->display());
    EXPECT_TRUE(left.empty()) << left.size() << " D-Bus processes were left running";
    for (const pid_t pid : left) kill(pid, SIGTERM);
}

}  // namespace
}  // namespace brevix::e2e

namespace brevix::e2e {
namespace {

// The real program with no display at all: what it prints proves it ended before Qt looked for one.
TEST(CommandLine, HelpVersionAndMistakesAreAnsweredWithoutAWindow) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out_start;  // what standard output starts with
        std::string err;        // all of standard error
    };
    const std::string see_help = " See 'brevix --help'.\n";
    const Case cases[] = {
        {{"--help"}, 0, "Usage: brevix [options]\n", ""},
        {{"-h"}, 0, "Usage: brevix [options]\n", ""},
        {{"--version"}, 0, "Brevix " BREVIX_VERSION "\n", ""},
        {{"-v"}, 0, "Brevix " BREVIX_VERSION "\n", ""},
        // Qt's own options are still accepted, and still ignored.
        {{"-style", "fusion", "--version"}, 0, "Brevix " BREVIX_VERSION "\n", ""},
        {{"--bogus"}, 2, "", "brevix: unknown option '--bogus'." + see_help},
        {{"--enable", "-x"}, 2, "", "brevix: unknown option '-x'." + see_help},
        {{"--help", "--bogus"}, 2, "", "brevix: unknown option '--bogus'." + see_help},
        {{"stray"}, 2, "", "brevix: unexpected argument 'stray'." + see_help},
        {{"--hidden=yes"}, 2, "", "brevix: Unexpected value after '--hidden'." + see_help},
        {{"--data"}, 2, "", "brevix: Missing value after '--data'." + see_help},
        {{"--data", ""}, 2, "", "brevix: --data needs the name of a file." + see_help},
        {{"--data", "/"}, 2, "", "brevix: '/' is a folder, not a data file." + see_help},
        {{"--data", "/no/such/folder/data.json"},
         2,
         "",
         "brevix: the folder of the data file '/no/such/folder/data.json' does not exist." + see_help},
        // No copy runs: nothing to wait for, and none is started.
        {{"--quit"}, 0, "", ""},
        {{"--quit", "--hidden"},
         2,
         "",
         "brevix: --quit starts nothing, so it takes neither --enable nor --hidden." + see_help},
    };
    QTemporaryDir dir;
    const std::string err_path = dir.filePath(QStringLiteral("stderr")).toStdString();
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += a + " ";
        SCOPED_TRACE(shown);
        std::vector<std::string> argv{"sh", "-c", "exec \"$0\" \"$@\" 2>\"" + err_path + "\"",
                                      BREVIX_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const auto result = run_program(
            argv, {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=" + dir.path().toStdString()},
            20s);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        EXPECT_EQ(result->output.substr(0, c.out_start.size()), c.out_start);
        if (c.out_start.empty()) {
            EXPECT_EQ(result->output, "");
        }
        std::ifstream err(err_path);
        const std::string err_text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_EQ(err_text, c.err);
    }
    // The help names every option a user can give.
    const auto help = run_program({BREVIX_PROGRAM, "--help"}, {"DISPLAY="}, 20s);
    ASSERT_TRUE(help);
    for (const char* option : {"--enable", "--hidden", "--data", "--quit", "--help", "--version"}) {
        EXPECT_NE(help->output.find(option), std::string::npos) << option;
    }
}

// Qt aborts when its platform finds no display; the program says in one line what is missing first.
TEST(CommandLine, WithoutADisplayItSaysWhatIsMissingInOneLineAndExitsOne) {
    struct Case {
        std::vector<std::string> environment;
        std::string err;
    };
    const Case cases[] = {
        {{"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="},
         "brevix: no graphical display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
         "set).\n"},
        {{"DISPLAY=", "WAYLAND_DISPLAY=wayland-0", "QT_QPA_PLATFORM=xcb"},
         "brevix: no X display to show the window on (QT_QPA_PLATFORM asks for X11, and DISPLAY is not "
         "set).\n"},
        {{"DISPLAY=:0", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=wayland"},
         "brevix: no Wayland display to show the window on (QT_QPA_PLATFORM asks for Wayland, and "
         "WAYLAND_DISPLAY is not set).\n"},
    };
    QTemporaryDir dir;
    const std::string err_path = dir.filePath(QStringLiteral("stderr")).toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> environment = c.environment;
        environment.push_back("HOME=" + dir.path().toStdString());
        const auto result = run_program(
            {"sh", "-c", "exec \"$0\" --enable 2>\"" + err_path + "\"", BREVIX_PROGRAM}, environment, 20s);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 1);
        std::ifstream err(err_path);
        const std::string err_text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_EQ(err_text, c.err);
    }
}

}  // namespace
}  // namespace brevix::e2e
