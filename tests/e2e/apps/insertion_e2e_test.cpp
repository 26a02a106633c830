// The X11 service putting texts in outside an expansion, asking shortcuts, the caret and clipboard
// marks, and taking an expansion back, in real programs on a desktop with a window manager.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "abbreviation/service.h"
#include "app_targets.h"
#include "desktop.h"
#include "user_clipboard.h"
#include "utf8.h"

namespace brevix::e2e {
namespace {

// One-character strings, so that the marks can be joined to text literals with +.
const std::u32string kCaret(1, kCaretMark);
const std::u32string kClip(1, kClipboardMark);

// A file that does not exist yet reads as empty, which lets lines() poll before the shell has
// written its first line.
std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// An xterm whose shell reads lines with readline, as at a prompt: the arrow keys, Delete and
// Backspace edit the line, and each line ends up in a file.
class ReadlineTerminal final {
public:
    // The shell loop gets the output path as $0, the first argument after the script. `read -e`
    // turns readline on, while the empty IFS and -r keep spaces and backslashes as typed, so
    // expected lines must include the space that ended a shortcut. `name` serves as window title
    // and, unescaped, as search pattern: it needs to be unique on the desktop and free of special
    // characters. INPUTRC names the system's key bindings in place of a file in the home folder.
    static std::unique_ptr<ReadlineTerminal> open(const Desktop& desktop, const std::string& name,
                                                  std::string& error) {
        std::unique_ptr<ReadlineTerminal> terminal(new ReadlineTerminal);
        const std::string home = desktop.make_folder(name);
        terminal->output_path_ = home + "/lines.txt";
        terminal->xterm_ = desktop.session().launch(
            {"xterm", "-T", name, "-n", name, "-geometry", "100x20", "-e", "bash", "--norc", "--noprofile",
             "-c", "while IFS= read -r -e line; do printf '%s\\n' \"$line\" >> \"$0\"; done",
             terminal->output_path_},
            {"HOME=" + home, "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "INPUTRC=/etc/inputrc"});
        const std::string window =
            terminal->xterm_ ? desktop.find_window_matching("^" + name + "$", 30s) : std::string();
        if (window.empty() || !desktop.activate(window)) {
            error = "the readline xterm did not open or could not be focused";
            return nullptr;
        }
        return terminal;
    }
    // The lines entered so far, once they are `expected` or a few seconds pass.
    std::string lines(const std::string& expected) const {
        // The file is read again after the wait, so on a timeout the failed comparison shows what
        // the shell really received.
        wait_until([&] { return file_text(output_path_) == expected; }, 10s);
        return file_text(output_path_);
    }

private:
    ReadlineTerminal() = default;
    std::unique_ptr<ChildProcess> xterm_;
    std::string output_path_;
};

// One desktop is shared by the whole suite, and each test gets a service of its own. The service's
// callbacks only raise atomic counters or append under a mutex, so they may run on another thread
// while the test waits on the counters with reaches().
class InsertionEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_reason_ = new std::string(missing_session_tools());
        for (const char* tool : {"openbox", "xclip", "bash"}) {
            // The first missing tool is kept as the reason; later ones do not overwrite it.
            if (skip_reason_->empty() && !program_on_path(tool))
                *skip_reason_ = std::string(tool) + " is not installed";
        }
        start_error_ = new std::string;
        // Without the tools no desktop is started and desktop_ stays null. SetUp() therefore
        // checks the skip reason first; a null desktop after that is a real failure, reported with
        // start_error_.
        if (!skip_reason_->empty()) return;
        desktop_ = Desktop::start(*start_error_).release();
    }
    static void TearDownTestSuite() {
        delete desktop_;
        desktop_ = nullptr;
        delete skip_reason_;
        delete start_error_;
    }

