#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "abbreviation/service.h"
#include "abbreviation/wayland/wayland_abbreviation_service.h"
#include "sway_session.h"
#include "utf8.h"

namespace brevix::wayland_test {
namespace {

using namespace std::chrono_literals;

std::string utf8(const std::u32string& text) {
    return e2e::to_utf8(text);
}

// 1,000 characters in lines of 50, accents and an emoji among them.
std::u32string thousand_characters() {
    std::u32string text;
    const std::u32string pattern = U"abcdefghij klmnopqrst uvwxyzé ABCDEFGHIJ 0123456789 🙂";
    for (std::size_t i = 0; text.size() < 1000; ++i) {
        text.push_back((text.size() + 1) % 50 == 0 ? U'\n' : pattern[i % pattern.size()]);
    }
    return text;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class WaylandServiceEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skip_reason_ = new std::string(SwaySession::missing_programs());
        error_ = new std::string;
        if (!skip_reason_->empty()) return;
        session_ = SwaySession::start(*error_).release();
        if (!session_) return;
        setenv("WAYLAND_DISPLAY", session_->display().c_str(), 1);
        target_ = FootTarget::open(*session_, *error_).release();
    }
    static void TearDownTestSuite() {
        delete target_;
        target_ = nullptr;
        delete session_;
        session_ = nullptr;
        unsetenv("WAYLAND_DISPLAY");
        delete skip_reason_;
        delete error_;
    }

    void SetUp() override {
        if (!skip_reason_->empty()) GTEST_SKIP() << *skip_reason_;
        ASSERT_NE(session_, nullptr) << *error_;
        ASSERT_NE(target_, nullptr) << *error_;
        service_ = make_wayland_abbreviation_service();
        ASSERT_TRUE(wayland::compositor_offers_input_method())
            << "sway does not offer the input-method and virtual-keyboard protocols";
        ASSERT_NE(service_, nullptr);
        service_->set_problem_report([this](const std::string& problem) {
            std::lock_guard lock(problem_mutex_);
            problems_ += problem + "\n";
        });
        const Result<> started = service_->start();
        ASSERT_TRUE(started.ok()) << started.error();
        ASSERT_TRUE(typing_arrives()) << "typing does not reach foot through the service";
    }

    void TearDown() override {
        service_.reset();
        std::lock_guard lock(problem_mutex_);
        EXPECT_EQ(problems_, "");
    }

    void add(const std::u32string& shortcut, const std::u32string& text) {
        service_->register_abbreviation(
            shortcut, [text] { return text; }, [this] { ++reports_; });
    }

    // Types with wtype, as the session's user, through a virtual keyboard of its own: its keys reach
    // the input method's grab as the keys of a real keyboard do. Each piece is a text or a key name
    // after "-k" (wtype joins two texts in a row with a space).
    //
    // Without Brevix in between, sway drops the first key of each new virtual keyboard (it comes
    // before the keyboard's keymap is in force); `direct` leads with a Shift for it to drop.
    static bool type(const std::vector<std::string>& pieces, bool direct = false) {
        std::vector<std::string> argv = {"wtype"};
        if (direct) argv.insert(argv.end(), {"-k", "Shift_L"});
        argv.insert(argv.end(), pieces.begin(), pieces.end());
        return session_->run(argv);
    }

    // Types `pieces`, which end with Enter, and returns what foot's shell received for them.
    static std::string typed_line(const std::vector<std::string>& pieces, std::size_t expected_size,
                                  bool direct = false) {
        const std::size_t before = target_->contents().size();
        if (!type(pieces, direct)) return "(wtype failed)";
        const std::string all = target_->wait_for_size(before + expected_size, 10s);
        // A little longer, so that anything typed too much shows too.
        std::this_thread::sleep_for(150ms);
        return target_->contents().substr(before);
    }

    // A line typed into foot arrives whole: the service is ready and foot has the focus.
    static bool typing_arrives() {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::size_t before = target_->contents().size();
            if (!type({"ready", "-k", "Return"})) return false;
            const std::string got = target_->wait_for_size(before + 6, 3s).substr(before);
            if (got.size() >= 6 && got.substr(got.size() - 6) == "ready\n") return true;
        }
        return false;
    }

