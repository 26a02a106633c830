// The whole brevix.exe under wine, driven as a user would: xdotool moves the pointer and types on the
// X display that wine draws on, ImageMagick looks at the screen.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "brevix_program.h"
#include "clipboard_snapshot.h"
#include "screen.h"
#include "unix_command.h"
#include "user_actions.h"

namespace brevix::windows_e2e {
namespace {

const std::wstring kBrevix = widen(BREVIX_EXE);

// What the Linux build writes for this map and count, with the Windows line ends.
std::string windows_layout(std::string linux_layout) {
    std::string out;
    for (char ch : linux_layout) {
        if (ch == '\n') out += '\r';
        out += ch;
    }
    return out;
}

std::string data_with_count(int count) {
    return "{\n  \"snippets\": {\n    \"General\": {\n      \"addr\": \"Caf\\u00e9 12, "
           "Stra\\u00dfe\\nSpringfield "
           "\\ud83d\\ude42\"\n    }\n  },\n  \"expansions\": " +
           std::to_string(count) + "\n}";
}
const std::wstring kExpansion = L"Caf\u00e9 12, Stra\u00dfe\r\nSpringfield \U0001F642";

struct Spot {
    int x;
    int y;
    const char* colour;
    const char* what;
};

// Fixed points of the layout and their colours, as the Linux window shows them.
const Spot kFirstLook[] = {
    {5, 100, "#080808", "window background left of the toolbar"},
    {660, 400, "#080808", "window background right of the list"},
    {300, 30, "#0e0e0e", "header"},
    {40, 98, "#ffffff", "switch, off"},
    {100, 400, "#0e0e0e", "sidebar"},
    {100, 175, "#ffffff", "current category button"},
    {400, 480, "#0e0e0e", "list panel"},
    {210, 222, "#141414", "shortcut chip of the first row"},
    {300, 590, "#0e0e0e", "editor form"},
    {450, 655, "#0a0a0a", "expansion text box"},
    {600, 730, "#0e0e0e", "editor form, bottom"},
};
constexpr POINT kSwitch{40, 98};
constexpr const char* kSwitchOff = "#ffffff";
constexpr const char* kSwitchOn = "#1e1e1e";

// Whether the switch comes to be painted in `colour` (off, or on).
bool switch_shows(HWND window, const char* colour) {
    return wait_until([&] { return colour_at(window, kSwitch.x, kSwitch.y) == colour; }, kPatience);
}

// What differs between the clipboard and `before` once it has had five seconds to come back; "" when
// nothing does.
std::string clipboard_change_since(const win32::testing::ClipboardSnapshot& before) {
    std::string change;
    wait_until(
        [&] {
            change = before.difference(win32::testing::ClipboardSnapshot::take());
            return change.empty();
        },
        5s);
    return change;
}

// Turns expansion on as the user does, once the window shows the switch; returns what went wrong, or "".
std::string switch_on(HWND window) {
    if (!switch_shows(window, kSwitchOff)) return "the switch is not shown off";
    if (!click(window, kSwitch.x, kSwitch.y)) return "cannot click the switch";
    if (!switch_shows(window, kSwitchOn)) return "the switch did not turn on";
    return "";
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile_ = environment(L"USERPROFILE");
        ASSERT_FALSE(profile_.empty());
        data_file_ = profile_ + L"\\.brevix_data.json";
        remove_data_files();
    }
    void TearDown() override { remove_data_files(); }