    void SetUp() override {
        if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
        ASSERT_NE(desktop_, nullptr) << *start_error_;
        service_ = make_abbreviation_service();
        service_->set_problem_report([this](const std::string& problem) {
            std::lock_guard lock(problem_mutex_);
            problem_texts_ += problem + "\n";
            ++problems_;
        });
    }
    // The callbacks use this fixture's counters and mutex. service_ is declared before them, so
    // left to the destructor it would outlive them; it is destroyed here instead. After a skipped
    // SetUp() it is null and nothing happens.
    void TearDown() override { service_.reset(); }

    void start() {
        const Result<> started = service_->start();
        // An ASSERT leaves only the function it stands in, which must return void; the calling
        // test goes on after a failure here.
        ASSERT_TRUE(started.ok()) << started.error();
    }
    std::unique_ptr<ReadlineTerminal> terminal() {
        // Counted across the suite, so that no two terminals share a title, a home folder or a
        // lines.txt, and the window search cannot pick one left from an earlier test.
        static int terminals = 0;
        std::string error;
        auto opened = ReadlineTerminal::open(*desktop_, "readline-" + std::to_string(++terminals), error);
        EXPECT_NE(opened, nullptr) << error;
        return opened;
    }
    // The text is copied into the callback, since it is asked for at each expansion, long after
    // the arguments are gone. reports_ goes up once per reported expansion.
    void add(const std::u32string& shortcut, const std::u32string& text) {
        service_->register_abbreviation(
            shortcut, [text] { return text; }, [this] { ++reports_; });
    }
    ::testing::AssertionResult reaches(std::atomic<int>& counter, int count) {
        // Passes at `count` or more, so one report too many is not noticed here; tests that care
        // compare the counter exactly at their end.
        if (wait_until([&] { return counter.load() >= count; }, 15s)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "expected " << count << ", got " << counter.load();
    }
    // By default nothing is replaced. done_ counts finished insertions, apart from the expansions
    // in reports_.
    AbbreviationService::Insertion insertion(std::u32string text, TypedWord replaces = {}) {
        return {std::move(text), std::move(replaces), [this] { ++done_; }};
    }
    const XvfbSession& session() const { return desktop_->session(); }
    std::string problems() {
        std::lock_guard lock(problem_mutex_);
        return problem_texts_;
    }

    static Desktop* desktop_;
    static std::string* skip_reason_;
    static std::string* start_error_;
    std::unique_ptr<AbbreviationService> service_;
    std::atomic<int> reports_ = 0;
    std::atomic<int> done_ = 0;
    std::atomic<int> problems_ = 0;
    std::mutex problem_mutex_;
    std::string problem_texts_;
};

Desktop* InsertionEndToEnd::desktop_ = nullptr;
std::string* InsertionEndToEnd::skip_reason_ = nullptr;
std::string* InsertionEndToEnd::start_error_ = nullptr;

// Takes one service through its three states, never started, started and stopped, and inserts in
// the first and last. The terminal's two lines show the joint result.
TEST_F(InsertionEndToEnd, InsertsIntoTheFocusedProgramWithoutWatchingAndAfterStopping) {
    auto target = terminal();
    ASSERT_NE(target, nullptr);
    // Never started: typed (it has keys) and pasted (it has characters the layout lacks).
    ASSERT_TRUE(service_->insert(insertion(U"plain words ")).ok());
    // Each insertion is waited for before the next input, otherwise the keys and pastes could mix
    // in the terminal.
    ASSERT_TRUE(reaches(done_, 1));
    ASSERT_TRUE(service_->insert(insertion(U"café € 😀 漢字")).ok());
    ASSERT_TRUE(reaches(done_, 2));
    ASSERT_TRUE(session().key({"Return"}));
    // Started on the connection the insertions opened, it watches; stopped, it still inserts, what the
    // text replaces going first.
    start();
    add(U"zq", U"fine");
    ASSERT_TRUE(session().type(" zq "));
    ASSERT_TRUE(reaches(reports_, 1));
    service_->stop();
    ASSERT_TRUE(session().type("xyz "));
    // The service no longer watches, so the test itself says what to remove: 4 characters, which
    // are also 4 UTF-8 bytes, with the space included. The line goes from " fine xyz " to " fine
    // abc.".
    ASSERT_TRUE(service_->insert(insertion(U"abc.", TypedWord{4, 4, U"xyz "})).ok());
    ASSERT_TRUE(reaches(done_, 3));
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target->lines("plain words café € 😀 漢字\n fine abc.\n"),
              "plain words café € 😀 漢字\n fine abc.\n");
    EXPECT_EQ(problems_, 0) << problems();
}

// Uses a fresh service, since the one of the fixture may not be affected by a later change of the
// environment.
TEST_F(InsertionEndToEnd, RefusesAtOnceWithoutADisplay) {
    const std::string display = session().display();
    unsetenv("DISPLAY");
    auto service = make_abbreviation_service();
    const Result<> inserted = service->insert(insertion(U"text"));
    // Set again before the first assertion: an ASSERT that returned earlier would leave the
    // following tests without a display.
    setenv("DISPLAY", display.c_str(), 1);
    ASSERT_FALSE(inserted.ok());
    EXPECT_NE(inserted.error().find("DISPLAY"), std::string::npos) << inserted.error();
}

// An asking shortcut hands the typed word to a callback and leaves the text as it is. The first
// round ignores the question and goes on typing; the second answers it with an insertion that
// replaces the word.
TEST_F(InsertionEndToEnd, AnAskingShortcutTypesNothingAndItsAnswerReplacesIt) {
    start();
    auto target = terminal();
    ASSERT_NE(target, nullptr);
    std::mutex asked_mutex;
    std::optional<TypedWord> asked;
    service_->register_asking(U"mtg", [&](TypedWord typed) {
        std::lock_guard lock(asked_mutex);
        asked = std::move(typed);
    });
    add(U"addr", U"123 Main St");
    ASSERT_TRUE(session().type("mtg "));
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(asked_mutex);
            return asked.has_value();
        },
        10s));
    TypedWord word;
    {
        std::lock_guard lock(asked_mutex);
        word = *asked;
    }
    // The ending space belongs to the word: "mtg " is 4 characters and, being ASCII, 4 bytes.
    EXPECT_EQ(word.erase, 4u);
    EXPECT_EQ(word.erase_utf8_bytes, 4u);
    EXPECT_EQ(to_utf8(word.typed), "mtg ");
    // Keys typed meanwhile go in as usual, and expand.
    ASSERT_TRUE(session().type("addr "));
    ASSERT_TRUE(reaches(reports_, 1));
    ASSERT_TRUE(session().key({"Return"}));
    ASSERT_EQ(target->lines("mtg 123 Main St \n"), "mtg 123 Main St \n");
    {
        // Cleared before the shortcut is typed again, or the next wait would pass at once on the
        // first question.
        std::lock_guard lock(asked_mutex);
        asked.reset();
    }
    ASSERT_TRUE(session().type("mtg "));
    ASSERT_TRUE(wait_until(
        [&] {
            std::lock_guard lock(asked_mutex);
            return asked.has_value();
        },
        10s));
    // `word` still comes from the first question. It fits the second because the same four
    // characters were typed, so "mtg " gives way to "Meeting at 10 ".
    ASSERT_TRUE(service_->insert(insertion(U"Meeting at 10 ", word)).ok());
    ASSERT_TRUE(reaches(done_, 1));
    ASSERT_TRUE(session().type("ok\n"));
    EXPECT_EQ(target->lines("mtg 123 Main St \nMeeting at 10 ok\n"), "mtg 123 Main St \nMeeting at 10 ok\n");
    // Only "addr" counts as an expansion; neither the questions nor the answer add to reports_.
    EXPECT_EQ(reports_, 1);
    EXPECT_EQ(problems_, 0) << problems();
}