    // Opens mousepad (GTK, natively on Wayland) on an empty `file` and waits until it can be typed
    // into. Everything typed into it afterwards goes in one run of wtype: a new virtual keyboard
    // makes sway move the keyboard focus out and in again, and GTK takes a moment to give the text
    // view the input method back, so keys of a run of their own would pass before it.
    void open_gtk_editor(const std::string& file, std::unique_ptr<e2e::ChildProcess>& editor) {
        std::ofstream(file).close();
        ASSERT_EQ(chmod(file.c_str(), 0666), 0);
        editor = session_->launch(
            {"env", "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1", "mousepad", "--disable-server", file},
            "mousepad");
        ASSERT_NE(editor, nullptr);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (session_->focused_app().find("mousepad") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "mousepad did not get the focus";
            std::this_thread::sleep_for(100ms);
        }
        // The text view takes the input method a moment after the window has the focus.
        std::this_thread::sleep_for(500ms);
    }

    // What the editor saved into `file`, once it is `expected` or after a while.
    static std::string saved_as(const std::string& file, const std::string& expected) {
        std::string saved;
        const auto saved_by = std::chrono::steady_clock::now() + 10s;
        while ((saved = read_file(file)) != expected && std::chrono::steady_clock::now() < saved_by)
            std::this_thread::sleep_for(100ms);
        return saved;
    }