    void remove_data_files() const {
        WIN32_FIND_DATAW found;
        const std::wstring pattern = profile_ + L"\\.brevix_data.json*";
        HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) return;
        do {
            DeleteFileW((profile_ + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }

    // Starts Brevix and waits for its main window.
    HWND start(Program& brevix) const {
        if (!brevix.started()) return nullptr;
        return brevix.wait_for_window(L"Brevix");
    }
    // Starts Brevix and turns expansion on in its window, as the user does.
    void start_switched_on(Program& brevix, HWND& window) const {
        window = start(brevix);
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(switch_on(window), "");
    }
    // Waits for a program that was just started, then gives it the keyboard.
    static void focus_when_ready(TextProgram& program) {
        ASSERT_TRUE(program.ready());
        ASSERT_TRUE(program.focus());
    }

    std::wstring profile_;
    std::wstring data_file_;
};

TEST_F(ProgramTest, FirstShowIsPaintedWithItsFontsAndTheSavedList) {
    ASSERT_TRUE(write_file(data_file_, data_with_count(0)));
    Program brevix(kBrevix);
    const HWND window = start(brevix);
    ASSERT_NE(window, nullptr) << "no window titled Brevix";
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 680);
    EXPECT_EQ(client.bottom - client.top, 740);

    // No resize, no click: the first paint alone must show the layout.
    std::optional<Screenshot> shot;
    const auto all_painted = [&] {
        shot = Screenshot::take();
        if (!shot) return false;
        for (const Spot& spot : kFirstLook) {
            const POINT p = on_screen(window, spot.x, spot.y);
            if (shot->colour(p.x, p.y) != spot.colour) return false;
        }
        return true;
    };
    EXPECT_TRUE(wait_until(all_painted, kPatience));
    ASSERT_TRUE(shot.has_value()) << "no screenshot";
    for (const Spot& spot : kFirstLook) {
        const POINT p = on_screen(window, spot.x, spot.y);
        EXPECT_EQ(shot->colour(p.x, p.y), spot.colour)
            << spot.what << " at (" << spot.x << ", " << spot.y << ")";
    }

    std::wstring dir = kBrevix.substr(0, kBrevix.find_last_of(L"\\/"));
    for (wchar_t& ch : dir) {
        if (ch == L'/') ch = L'\\';
    }
    const std::string output = brevix.output();
    for (const char* font : {"Teko-Light.ttf", "Outfit-ExtraLight.ttf"}) {
        const std::string line = std::string("Font ") + font + ": OK at " + narrow(dir) + "\\" + font;
        EXPECT_NE(output.find(line), std::string::npos) << line << "\nnot in:\n" << output;
    }
}

TEST_F(ProgramTest, ExpandsInNotepadAndSavesTheCountPastAReaderInTheLinuxLayout) {
    ASSERT_TRUE(write_file(data_file_, data_with_count(0)));
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));

    Notepad notepad;
    ASSERT_NO_FATAL_FAILURE(focus_when_ready(notepad));
    ASSERT_TRUE(type_as_user("addr "));
    std::wstring seen;
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == kExpansion + L" "; }, kPatience))
        << narrow(seen);
    const std::string expected = windows_layout(data_with_count(1));
    EXPECT_TRUE(wait_until([&] { return read_file(data_file_) == expected; }, kPatience))
        << read_file(data_file_);

    // A virus scanner or an indexer reads the file just as the count is saved: Windows refuses to
    // replace a file that is open, for as long as it is; the save waits it out, and no box comes.
    {
        std::ifstream reader(data_file_.c_str(), std::ios::binary);
        ASSERT_TRUE(reader.is_open());
        ASSERT_TRUE(type_as_user("addr "));
        EXPECT_TRUE(
            wait_until([&] { return notepad.text() == kExpansion + L" " + kExpansion + L" "; }, kPatience));
        Sleep(400);
    }
    EXPECT_TRUE(
        wait_until([&] { return read_file(data_file_) == windows_layout(data_with_count(2)); }, kPatience))
        << read_file(data_file_);
    EXPECT_EQ(brevix.windows(L"Brevix").size(), 1u) << "a box came up";
}

// The texts in Brevix's windows (a message box's words), for failure messages.
std::string shown_texts(const Program& brevix) {
    std::string out;
    for (HWND window : brevix.windows(L"Brevix")) {
        EnumChildWindows(
            window,
            [](HWND child, LPARAM into) {
                wchar_t text[512] = {};
                GetWindowTextW(child, text, 512);
                *reinterpret_cast<std::string*>(into) += narrow(text) + " | ";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&out));
    }
    return out;
}