TEST_F(InsertionEndToEnd, KeysTypedAfterATextWithACaretMarkLandAtTheMark) {
    start();
    auto target = terminal();
    ASSERT_NE(target, nullptr);
    // The ending space goes in after the whole text, not at the mark: "dr " becomes "Dear , bye "
    // with the caret after "Dear ", and "Sam" makes it "Dear Sam, bye ".
    add(U"dr", U"Dear " + kCaret + U", bye");
    ASSERT_TRUE(session().type("dr "));
    ASSERT_TRUE(reaches(reports_, 1));
    ASSERT_TRUE(session().type("Sam"));
    // Readline takes the whole line on Return wherever the caret stands, so the caret need not be
    // moved to the end.
    ASSERT_TRUE(session().key({"Return"}));
    // Pasted (the euro sign), then the caret goes back.
    ASSERT_TRUE(service_->insert(insertion(U"[" + kCaret + U"] 5 €")).ok());
    ASSERT_TRUE(reaches(done_, 1));
    ASSERT_TRUE(session().type("x\n"));
    EXPECT_EQ(target->lines("Dear Sam, bye \n[x] 5 €\n"), "Dear Sam, bye \n[x] 5 €\n");
    EXPECT_EQ(problems_, 0) << problems();
}

TEST_F(InsertionEndToEnd, KeysTypedAfterAPastedTextWithACaretMarkLandAtTheMarkInAGtkEditor) {
    if (!program_on_path("mousepad")) GTEST_SKIP() << "not installed: the Debian package mousepad";
    std::string error;
    auto editor = make_app_target("mousepad", *desktop_, error);
    ASSERT_NE(editor, nullptr) << error;
    start();
    ASSERT_TRUE(editor->begin(1, error)) << error;
    // GTK takes the focus without a core focus event, so what stands before the caret is unknown to
    // the service until a click there starts a word.
    const std::string window = desktop_->find_window_matching("mousepad-case-1", 10s);
    ASSERT_FALSE(window.empty());
    ASSERT_TRUE(session().click(window, 200, 150));
    // The line break sends it through the clipboard.
    add(U"sig", U"Dear " + kCaret + U",\nKim");
    // The space lands after "Kim" and the caret returns across the line break to the first line,
    // so "Sam" gives "Dear Sam,\nKim ".
    ASSERT_TRUE(session().type("sig "));
    ASSERT_TRUE(reaches(reports_, 1));
    ASSERT_TRUE(session().type("Sam"));
    EXPECT_EQ(editor->read_back("Dear Sam,\nKim "), "Dear Sam,\nKim ");
    EXPECT_EQ(problems_, 0) << problems();
}