    bool reports_reach(int count) {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (reports_ < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        return reports_ >= count;
    }

    static std::string* skip_reason_;
    static std::string* error_;
    static SwaySession* session_;
    static FootTarget* target_;

    std::unique_ptr<AbbreviationService> service_;
    std::atomic<int> reports_ = 0;
    std::mutex problem_mutex_;
    std::string problems_;
};

std::string* WaylandServiceEndToEnd::skip_reason_ = nullptr;
std::string* WaylandServiceEndToEnd::error_ = nullptr;
SwaySession* WaylandServiceEndToEnd::session_ = nullptr;
FootTarget* WaylandServiceEndToEnd::target_ = nullptr;

struct ExpansionCase {
    std::u32string shortcut;
    std::u32string text;
    std::string typed;          // the shortcut as typed
    std::string ending;         // a key name for wtype -k
    std::string arrives_after;  // what the ending key gives in the file
};

// One-line, accented, emoji and CJK, multi-line and 1,000-character texts, a capital, and the ending
// keys that are not a space. Each is typed with its ending key and Enter.
std::vector<ExpansionCase> expansion_cases() {
    return {
        {U"sig", U"Best regards, Ada Lovelace", "sig", "space", " "},
        {U"acc", U"Café crème à la façon — naïve Zoë", "acc", "space", " "},
        {U"emo", U"🙂 日本語 🎉 한국어 𝄞", "emo", "Tab", "\t"},
        {U"ml", U"Line one\nLine two\n\tindented three", "ml", "space", " "},
        {U"big", thousand_characters(), "big", "space", " "},
        {U"sig", U"Best regards, Ada Lovelace", "Sig", "space", " "},
        {U"sig", U"Best regards, Ada Lovelace", "sig", "Return", "\n"},
    };
}

// What the program's text holds after `c` was typed, and the keys that type it.
std::string expected_after(const ExpansionCase& c, std::vector<std::string>& pieces) {
    std::u32string text = c.text;
    if (c.typed == "Sig") text[0] = U'B';
    std::string expected = utf8(text) + c.arrives_after;
    pieces = {c.typed, "-k", c.ending};
    if (c.ending != "Return") {
        pieces.insert(pieces.end(), {"-k", "Return"});
        expected += "\n";
    }
    return expected;
}

TEST_F(WaylandServiceEndToEnd, ExpandsEveryKindOfTextByteForByte) {
    const std::vector<ExpansionCase> cases = expansion_cases();
    for (const ExpansionCase& c : cases) add(c.shortcut, c.text);
    int expected_reports = 0;
    for (const ExpansionCase& c : cases) {
        std::vector<std::string> pieces;
        const std::string expected = expected_after(c, pieces);
        EXPECT_EQ(typed_line(pieces, expected.size()), expected) << "typed " << c.typed << " + " << c.ending;
        EXPECT_TRUE(reports_reach(++expected_reports));
    }
}

TEST_F(WaylandServiceEndToEnd, ExpandsTwoInARowAndLeavesOtherWordsAlone) {
    add(U"sig", U"Ada");
    add(U"addr", U"12 Main Street");
    EXPECT_EQ(typed_line({"sig addr sigh xsig addr", "-k", "Return"}, 40),
              "Ada 12 Main Street sigh xsig 12 Main Street\n");
    EXPECT_TRUE(reports_reach(3));
}

TEST_F(WaylandServiceEndToEnd, PassesKeysThatAreNotShortcutsUnchangedAndInOrder) {
    add(U"sig", U"Ada");
    std::string line;
    const std::string words[] = {"The",   "quick", "brown",      "fox",        "jumps",
                                 "over",  "sigil", "lazy",       "dogs,",      "café",
                                 "naïve", "ÆØÅ",   "1234567890", "-=[];'#,./", "!\"$%^&*()_+{}:@~<>?"};
    for (int i = 0; line.size() < 2000; ++i) line += words[i % std::size(words)] + std::string(" ");
    EXPECT_EQ(typed_line({line, "-k", "Return"}, line.size() + 1), line + "\n");
    EXPECT_EQ(reports_, 0);
}

TEST_F(WaylandServiceEndToEnd, BackspaceEditsTheWordAndEditedShortcutsExpand) {
    add(U"sig", U"Ada");
    // "sgi" corrected to "sig" expands; "sig" turned into "si" does not.
    EXPECT_EQ(typed_line({"sgi", "-k", "BackSpace", "-k", "BackSpace", "ig sig", "-k", "BackSpace", " ", "-k",
                          "Return"},
                         8),
              "Ada si \n");
    EXPECT_TRUE(reports_reach(1));
}

TEST_F(WaylandServiceEndToEnd, AKeyHeldUntilItRepeatsStartsANewWord) {
    add(U"sig", U"Ada");
    // foot repeats the held g itself; the input method sees one press, so "sig" is not what stands.
    const std::string got = typed_line({"si", "-P", "g", "-s", "1200", "-p", "g", " ", "-k", "Return"}, 6);
    EXPECT_EQ(got.find("Ada"), std::string::npos) << got;
    EXPECT_EQ(got.rfind("sigg", 0), 0u) << got;
    EXPECT_EQ(got.substr(got.size() - 3), "g \n") << got;
}

TEST_F(WaylandServiceEndToEnd, SwitchingOffLeavesTypingWorkingAndExpandsNoMore) {
    add(U"sig", U"Ada");
    service_->stop();
    EXPECT_EQ(typed_line({"after sig off", "-k", "Return"}, 14, true), "after sig off\n");
    // And on again.
    ASSERT_TRUE(service_->start().ok());
    add(U"sig", U"Ada");
    ASSERT_TRUE(typing_arrives());
    EXPECT_EQ(typed_line({"on sig ", "-k", "Return"}, 8), "on Ada \n");
}

TEST_F(WaylandServiceEndToEnd, ACrashOfTheServiceLeavesTypingWorking) {
    service_.reset();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A process of its own holds the input method, as Brevix would, and is killed with it held.
        close(ready[0]);
        auto service = make_wayland_abbreviation_service();
        service->register_abbreviation(U"sig", [] { return U"Ada"; }, {});
        const char started = service->start().ok() ? 'y' : 'n';
        [[maybe_unused]] const ssize_t written = write(ready[1], &started, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1);
    close(ready[0]);
    EXPECT_EQ(started, 'y');
    EXPECT_EQ(typed_line({"held sig ", "-k", "Return"}, 10), "held Ada \n");
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(typed_line({"after the crash sig", "-k", "Return"}, 20, true), "after the crash sig\n");
}

// GTK reports the text around the caret, so the shortcut is deleted through the input method, by
// its length in bytes, rather than with Backspaces. The same texts as in foot, and a shortcut of
// more bytes than characters; the saved file is compared whole.
TEST_F(WaylandServiceEndToEnd, ExpandsInAGtkEditorThatReportsItsText) {
    if (!e2e::program_on_path("mousepad")) GTEST_SKIP() << "mousepad is not installed";
    const std::vector<ExpansionCase> cases = expansion_cases();
    for (const ExpansionCase& c : cases) add(c.shortcut, c.text);
    add(U"café", U"☕ coffee");
    const std::string file = session_->runtime_dir() + "/gtk.txt";
    std::unique_ptr<e2e::ChildProcess> editor;
    ASSERT_NO_FATAL_FAILURE(open_gtk_editor(file, editor));
    // The next shortcut follows a moment after each text, as a user's does.
    std::vector<std::string> keys = {"start", "-k", "space"};
    std::string expected = "start ";
    for (const ExpansionCase& c : cases) {
        std::vector<std::string> pieces;
        expected += expected_after(c, pieces);
        keys.insert(keys.end(), pieces.begin(), pieces.end());
        keys.insert(keys.end(), {"-s", "300"});
    }
    keys.insert(keys.end(), {"hello café x", "-M", "ctrl", "s", "-m", "ctrl"});
    expected += "hello ☕ coffee x";
    ASSERT_TRUE(type(keys));
    EXPECT_EQ(saved_as(file, expected), expected);
    EXPECT_TRUE(reports_reach(static_cast<int>(cases.size()) + 1));
}

struct BurstCase {
    std::string typed;
    int gap_ms;  // between keys; 0: all at once
    std::string arrives;
};

// Words typed on right after a shortcut's ending key, so that they come while its text is being
// taken in: at once, at a fast typist's pace, shortcuts back to back and a long run of words after
// the last. Each shortcut among them expands once, and every character comes in the order typed.
std::vector<BurstCase> burst_cases() {
    const std::string sig = "Best regards, Ada Lovelace";
    return {
        {"sig btw hello thx ", 0, sig + " by the way hello thanks "},
        {"sig btw hello thx ", 10, sig + " by the way hello thanks "},
        {"btw thx btw thx sig ", 5, "by the way thanks by the way thanks " + sig + " "},
        {"thx and a longer run of words typed on after the btw quickly", 8,
         "thanks and a longer run of words typed on after the by the way quickly"},
        {"sig sigh xthx thx\tend ", 3, sig + " sigh xthx thanks\tend "},
    };
}

int shortcuts_in(const BurstCase& c) {
    int count = 0;
    for (const std::string& text :
         {std::string("Best regards"), std::string("by the way"), std::string("thanks")})
        for (std::size_t at = c.arrives.find(text); at != std::string::npos;
             at = c.arrives.find(text, at + 1))
            ++count;
    return count;
}

std::vector<std::string> burst_keys(const BurstCase& c) {
    // wtype takes no delay of 0, and a delay holds for the rest of its run: the case typed at once
    // comes first.
    std::vector<std::string> keys;
    if (c.gap_ms > 0) keys = {"-d", std::to_string(c.gap_ms)};
    keys.insert(keys.end(), {c.typed, "-k", "Return"});
    return keys;
}

TEST_F(WaylandServiceEndToEnd, KeysTypedWhileATextGoesInFollowItAndTheirShortcutsExpand) {
    add(U"sig", U"Best regards, Ada Lovelace");
    add(U"btw", U"by the way");
    add(U"thx", U"thanks");
    int expected_reports = 0;
    for (const BurstCase& c : burst_cases()) {
        const std::string expected = c.arrives + "\n";
        EXPECT_EQ(typed_line(burst_keys(c), expected.size()), expected)
            << c.typed << " " << c.gap_ms << " ms";
        expected_reports += shortcuts_in(c);
        EXPECT_TRUE(reports_reach(expected_reports));
    }
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(reports_, expected_reports);
}

// The same in an editor that reports its text: a held shortcut is deleted by its bytes before the
// caret, which are right only once the text before it has been taken in.
TEST_F(WaylandServiceEndToEnd, KeysTypedWhileATextGoesInFollowItInAGtkEditor) {
    if (!e2e::program_on_path("mousepad")) GTEST_SKIP() << "mousepad is not installed";
    add(U"sig", U"Best regards, Ada Lovelace");
    add(U"btw", U"by the way");
    add(U"thx", U"thanks");
    const std::string file = session_->runtime_dir() + "/gtk-burst.txt";
    std::unique_ptr<e2e::ChildProcess> editor;
    ASSERT_NO_FATAL_FAILURE(open_gtk_editor(file, editor));
    std::vector<std::string> keys = {"start", "-k", "space"};
    std::string expected = "start ";
    int expected_reports = 0;
    for (const BurstCase& c : burst_cases()) {
        const std::vector<std::string> pieces = burst_keys(c);
        keys.insert(keys.end(), pieces.begin(), pieces.end());
        expected += c.arrives + "\n";
        expected_reports += shortcuts_in(c);
    }
    keys.insert(keys.end(), {"-M", "ctrl", "s", "-m", "ctrl"});
    ASSERT_TRUE(type(keys));
    EXPECT_EQ(saved_as(file, expected), expected);
    EXPECT_TRUE(reports_reach(expected_reports));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(reports_, expected_reports);
}

TEST_F(WaylandServiceEndToEnd, ASecondInputMethodIsRefusedWithTheReason) {
    auto second = make_wayland_abbreviation_service();
    ASSERT_NE(second, nullptr);
    const Result<> started = second->start();
    ASSERT_FALSE(started.ok());
    EXPECT_NE(started.error().find("Another input method"), std::string::npos) << started.error();
    // The first goes on expanding.
    add(U"sig", U"Ada");
    EXPECT_EQ(typed_line({"sig ", "-k", "Return"}, 5), "Ada \n");
}

}  // namespace
}  // namespace brevix::wayland_test