// JSON's escapes for a text, as the data file holds it.
std::string json_escaped(const std::wstring& text) {
    std::string out;
    char code[8];
    for (wchar_t ch : text) {
        if (ch >= 0x20 && ch < 0x7F && ch != L'"' && ch != L'\\') {
            out.push_back(static_cast<char>(ch));
        } else {
            std::snprintf(code, sizeof(code), "\\u%04x", static_cast<unsigned>(ch));
            out += code;
        }
    }
    return out;
}

// Where Brevix's text goes: a program with a field (or Brevix's own "Expands to" box), and what the
// field holds for a line break.
struct TargetProgram {
    const char* name;
    std::wstring exe;  // empty: Brevix's own editor
    const wchar_t* field_class;
    const wchar_t* line_end;
    bool saves_text;  // the program writes its text to the file named on its command line
};
const TargetProgram kTargetPrograms[] = {
    {"Notepad", L"C:\\windows\\system32\\notepad.exe", L"Edit", L"\r\n", false},
    {"WordPad", L"C:\\Program Files\\Windows NT\\Accessories\\wordpad.exe", L"RichEdit20W", L"\r\n", false},
    {"QtTextField", widen(BREVIX_QT_FIELD), nullptr, L"\n", true},
    {"BrevixEditor", L"", nullptr, L"\n", false},
};

// What the user's text with its line breaks becomes in the field.
std::wstring with_line_ends(const std::wstring& text, const std::wstring& line_end) {
    std::wstring out;
    for (wchar_t ch : text) {
        if (ch == L'\n') {
            out += line_end;
        } else {
            out += ch;
        }
    }
    return out;
}

void PrintTo(const TargetProgram& target, std::ostream* out) {
    *out << target.name;
}

// A text field of the matrix, read back as the test goes through its cases.
class MatrixField {
public:
    virtual ~MatrixField() = default;
    // Gets the keyboard for the next case: "", or what went wrong.
    virtual std::string begin_case(int number) = 0;
    // Once Brevix has counted `expansions`, the case's text is all in.
    virtual std::string end_case(int number, int expansions) = 0;
    // What the field holds of the case; with `keeps_text`, of all cases so far.
    virtual std::wstring text(int number) const = 0;
    virtual bool keeps_text() const = 0;
    // What the field holds of a case's text.
    virtual std::wstring framed(const std::wstring& text) const { return text; }
};

// Another program's field, typed on from one case to the next.
class ProgramField final : public MatrixField {
public:
    ProgramField(const TargetProgram& target, const std::wstring& text_file)
        : program_(target.exe, target.field_class, target.saves_text ? L"\"" + text_file + L"\"" : L"",
                   target.saves_text ? text_file : L"") {}
    std::string begin_case(int number) override {
        if (!program_.ready()) return "no window with its text field";
        // Clicked once: a click later would move the caret into the text.
        return number > 0 || program_.focus() ? "" : "cannot click into the field";
    }
    std::string end_case(int, int) override { return ""; }
    std::wstring text(int) const override { return program_.text(); }
    bool keeps_text() const override { return true; }

private:
    TextProgram program_;
};

constexpr POINT kExpandsTo{450, 655};

// Brevix's own form: each case goes into an emptied "Expands to" box under a shortcut of its own,
// saved with Ctrl+Enter and read back from the data file.
class BrevixEditorField final : public MatrixField {
public:
    BrevixEditorField(HWND window, std::wstring data_file)
        : window_(window), data_file_(std::move(data_file)) {}
    std::string begin_case(int number) override {
        // Shift+Tab goes from the box to the Shortcut field, Tab back. The form trims what it saves:
        // bars around the case keep its white space.
        if (!click(window_, kExpandsTo.x, kExpandsTo.y) || !press_keys("shift+Tab") ||
            !type_as_user(name(number)) || !press_keys("Tab") || !type_as_user("| ")) {
            return "xdotool failed";
        }
        return "";
    }
    std::string end_case(int, int expansions) override {
        const std::string counted = "\"expansions\": " + std::to_string(expansions);
        if (!wait_until([&] { return read_file(data_file_).find(counted) != std::string::npos; },
                        kPatience)) {
            return "not counted";
        }
        return type_as_user("|") && press_keys("ctrl+Return") ? "" : "xdotool failed";
    }
    std::wstring text(int number) const override {
        const auto data = nlohmann::json::parse(read_file(data_file_), nullptr, false);
        const auto general =
            data.is_discarded() ? nlohmann::json()
                                : data.value("snippets", nlohmann::json()).value("General", nlohmann::json());
        return widen(general.value(name(number), std::string()));
    }
    std::wstring framed(const std::wstring& text) const override { return L"| " + text + L"|"; }
    bool keeps_text() const override { return false; }

private:
    static std::string name(int number) { return "saved" + std::to_string(number); }

