/*
 * Tests how lines of program rules become the settings that a paste uses. Text goes through
 * parse_app_rules, which returns the rules it could read beside a list of problems. lookup then
 * gives the AppRule for a window's instance and class, and its deadlines() lays the rule's times
 * over the defaults. Later tests lay user rules over the built-in ones, first with merge and then
 * through load_app_rules, which reads a file from disk. The tests that need files make a folder of
 * their own and remove it at the end.
 */
#include "abbreviation/x11/app_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brevix::x11 {
namespace {

using std::chrono::milliseconds;

// Rows are parsed one by one and looked up by class alone, with an empty instance. They fix that
// names and values ignore case, that a later line for the same program wins (the row with two
// lines for a ends as kType), that blank and comment lines are no problem, and that a bad line
// costs only itself: the last row has one problem and still yields a method.
TEST(AppRules, ParsesMethodsAndPasteKeysAndNamesTheLinesItCannotRead) {
    struct Case {
        const char* text;
        const char* window_class;
        // Unset means that the rule says nothing about this setting, which differs from every
        // value it could name.
        std::optional<InsertMethod> method;
        std::optional<PasteKey> paste_key;
        std::size_t problems;
    };
    const Case cases[] = {
        {"xterm = shift+insert", "xterm", std::nullopt, PasteKey::kShiftInsert, 0},
        {"Konsole = ctrl+shift+v", "konsole", std::nullopt, PasteKey::kCtrlShiftV, 0},
        {"  kitty=CTRL+SHIFT+V  # a comment", "Kitty", std::nullopt, PasteKey::kCtrlShiftV, 0},
        {"soffice = paste", "soffice", InsertMethod::kPaste, std::nullopt, 0},
        {"mousepad = type, ctrl+v", "mousepad", InsertMethod::kType, PasteKey::kCtrlV, 0},
        {"keepassxc = never", "KeePassXC", InsertMethod::kNever, std::nullopt, 0},
        {"a = paste\r\na = type", "a", InsertMethod::kType, std::nullopt, 0},
        {"# only a comment\n\n   \n", "xterm", std::nullopt, std::nullopt, 0},
        {"xterm = sometimes", "xterm", std::nullopt, std::nullopt, 1},
        {"xterm paste", "xterm", std::nullopt, std::nullopt, 1},
        {"= paste", "", std::nullopt, std::nullopt, 1},
        {"two words = paste", "two words", std::nullopt, std::nullopt, 1},
        {"xterm =", "xterm", std::nullopt, std::nullopt, 1},
        {"bad line\nxterm = type", "xterm", InsertMethod::kType, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const ParsedAppRules parsed = parse_app_rules(c.text);
        const AppRule rule = parsed.rules.lookup("", c.window_class);
        EXPECT_EQ(rule.method, c.method) << c.text;
        EXPECT_EQ(rule.paste_key, c.paste_key) << c.text;
        EXPECT_EQ(parsed.problems.size(), c.problems) << c.text;
    }
    const ParsedAppRules parsed = parse_app_rules("ok = paste\nbad line");
    ASSERT_EQ(parsed.problems.size(), 1u);
    EXPECT_EQ(parsed.problems[0].rfind("line 2:", 0), 0u) << parsed.problems[0];
}

// Times may stand before or after the other values, parted by commas or by spaces alone: "quiet
// 250ms type paste-gap 20ms" sets a quiet time of 250, kType and a gap of 20. Units ignore case
// and seconds become milliseconds, so "2S" is 2000.
TEST(AppRules, ReadsTimesForAProgramBesideItsOtherValues) {
    struct Case {
        const char* text;
        std::optional<InsertMethod> method;
        // Zero is a value of its own: "paste-gap 0ms" must give milliseconds(0), while the times
        // that a line leaves out stay unset.
        std::optional<milliseconds> quiet, gap, repeat, formats;
    };
    const Case cases[] = {
        {"a = quiet 400ms", std::nullopt, milliseconds(400), {}, {}, {}},
        {"a = paste, repeat-delay 1ms, formats-lifetime 2100ms",
         InsertMethod::kPaste,
         {},
         {},
         milliseconds(1),
         milliseconds(2100)},
        {"a = Quiet 2S", std::nullopt, milliseconds(2000), {}, {}, {}},
        {"a = paste-gap 0ms", std::nullopt, {}, milliseconds(0), {}, {}},
        {"a = quiet 250ms type paste-gap 20ms",
         InsertMethod::kType,
         milliseconds(250),
         milliseconds(20),
         {},
         {}},
        {"a=quiet 10s,repeat-delay 2ms", std::nullopt, milliseconds(10000), {}, milliseconds(2), {}},
        {"a = quiet 100ms\na = quiet 300ms", std::nullopt, milliseconds(300), {}, {}, {}},
    };
    for (const auto& c : cases) {
        const ParsedAppRules parsed = parse_app_rules(c.text);
        EXPECT_TRUE(parsed.problems.empty()) << c.text;
        const AppRule rule = parsed.rules.lookup("", "a");
        EXPECT_EQ(rule.method, c.method) << c.text;
        EXPECT_EQ(rule.quiet_after_fetch, c.quiet) << c.text;
        EXPECT_EQ(rule.gap_before_paste, c.gap) << c.text;
        EXPECT_EQ(rule.repeat_delay, c.repeat) << c.text;
        EXPECT_EQ(rule.formats_lifetime, c.formats) << c.text;
    }
}

// A time needs digits followed directly by a unit, so a bare 1, a sign and a fraction are refused.
// The limit of ten seconds is inclusive: 11s is a problem here, while the test above accepts 10s.
// The long row of nines exceeds what 64 bits can hold, and it must be reported as too long rather
// than wrap round to some small time.
TEST(AppRules, ABadTimeSkipsItsLineAndSaysWhy) {
    struct Case {
        const char* text;
        // Only a part of the message, since some rows leave out the line number.
        const char* problem;
    };
    const Case cases[] = {
        {"a = paste, quiet", "line 1: \"quiet\" needs a time"},
        {"a = quiet fast", "line 1: \"fast\" is not a time for \"quiet\""},
        {"a = repeat-delay 1", "line 1: \"1\" is not a time for \"repeat-delay\""},
        {"a = quiet -5ms", "\"-5ms\" is not a time"},
        {"a = quiet 1.5s", "\"1.5s\" is not a time"},
        {"a = quiet ms", "\"ms\" is not a time"},
        {"a = formats-lifetime 11s", "line 1: \"formats-lifetime\" is longer than 10s"},
        {"a = paste-gap 99999999999999999999999ms", "\"paste-gap\" is longer than 10s"},
        {"a = 250ms", "line 1: unknown value \"250ms\""},
        {"a = quiet=250ms", "unknown value \"quiet=250ms\""},
        {"ok = paste\na = paste, quiet soon", "line 2: \"soon\" is not a time"},
    };
    for (const auto& c : cases) {
        const ParsedAppRules parsed = parse_app_rules(c.text);
        // The message is indexed next, so the test has to stop here if there is none.
        ASSERT_EQ(parsed.problems.size(), 1u) << c.text;
        EXPECT_NE(parsed.problems[0].find(c.problem), std::string::npos) << parsed.problems[0];
        // The whole line is skipped, not only the bad time.
        EXPECT_FALSE(parsed.rules.lookup("", "a").method) << c.text;
        EXPECT_FALSE(parsed.rules.lookup("", "a").quiet_after_fetch) << c.text;
    }
}

// A rule keeps its times as optionals, and deadlines() fills the unset ones from a default
// Deadlines. The office line sets two of them, so the other three compared at the end must still
// equal the defaults.
TEST(AppRules, TimesOfARuleReplaceOnlyThoseDefaults) {
    const Deadlines defaults;
    const AppRule none;
    EXPECT_EQ(none.deadlines().quiet_after_fetch, defaults.quiet_after_fetch);
    // Checked against a plain zero and not against defaults, so that a changed default shows up
    // here. A zero formats_lifetime is also what keeps PasteSession from pasting a second time.
    EXPECT_EQ(none.deadlines().repeat_delay, milliseconds(0));
    EXPECT_EQ(none.deadlines().formats_lifetime, milliseconds(0));

    const AppRule office =
        parse_app_rules("office = repeat-delay 1ms, formats-lifetime 2100ms").rules.lookup("", "office");
    const Deadlines timed = office.deadlines();
    EXPECT_EQ(timed.repeat_delay, milliseconds(1));
    EXPECT_EQ(timed.formats_lifetime, milliseconds(2100));
    EXPECT_EQ(timed.quiet_after_fetch, defaults.quiet_after_fetch);
    EXPECT_EQ(timed.gap_before_paste, defaults.gap_before_paste);
    EXPECT_EQ(timed.least_fetch_wait, defaults.least_fetch_wait);
}

TEST(AppRules, ClassWinsOverInstanceAndUnknownProgramsGetNoRule) {
    // Names ignore case, so the first two lines are about one program and their settings add up:
    // the key comes from the first, the method from the second.
    const AppRules rules = parse_app_rules("term = ctrl+shift+v\nTerm = paste\nxterm = shift+insert").rules;
    // The instance xterm has a rule with shift+insert, yet the class Term brings a key of its own,
    // and that one is taken.
    const AppRule both = rules.lookup("xterm", "Term");
    EXPECT_EQ(both.paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(both.method, InsertMethod::kPaste);
    const AppRule unknown = rules.lookup("gedit", "Gedit");
    EXPECT_FALSE(unknown.method);
    EXPECT_FALSE(unknown.paste_key);
}

// Pins entries of the built-in table, so that an edit which loses one of these programs is
// noticed. The arguments of lookup are the instance and then the class.
TEST(AppRules, BuiltInRulesCoverTerminalsOfficeAndPasswordManagers) {
    const AppRules& rules = built_in_app_rules();
    EXPECT_EQ(rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);
    EXPECT_EQ(rules.lookup("lxterminal", "Lxterminal").paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(rules.lookup("gnome-terminal-server", "Gnome-terminal").paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(rules.lookup("libreoffice", "libreoffice-writer").method, InsertMethod::kPaste);
    EXPECT_EQ(rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    // An unset method means that the table has no say in how text gets into this program.
    EXPECT_FALSE(rules.lookup("mousepad", "Mousepad").method);
    // Chromium reads a pasted text twice; LibreOffice drops queued key repeats and pastes from an old
    // list of formats; xterm needs neither, so keys are typed into it without pauses.
    EXPECT_EQ(rules.lookup("chromium", "Chromium").quiet_after_fetch, milliseconds(250));
    EXPECT_EQ(rules.lookup("google-chrome", "Google-chrome").quiet_after_fetch, milliseconds(250));
    const Deadlines office = rules.lookup("libreoffice", "libreoffice-writer").deadlines();
    EXPECT_EQ(office.repeat_delay, milliseconds(1));
    EXPECT_EQ(office.formats_lifetime, milliseconds(2100));
    const Deadlines xterm = rules.lookup("xterm", "XTerm").deadlines();
    EXPECT_EQ(xterm.repeat_delay, milliseconds(0));
    // Compared with a fresh Deadlines, so the check follows the default when that number changes.
    EXPECT_EQ(xterm.quiet_after_fetch, Deadlines{}.quiet_after_fetch);
    EXPECT_EQ(xterm.formats_lifetime, milliseconds(0));
}

// The flags of EndingKeySet stand for space, tab and enter in that order: "SPACE tab" gives {true,
// true, false}. The word ends needs at least one key name after it, so "ends paste" is a problem,
// and its line sets no method either. A prefix includes its hyphen: jetbrains-* reaches
// jetbrains-idea-ce but not jetbrains.
TEST(AppRules, EndingKeysNameTheKeysThatEndAShortcutAndPrefixClassesReachEveryClassTheyBegin) {
    const EndingKeySet space_only{true, false, false};
    struct Case {
        const char* text;
        const char* window_class;
        std::optional<EndingKeySet> ends;
        std::optional<InsertMethod> method;
        std::size_t problems;
    };
    const Case cases[] = {
        {"kate = ends space", "kate", space_only, std::nullopt, 0},
        {"a = ends SPACE tab, paste", "a", EndingKeySet{true, true, false}, InsertMethod::kPaste, 0},
        {"a = paste ends enter space", "a", EndingKeySet{true, false, true}, InsertMethod::kPaste, 0},
        {"a = ends", "a", std::nullopt, std::nullopt, 1},
        {"a = ends paste", "a", std::nullopt, std::nullopt, 1},
        {"a = ends comma", "a", std::nullopt, std::nullopt, 1},
        {"jetbrains-* = ends space", "jetbrains-idea-ce", space_only, std::nullopt, 0},
        {"jetbrains-* = ends space", "jetbrains", std::nullopt, std::nullopt, 0},
        {"jetbrains-* = ends space, paste\njetbrains-rider = ends tab", "Jetbrains-Rider",
         EndingKeySet{false, true, false}, InsertMethod::kPaste, 0},
    };
    for (const auto& c : cases) {
        const ParsedAppRules parsed = parse_app_rules(c.text);
        const AppRule rule = parsed.rules.lookup("", c.window_class);
        // In the jetbrains-rider row the exact rule lies over the prefix rule setting by setting.
        // Its tab replaces the whole key set, space included, while the method still comes from
        // the prefix.
        EXPECT_EQ(rule.ending_keys, c.ends) << c.text;
        EXPECT_EQ(rule.method, c.method) << c.text;
        EXPECT_EQ(parsed.problems.size(), c.problems) << c.text;
    }
    // A user's prefix rule reaches the built-in classes it begins, and theirs stay laid over it.
    AppRules rules = built_in_app_rules();
    // The merge changes only this local object. kat* sets nothing but a method, so the ending keys
    // from kate's own rule must survive it.
    rules.merge(parse_app_rules("kat* = type").rules);
    EXPECT_EQ(rules.lookup("kate", "kate").method, InsertMethod::kType);
    EXPECT_EQ(rules.lookup("kate", "kate").ending_keys, space_only);
}

TEST(AppRules, BuiltInRulesGiveEditorsTheirPasteKeyAndSpaceOnlyWhereCompletionTakesEnter) {
    const AppRules& rules = built_in_app_rules();
    const EndingKeySet space_only{true, false, false};
    EXPECT_EQ(rules.lookup("emacs", "Emacs").paste_key, PasteKey::kShiftInsert);
    EXPECT_EQ(rules.lookup("gvim", "Gvim").paste_key, PasteKey::kShiftInsert);
    // The first pair is spelled out because it fixes the element type of the list. The braces
    // after it have no type of their own and are converted to that one.
    for (const auto& [instance, window_class] : {std::pair{"kate", "kate"},
                                                 {"kwrite", "kwrite"},
                                                 {"jetbrains-idea-ce", "jetbrains-idea-ce"},
                                                 {"jetbrains-pycharm", "jetbrains-pycharm"},
                                                 {"code", "Code"},
                                                 {"vscodium", "VSCodium"},
                                                 {"geany", "Geany"},
                                                 {"gnome-builder", "Gnome-builder"}}) {
        EXPECT_EQ(rules.lookup(instance, window_class).ending_keys, space_only) << window_class;
    }
    // AbiWord throws away the keys queued behind a Backspace; others get them at once.
    EXPECT_EQ(rules.lookup("abiword", "AbiWord").deadlines().backspace_gap, milliseconds(50));
    EXPECT_EQ(rules.lookup("gedit", "Gedit").deadlines().backspace_gap, milliseconds(0));
    // The same field can be set from a user's line, not only by the built-in table.
    EXPECT_EQ(parse_app_rules("a = backspace-gap 5ms").rules.lookup("", "a").deadlines().backspace_gap,
              milliseconds(5));
    // VS Code keeps its quiet time beside its ending keys; other programs end on every key.
    EXPECT_EQ(rules.lookup("code", "Code").quiet_after_fetch, milliseconds(250));
    EXPECT_FALSE(rules.lookup("mousepad", "Mousepad").ending_keys);
    EXPECT_FALSE(rules.lookup("gedit", "Gedit").paste_key);
}

// Takes one path through three conditions in turn: no file, a file with one bad line, and a folder
// in the file's place. loaded is assigned anew at each step, so the checks see only the latest
// load.
TEST(AppRules, UserFileOverridesDefaultsAndABrokenOrMissingOneKeepsThem) {
    // The process id keeps test runs at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("brevix-rules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ".brevix_rules").string();

    // Nothing has been written yet. Having no rules file is an ordinary case, so user_file is ok
    // and the built-in rules apply.
    LoadedAppRules loaded = load_app_rules(path);
    EXPECT_TRUE(loaded.user_file.ok()) << loaded.user_file.error();
    EXPECT_EQ(loaded.rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);

    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "XTerm = type\nmousepad = paste\nnonsense here\n";
    loaded = load_app_rules(path);
    AppRules rules = loaded.rules;
    const std::string warning = loaded.user_file.error();
    EXPECT_EQ(rules.lookup("xterm", "XTerm").method, InsertMethod::kType);
    // The user's line sets only the method, so the paste key of the built-in rule stays.
    EXPECT_EQ(rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);
    EXPECT_EQ(rules.lookup("mousepad", "Mousepad").method, InsertMethod::kPaste);
    EXPECT_EQ(rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    EXPECT_NE(warning.find("line 3"), std::string::npos) << warning;
    EXPECT_NE(warning.find(path), std::string::npos) << warning;

    // A folder where the file should be cannot be read as rules.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    loaded = load_app_rules(path);
    EXPECT_FALSE(loaded.user_file.ok());
    EXPECT_NE(loaded.user_file.error().find("could not be read"), std::string::npos)
        << loaded.user_file.error();
    EXPECT_EQ(loaded.rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    std::filesystem::remove_all(folder);
}

// The rules file is outside input: a named pipe once blocked the window for ever, and 20,000 bad lines
// froze it in one message box.
TEST(AppRules, AFileThatIsNoPlainSmallFileIsRefusedAtOnceAndBadLinesAreNamedAFew) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("brevix-odd-rules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string pipe = (folder / "pipe").string();
    // Nobody opens the writing end, so an ordinary blocking open for reading would wait here
    // without end and the test would hang instead of failing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    LoadedAppRules loaded = load_app_rules(pipe);
    EXPECT_NE(loaded.user_file.error().find("is not a regular file"), std::string::npos)
        << loaded.user_file.error();
    EXPECT_EQ(loaded.rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);

    const std::string huge = (folder / "huge").string();
    // 300 * 1024 is 307200 bytes of one comment line. It holds nothing that the parser would
    // object to, so only the size can be the reason for the refusal.
    std::ofstream(huge) << std::string(300 * 1024, '#');
    EXPECT_NE(load_app_rules(huge).user_file.error().find("is larger than"), std::string::npos);

    const std::string bad = (folder / "bad").string();
    {
        // The inner block ends the stream's life, so the whole file is on disk before
        // load_app_rules opens it.
        std::ofstream out(bad);
        out << "xterm = type\n";
        for (int i = 0; i < 20000; ++i) out << "bad\n";
    }
    loaded = load_app_rules(bad);
    const std::string warning = loaded.user_file.error();
    EXPECT_NE(warning.find("line 6:"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("line 7:"), std::string::npos) << "only a few lines are named";
    EXPECT_NE(warning.find("... and 19995 more."), std::string::npos) << warning;
    EXPECT_EQ(loaded.rules.lookup("xterm", "XTerm").method, InsertMethod::kType)
        << "the good line still counts";
    std::filesystem::remove_all(folder);
}

TEST(AppRules, AUserLineChangesAProgramsQuietTimeAndKeepsTheRestOfItsRule) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("brevix-quiet-rules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ".brevix_rules").string();
    std::ofstream(path) << "xterm = quiet 400ms\nChromium = quiet 100ms\n";
    const LoadedAppRules loaded = load_app_rules(path);
    EXPECT_TRUE(loaded.user_file.ok()) << loaded.user_file.error();
    const AppRule xterm = loaded.rules.lookup("xterm", "XTerm");
    EXPECT_EQ(xterm.deadlines().quiet_after_fetch, milliseconds(400));
    // The line for xterm names only a quiet time, so the built-in paste key must still be there.
    EXPECT_EQ(xterm.paste_key, PasteKey::kShiftInsert);
    // Over the built-in quarter second.
    EXPECT_EQ(loaded.rules.lookup("chromium", "Chromium").deadlines().quiet_after_fetch, milliseconds(100));
    // Loading must lay the user's rules over a copy: the shared built-in table still says 250
    // after a load that gave 100.
    EXPECT_EQ(built_in_app_rules().lookup("chromium", "Chromium").quiet_after_fetch, milliseconds(250));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brevix::x11