// Four expansions of the same shortcut meet four kinds of clipboard: text owned by another
// program, text after the service's own paste, an image, and an owner that does not answer. The
// mark yields text in the first two cases and nothing in the others, and each time the clipboard
// must hold afterwards what it held before.
TEST_F(InsertionEndToEnd, TheClipboardMarkTakesTheClipboardsTextAndLeavesAnyOtherClipboardAlone) {
    start();
    auto target = terminal();
    ASSERT_NE(target, nullptr);
    add(U"cb", U"[" + kClip + U"]");
    UserClipboard clipboard(session());
    ASSERT_TRUE(clipboard.copy({"UTF8_STRING", "copied Grüße"}));
    ASSERT_TRUE(session().type("cb "));
    ASSERT_TRUE(reaches(reports_, 1));
    EXPECT_EQ(clipboard.read("UTF8_STRING"), "copied Grüße");
    // The paste gave the user's text back to a clipboard Brevix itself now serves.
    ASSERT_TRUE(session().type("cb "));
    ASSERT_TRUE(reaches(reports_, 2));
    EXPECT_EQ(clipboard.read("UTF8_STRING"), "copied Grüße");

    std::string image = "\x89PNG\r\n\x1a\n";
    // Fills the image with 200 different byte values, as 37 is odd and so does not repeat within
    // 256 steps. Index 0 gives a zero byte and index 7 gives 259 % 256 = 3, so cutting the data at
    // a zero or treating it as text would show.
    for (int i = 0; i < 200; ++i) image += static_cast<char>((i * 37) % 256);
    ASSERT_TRUE(clipboard.copy({"image/png", image}));
    ASSERT_TRUE(session().type("cb "));
    ASSERT_TRUE(reaches(reports_, 3));
    EXPECT_EQ(clipboard.read("image/png"), image);

    // An owner that never answers gives nothing there either, and keeps the clipboard.
    Display* stuck = XOpenDisplay(session().display().c_str());
    ASSERT_NE(stuck, nullptr);
    // Nothing on this connection ever handles events, so requests for the selection stay
    // unanswered.
    const Window window = XCreateSimpleWindow(stuck, DefaultRootWindow(stuck), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = XInternAtom(stuck, "CLIPBOARD", False);
    XSetSelectionOwner(stuck, selection, window, CurrentTime);
    // Waits until the server has processed the change of owner; the shortcut typed next goes
    // through another connection and could overtake it.
    XSync(stuck, False);
    ASSERT_TRUE(session().type("cb "));
    ASSERT_TRUE(reaches(reports_, 4));
    // Checked before the connection is closed, because closing it destroys the window and its
    // ownership.
    EXPECT_EQ(XGetSelectionOwner(stuck, selection), window);
    XCloseDisplay(stuck);
    ASSERT_TRUE(session().key({"Return"}));
    EXPECT_EQ(target->lines("[copied Grüße] [copied Grüße] [] [] \n"),
              "[copied Grüße] [copied Grüße] [] [] \n");
    EXPECT_EQ(problems_, 0) << problems();
}

// Undo applies only to a BackSpace that directly follows the expansion. Of three expansions two
// are taken back and the middle one is merely edited, which leaves "addr 123 Main St dr?".
TEST_F(InsertionEndToEnd, BackspaceRightAfterAnExpansionGivesTheShortcutBack) {
    std::atomic<int> undone = 0;
    service_->set_undo(true, [&] { ++undone; });
    start();
    auto target = terminal();
    ASSERT_NE(target, nullptr);
    add(U"addr", U"123 Main St");
    add(U"dr", U"Dear " + kCaret + U", bye");
    ASSERT_TRUE(session().type("addr "));
    // The expansion must be finished before BackSpace is pressed, or the key would not come right
    // after it.
    ASSERT_TRUE(reaches(reports_, 1));
    ASSERT_TRUE(session().key({"BackSpace"}));
    ASSERT_TRUE(reaches(undone, 1));
    // The shortcut given back does not expand again with the next ending key.
    ASSERT_TRUE(session().type(" "));
    // Another key first: the Backspace only edits.
    ASSERT_TRUE(session().type("addr x"));
    ASSERT_TRUE(reaches(reports_, 2));
    // Removes just the "x" from "123 Main St x"; the space before it stays and separates the next
    // shortcut.
    ASSERT_TRUE(session().key({"BackSpace"}));
    // With the caret inside the text, what follows it goes too.
    ASSERT_TRUE(session().type("dr "));
    ASSERT_TRUE(reaches(reports_, 3));
    // The caret stands between "Dear " and ", bye ", so both sides have to go before "dr" is put
    // back. The ending space is not restored, hence "dr?" in the result.
    ASSERT_TRUE(session().key({"BackSpace"}));
    ASSERT_TRUE(reaches(undone, 2));
    ASSERT_TRUE(session().type("?\n"));
    EXPECT_EQ(target->lines("addr 123 Main St dr?\n"), "addr 123 Main St dr?\n");
    EXPECT_EQ(undone, 2);
    EXPECT_EQ(reports_, 3);
    EXPECT_EQ(problems_, 0) << problems();
}

}  // namespace
}  // namespace brevix::e2e