    HWND window_;
    std::wstring data_file_;
};

class ProgramMatrix : public ProgramTest, public ::testing::WithParamInterface<TargetProgram> {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        text_file_ = profile_ + L"\\matrix-field.txt";
        DeleteFileW(text_file_.c_str());
    }
    void TearDown() override {
        DeleteFileW(text_file_.c_str());
        ProgramTest::TearDown();
    }
    std::wstring text_file_;
};

// Texts that go through the clipboard or are typed, each typed as the user would into the program,
// which must show them byte for byte while the clipboard the user had (text, a picture, a private
// format) comes back byte for byte after each.
TEST_P(ProgramMatrix, EachTextArrivesExactlyAndTheClipboardComesBack) {
    const TargetProgram& target = GetParam();
    std::wstring thousand;
    const std::wstring mix = L"Ab\u00e9\u20ac \U0001F642\u4e2d\u2014x";
    while (thousand.size() < 1000) thousand += mix;
    thousand.resize(1000);
    struct Case {
        const char* shortcut;
        std::wstring text;
    };
    const Case cases[] = {
        {"pone", L"Meet at 10:30 in room 4B, bring the key."},
        {"ptab", L"Dear Sir,\n\tthank you.\n\nYours"},
        {"plong", thousand},
        {"pacc", L"Caf\u00e9 \u20ac \u2014 na\u00efve\n\u00c0 bient\u00f4t"},
        {"pemo", L"\U0001F642 \u4e2d\u6587 \U0001F600\n\u65e5\u672c\u8a9e"},
    };
    std::string snippets;
    for (const Case& c : cases) {
        if (!snippets.empty()) snippets += ",\n";
        snippets += std::string("      \"") + c.shortcut + "\": \"" + json_escaped(c.text) + "\"";
    }
    ASSERT_TRUE(write_file(data_file_, "{\n  \"snippets\": {\n    \"General\": {\n" + snippets +
                                           "\n    }\n  },\n  \"expansions\": 0\n}"));
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));
    std::unique_ptr<MatrixField> field;
    if (target.exe.empty()) {
        field = std::make_unique<BrevixEditorField>(window, data_file_);
    } else {
        field = std::make_unique<ProgramField>(target, text_file_);
    }

    std::wstring expected;
    int number = 0;
    int expansions = 0;
    const auto arrives = [&](const std::string& typed, const std::wstring& text, int count) {
        ASSERT_TRUE(win32::testing::copy_users_contents(L"the user's own \u20ac text"));
        const auto before = win32::testing::ClipboardSnapshot::take();
        ASSERT_TRUE(before.formats.count(win32::testing::test_format()));
        ASSERT_EQ(field->begin_case(number), "") << target.name;
        ASSERT_TRUE(type_as_user(typed));
        expansions += count;
        ASSERT_EQ(field->end_case(number, expansions), "") << "; Brevix shows: " << shown_texts(brevix);
        if (!field->keeps_text()) expected.clear();
        expected += field->framed(with_line_ends(text, target.line_end));
        std::wstring seen;
        EXPECT_TRUE(wait_until([&] { return (seen = field->text(number)) == expected; }, kPatience))
            << seen.size()
            << " characters: " << narrow(seen.substr(seen.size() > 120 ? seen.size() - 120 : 0))
            << "; Brevix shows: " << shown_texts(brevix);
        ++number;
        EXPECT_EQ(clipboard_change_since(before), "");
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        arrives(std::string(c.shortcut) + " ", c.text + L" ", 1);
    }
    {
        // Two in a row, typed on while the first is pasted: the keys wait and the second expands too.
        SCOPED_TRACE("two in a row");
        arrives("ptab pacc ", cases[1].text + L" " + cases[3].text + L" ", 2);
    }
    const std::string counted = "\"expansions\": " + std::to_string(expansions);
    EXPECT_TRUE(
        wait_until([&] { return read_file(data_file_).find(counted) != std::string::npos; }, kPatience))
        << read_file(data_file_).substr(read_file(data_file_).rfind("expansions"))
        << "; Brevix shows: " << shown_texts(brevix);
}

INSTANTIATE_TEST_SUITE_P(WinePrograms, ProgramMatrix, ::testing::ValuesIn(kTargetPrograms),
                         [](const ::testing::TestParamInfo<TargetProgram>& info) { return info.param.name; });

// Run on a display whose keymap is German (scripts/test-windows gives it one): Z and Y swap places,
// so a reader that took a key's position for its letter would see "yz" for "zy". The shortcuts
// are typed among words with those letters and expand to German text.
class GermanLayout : public ProgramTest {};

TEST_F(GermanLayout, ExpandsInNotepadWithTheKeysWhereAGermanKeyboardHasThem) {
    // Wine takes the layout from the X keymap: the key at the US Y (scan code 0x15) is Z.
    ASSERT_EQ(MapVirtualKeyW(0x15, MAPVK_VSC_TO_VK), static_cast<UINT>('Z'))
        << "the keyboard inside wine is not German";
    const std::wstring greeting = L"Gr\u00fc\u00dfe, J\u00fcrgen \u2013 10 \u20ac";
    const std::wstring umlauts = L"\u00c4rger \u00fcber \u00d6l: \u00e4\u00f6\u00fc\u00df \u00c4\u00d6\u00dc";
    ASSERT_TRUE(write_file(data_file_, "{\n  \"snippets\": {\n    \"General\": {\n      \"zy\": \"" +
                                           json_escaped(greeting) + "\",\n      \"yz\": \"" +
                                           json_escaped(umlauts) +
                                           "\"\n    }\n  },\n  \"expansions\": 0\n}"));
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));

    Notepad notepad;
    ASSERT_NO_FATAL_FAILURE(focus_when_ready(notepad));
    // In one go, as a fast typist types: the keys after each shortcut are held while it is replaced,
    // and the second shortcut among them expands where it stands.
    ASSERT_TRUE(type_as_user("Zoo zy Yeti yz Zebra "));
    const std::wstring expected = L"Zoo " + greeting + L" Yeti " + umlauts + L" Zebra ";
    std::wstring seen;
    ASSERT_TRUE(wait_until([&] { return (seen = notepad.text()) == expected; }, kPatience))
        << narrow(seen) << "; Brevix shows: " << shown_texts(brevix);
    EXPECT_TRUE(wait_until(
        [&] { return read_file(data_file_).find("\"expansions\": 2") != std::string::npos; }, kPatience))
        << read_file(data_file_);
}

// A password manager (known by its file name) gets nothing, neither typed nor pasted, and its
// clipboard stays; the same program under another name is expanded into, which shows that the keys
// typed before it have been read.
TEST_F(ProgramTest, APasswordManagerGetsNothingWhereTheSameProgramUnderAnotherNameExpands) {
    ASSERT_TRUE(write_file(data_file_, data_with_count(0)));
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));

    struct Case {
        const wchar_t* file;
        bool expands;
    };
    const Case cases[] = {{L"KeePass.exe", false}, {L"Editor.exe", true}};
    const std::wstring dir = widen(BREVIX_STAND_IN_DIR) + L"/";
    std::vector<std::unique_ptr<TextProgram>> programs;
    ASSERT_TRUE(win32::testing::copy_users_contents(L"the user's own \u20ac text"));
    const auto before = win32::testing::ClipboardSnapshot::take();
    for (const Case& c : cases) {
        SCOPED_TRACE(narrow(c.file));
        programs.push_back(std::make_unique<TextProgram>(dir + c.file, L"Edit"));
        const TextProgram& program = *programs.back();
        ASSERT_TRUE(program.ready());
        ASSERT_TRUE(program.focus());
        ASSERT_TRUE(type_as_user("addr "));
        if (c.expands) {
            EXPECT_TRUE(wait_until([&] { return program.text() == kExpansion + L" "; }, kPatience))
                << narrow(program.text());
        }
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(narrow(cases[i].file));
        EXPECT_EQ(narrow(programs[i]->text()), narrow(cases[i].expands ? kExpansion + L" " : L"addr "));
    }
    // The user's clipboard comes back a moment after the pasted text has landed.
    EXPECT_EQ(clipboard_change_since(before), "");
    EXPECT_TRUE(
        wait_until([&] { return read_file(data_file_) == windows_layout(data_with_count(1)); }, kPatience))
        << read_file(data_file_);
}

// A text of a megabyte typed into Notepad (its rule forces typing), stopped as the user would: the
// rest stays untyped, nothing goes into the other window the user turns to, and the stopped
// expansion is not counted.
TEST_F(ProgramTest, AStoppedMegabyteLeavesTheRestUntypedAndNothingInAnotherWindow) {
    std::wstring big;
    const std::wstring line = L"The quick brown fox jumps over 13 lazy dogs. ";
    while (big.size() < (1u << 20)) big += line;
    big.resize(1u << 20);
    ASSERT_TRUE(write_file(
        data_file_, "{\"snippets\": {\"General\": {\"big\": \"" + narrow(big) + "\"}}, \"expansions\": 0}"));
    const std::wstring rules = profile_ + L"\\.brevix_rules";
    ASSERT_TRUE(write_file(rules, "notepad.exe = type\n"));
    struct Case {
        const char* name;
        std::function<bool(const TextProgram& other)> stop;
    };
    const Case cases[] = {
        {"Escape", [](const TextProgram&) { return press_keys("Escape"); }},
        {"a click into another window", [](const TextProgram& other) { return other.focus(); }},
    };
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));
    TextProgram other(widen(BREVIX_STAND_IN_DIR) + L"/Editor.exe", L"Edit");
    ASSERT_TRUE(other.ready());
    SetWindowPos(other.window(), HWND_TOP, 760, 420, 480, 300, SWP_SHOWWINDOW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notepad notepad;
        ASSERT_NO_FATAL_FAILURE(focus_when_ready(notepad));
        ASSERT_TRUE(type_as_user("big "));
        ASSERT_TRUE(wait_until([&] { return notepad.text().size() > 300; }, kPatience)) << "no typing";
        ASSERT_TRUE(c.stop(other));
        // Whatever was on its way when it stopped lands; then nothing more comes.
        std::wstring seen;
        const bool settled = wait_until(
            [&] {
                const std::size_t before = notepad.text().size();
                Sleep(1000);
                seen = notepad.text();
                return seen.size() == before;
            },
            kPatience);
        EXPECT_TRUE(settled) << "still typing at " << seen.size() << " characters";
        EXPECT_LT(seen.size(), 20000u);
        EXPECT_EQ(narrow(seen), narrow(big.substr(0, seen.size())));
        ASSERT_TRUE(other.focus());
        Sleep(1000);
        EXPECT_EQ(narrow(other.text()), "");
        EXPECT_EQ(notepad.text().size(), seen.size());
    }
    EXPECT_NE(read_file(data_file_).find("\"expansions\": 0"), std::string::npos) << "counted";
    DeleteFileW(rules.c_str());
}

// A Brevix message box: a second window of the program with its title.
bool message_box_shown(const Program& brevix) {
    return wait_until([&] { return brevix.windows(L"Brevix").size() == 2; }, kPatience);
}

// The user reads the box and presses Enter.
bool dismiss_message_box(const Program& brevix) {
    return press_keys("Return") &&
           wait_until([&] { return brevix.windows(L"Brevix").size() == 1; }, kPatience);
}

// The Windows file dialog: the name typed into its file name field, then Enter.
bool choose_in_file_dialog(const Program& brevix, const std::wstring& title, const std::wstring& path) {
    const HWND dialog = brevix.wait_for_window(title);
    if (dialog == nullptr) return false;
    // A backslash in the name is typed as it is; the field starts with the suggested name selected.
    return press_keys("ctrl+a") && type_as_user(narrow(path)) && press_keys("Return") &&
           wait_until([&] { return brevix.windows(title).empty(); }, kPatience);
}

constexpr POINT kImport{418, 98};
constexpr POINT kExport{510, 98};

TEST_F(ProgramTest, ExportAndImportThroughTheWindowsFileDialogsInTheLinuxLayout) {
    ASSERT_TRUE(write_file(data_file_, data_with_count(3)));
    const std::wstring backup = profile_ + L"\\.brevix_data.json-e2e-export.json";
    const std::wstring incoming = profile_ + L"\\.brevix_data.json-e2e-import.json";
    Program brevix(kBrevix);
    const HWND window = start(brevix);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(switch_shows(window, kSwitchOff));

    ASSERT_TRUE(click(window, kExport.x, kExport.y));
    ASSERT_TRUE(choose_in_file_dialog(brevix, L"Export Shortcuts", backup)) << "no Export dialog";
    ASSERT_TRUE(message_box_shown(brevix));
    EXPECT_EQ(read_file(backup),
              windows_layout("{\n  \"General\": {\n    \"addr\": \"Caf\\u00e9 12, Stra\\u00dfe\\nSpringfield "
                             "\\ud83d\\ude42\"\n  }\n}"));
    ASSERT_TRUE(dismiss_message_box(brevix));

    // A backup as the Linux build writes it, line feeds only.
    ASSERT_TRUE(write_file(incoming, "{\n  \"Work\": {\n    \"sig\": \"Best regards,\\nAlex\"\n  }\n}"));
    ASSERT_TRUE(click(window, kImport.x, kImport.y));
    ASSERT_TRUE(choose_in_file_dialog(brevix, L"Import Shortcuts", incoming)) << "no Import dialog";
    ASSERT_TRUE(message_box_shown(brevix));
    EXPECT_EQ(read_file(data_file_),
              windows_layout("{\n  \"snippets\": {\n    \"General\": {\n      \"addr\": \"Caf\\u00e9 12, "
                             "Stra\\u00dfe\\nSpringfield \\ud83d\\ude42\"\n    },\n    \"Work\": {\n      "
                             "\"sig\": \"Best regards,\\nAlex\"\n    }\n  },\n  \"expansions\": 3\n}"));
    EXPECT_TRUE(dismiss_message_box(brevix));
}

TEST_F(ProgramTest, UnreadableDataFileIsKeptBesideItAndTheUserIsTold) {
    const std::string broken = "{\"snippets\": {\"General\": ";
    ASSERT_TRUE(write_file(data_file_, broken));
    Program brevix(kBrevix);
    ASSERT_NE(start(brevix), nullptr);
    EXPECT_TRUE(message_box_shown(brevix)) << "no warning";

    std::vector<std::wstring> copies;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((data_file_ + L".unreadable-*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do copies.push_back(profile_ + L"\\" + found.cFileName);
        while (FindNextFileW(search, &found));
        FindClose(search);
    }
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read_file(copies.front()), broken);
    EXPECT_EQ(read_file(data_file_), broken);
    EXPECT_TRUE(dismiss_message_box(brevix));
}

// Wine's own notification area, a small window of explorer.exe when no X tray is running; it
// shows only while an icon is in it.
HWND wine_tray() {
    HWND tray = nullptr;
    wait_until(
        [&] {
            tray = FindWindowW(nullptr, L"Wine System Tray");
            return tray != nullptr && IsWindowVisible(tray);
        },
        5s);
    return tray;
}

// Right-clicks Brevix's icon, the first in wine's tray, and picks an entry of the menu it opens;
// returns what went wrong, or "". The menu is found on the screen: wine does not list another
// program's open menu among the windows this one can see.
std::string choose_in_tray_menu(int entry, int entries) {
    const HWND tray = wine_tray();
    if (tray == nullptr) return "no tray";
    // The icon sits at the left of the tray's one row, below its title bar.
    RECT area{};
    GetWindowRect(tray, &area);
    const int strip = GetSystemMetrics(SM_CYSMICON) + 8;
    const POINT icon{area.left + strip / 2, area.bottom - strip / 2};
    // The menu opens with its top left corner at the pointer, over whatever is below the tray.
    const POINT probe{icon.x + 60, icon.y + 4};
    const auto before = Screenshot::take();
    if (!before) return "no screenshot";
    const std::string under = before->colour(probe.x, probe.y + 40);
    std::optional<Screenshot> shot;
    const auto menu_open = [&] {
        shot = Screenshot::take();
        return shot && shot->colour(probe.x, probe.y) != before->colour(probe.x, probe.y);
    };
    // A click that only brings wine's tray window to the front opens nothing: the user clicks again.
    bool open = false;
    for (int attempt = 0; attempt < 3 && !open; ++attempt) {
        if (!right_click_at(icon)) return "xdotool failed";
        open = wait_until(menu_open, 2s);
    }
    if (!open)
        return "no menu after a right click at (" + std::to_string(icon.x) + ", " + std::to_string(icon.y) +
               ")";
    int bottom = probe.y;
    while (bottom < shot->height() && shot->colour(probe.x, bottom) != under) ++bottom;
    const int row = (bottom - icon.y) / entries;
    if (row <= 0) return "a menu of no height";
    return click_at({probe.x, icon.y + row * entry + row / 2}) ? "" : "xdotool failed";
}

TEST_F(ProgramTest, TrayKeepsExpandingWhileHiddenShowsTheWindowAgainAndQuits) {
    ASSERT_TRUE(write_file(data_file_, data_with_count(0)));
    Program brevix(kBrevix);
    HWND window = nullptr;
    ASSERT_NO_FATAL_FAILURE(start_switched_on(brevix, window));

    ASSERT_NE(wine_tray(), nullptr) << "no tray icon";
    // The title bar's close button sends this.
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    ASSERT_TRUE(wait_until([&] { return brevix.windows(L"Brevix").empty(); }, kPatience))
        << "the window stayed";
    EXPECT_TRUE(brevix.running());
    Notepad notepad;
    ASSERT_NO_FATAL_FAILURE(focus_when_ready(notepad));
    ASSERT_TRUE(type_as_user("addr "));
    EXPECT_TRUE(wait_until([&] { return notepad.text() == kExpansion + L" "; }, kPatience))
        << narrow(notepad.text());

    ASSERT_EQ(choose_in_tray_menu(0, 2), "");
    EXPECT_TRUE(wait_until([&] { return brevix.windows(L"Brevix").size() == 1; }, kPatience))
        << "Show Brevix did not show it";
    EXPECT_TRUE(switch_shows(window, kSwitchOn)) << "the switch is not on any more";
    ASSERT_EQ(choose_in_tray_menu(1, 2), "");
    EXPECT_TRUE(brevix.wait_for_exit(20000)) << "Quit did not end the program";
}

std::wstring version_string(const std::vector<char>& info, const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&value), &length) ||
        value == nullptr) {
        return {};
    }
    return std::wstring(value, length > 0 ? length - 1 : 0);
}

// What Explorer shows of the file, and the manifest Windows reads before the program starts.
TEST(ProgramFile, CarriesItsVersionResourceAndManifest) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(kBrevix.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(kBrevix.c_str(), 0, size, info.data()));
    EXPECT_EQ(version_string(info, L"ProductName"), L"Brevix");
    EXPECT_EQ(version_string(info, L"ProductVersion"), widen(BREVIX_VERSION));
    EXPECT_EQ(version_string(info, L"OriginalFilename"), L"brevix.exe");
    EXPECT_NE(version_string(info, L"LegalCopyright").find(L"Copyright"), std::wstring::npos);

    const HMODULE exe = LoadLibraryExW(kBrevix.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(exe, nullptr);
    const HRSRC found = FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* text = static_cast<const char*>(LockResource(LoadResource(exe, found)));
    const std::string manifest(text, SizeofResource(exe, found));
    for (const char* part : {"level=\"asInvoker\"", "PerMonitorV2", "<activeCodePage", ">UTF-8<",
                             "Microsoft.Windows.Common-Controls"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }
    FreeLibrary(exe);
}

}  // namespace
}  // namespace brevix::windows_e2e
