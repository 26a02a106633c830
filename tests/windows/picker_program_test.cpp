// The picker, fill-in forms, the caret variable, undo, a switched-off category and a taken chord in the
// whole brevix.exe under wine, typed to in Notepad as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>

#include "brevix_program.h"
#include "user_actions.h"

namespace brevix::windows_e2e {
namespace {

const std::wstring kBrevix = widen(BREVIX_EXE);

// A system-wide chord registered for as long as this lives.
class HeldChord {
public:
    HeldChord(UINT modifiers, UINT key) : held_(RegisterHotKey(nullptr, kId, modifiers, key)) {}
    ~HeldChord() {
        if (held_) UnregisterHotKey(nullptr, kId);
    }
    HeldChord(const HeldChord&) = delete;
    HeldChord& operator=(const HeldChord&) = delete;
    bool held() const { return held_; }

private:
    static constexpr int kId = 1;
    bool held_;
};

class PickerProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile_ = environment(L"USERPROFILE");
        ASSERT_FALSE(profile_.empty());
        data_file_ = profile_ + L"\\.brevix_data.json";
        settings_file_ = profile_ + L"\\.brevix_settings";
        DeleteFileW(settings_file_.c_str());
        ASSERT_TRUE(write_file(data_file_,
                               "{\"snippets\": {\"General\": {"
                               "\"sig\": \"Best regards, Ann\", "
                               "\"ord\": \"Dear (input:Name), order (input:No). Thanks, (input:Name)\", "
                               "\"cur\": \"(<(cursor)>)\"}, "
                               "\"Personal\": {\"home\": \"12 Elm Road\"}}, \"expansions\": 0}"));
    }
    void TearDown() override {
        // Both end before their files go, as a test's own would.
        notepad_.reset();
        brevix_.reset();
        DeleteFileW(data_file_.c_str());
        DeleteFileW(settings_file_.c_str());
    }

    // Notepad has the keyboard, and Brevix expands: a shortcut typed there has expanded. Notepad is
    // emptied with Delete, which starts a new word (Backspace past what Brevix saw would not).
    bool expanding(Notepad& notepad) const {
        if (!notepad.ready() || !notepad.focus()) return false;
        return wait_until(
            [&] {
                if (!type_as_user("sig ")) return false;
                const bool expanded = wait_until(
                    [&] { return notepad.text().find(L"Best regards") != std::wstring::npos; }, 5s);
                return press_keys("ctrl+a Delete") && expanded && wait_until([&] { return counted(1); }, 5s);
            },
            kPatience);
    }

    // brevix.exe started with expansion on, and Notepad with the keyboard, a shortcut expanded there.
    bool start_expanding() {
        brevix_ = std::make_unique<Program>(kBrevix, L"--enable");
        if (brevix_->wait_for_window(L"Brevix") == nullptr) return false;
        notepad_ = std::make_unique<Notepad>();
        return expanding(*notepad_);
    }

    // The count saved, which Brevix writes once a text is all in (the clipboard given back too): what
    // the user types next is not typed while Brevix still puts text in.
    bool counted(int expansions) const {
        return read_file(data_file_).find("\"expansions\": " + std::to_string(expansions)) !=
               std::string::npos;
    }

    std::wstring profile_;
    std::wstring data_file_;
    std::wstring settings_file_;
    std::unique_ptr<Program> brevix_;
    std::unique_ptr<Notepad> notepad_;
};

// Expansion off: the chord opens the picker over Notepad, a word of the text finds it, Enter puts it
// where the caret was; Escape closes it and Notepad has the keyboard again.
TEST_F(PickerProgramTest, TheChordFindsAForgottenTextAndPutsItIntoNotepad) {
    Program brevix(kBrevix);
    ASSERT_NE(brevix.wait_for_window(L"Brevix"), nullptr);
    Notepad notepad;
    ASSERT_TRUE(notepad.ready());
    ASSERT_TRUE(notepad.focus());
    ASSERT_TRUE(type_as_user("Hi "));
    ASSERT_TRUE(press_keys("ctrl+alt+space"));
    ASSERT_NE(brevix.wait_for_window(L"Brevix Picker"), nullptr);
    ASSERT_TRUE(type_as_user("regrds"));
    ASSERT_TRUE(press_keys("Return"));
    std::wstring seen;
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"Hi Best regards, Ann"; }, kPatience))
        << narrow(seen);

    ASSERT_TRUE(notepad.keyboard_back());
    ASSERT_TRUE(press_keys("ctrl+alt+space"));
    ASSERT_NE(brevix.wait_for_window(L"Brevix Picker"), nullptr);
    ASSERT_TRUE(press_keys("Escape"));
    ASSERT_TRUE(wait_until([&] { return brevix.windows(L"Brevix Picker").empty(); }, kPatience));
    ASSERT_TRUE(notepad.keyboard_back());
    ASSERT_TRUE(type_as_user("!"));
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"Hi Best regards, Ann!"; }, kPatience))
        << narrow(seen);
    EXPECT_NE(read_file(data_file_).find("\"expansions\": 1"), std::string::npos) << read_file(data_file_);
}

// A text with a field used twice asks once per field, and the filled text replaces the shortcut; the
// shortcut asks again next time, and Escape leaves it as typed.
TEST_F(PickerProgramTest, AFormWithARepeatedFieldInNotepad) {
    ASSERT_TRUE(start_expanding());
    Program& brevix = *brevix_;
    Notepad& notepad = *notepad_;
    std::wstring seen;

    ASSERT_TRUE(type_as_user("ord "));
    ASSERT_NE(brevix.wait_for_window(L"Brevix: ord"), nullptr);
    ASSERT_TRUE(type_as_user("Ann"));
    ASSERT_TRUE(press_keys("Tab"));
    ASSERT_TRUE(type_as_user("42"));
    ASSERT_TRUE(press_keys("Return"));
    EXPECT_TRUE(
        wait_until([&] { return (seen = notepad.text()) == L"Dear Ann, order 42. Thanks, Ann "; }, kPatience))
        << narrow(seen);
    ASSERT_TRUE(wait_until([&] { return counted(2); }, kPatience)) << read_file(data_file_);

    // The same shortcut asks again; Escape leaves it as typed.
    ASSERT_TRUE(notepad.keyboard_back());
    ASSERT_TRUE(press_keys("ctrl+a Delete"));
    ASSERT_TRUE(type_as_user("ord "));
    ASSERT_NE(brevix.wait_for_window(L"Brevix: ord"), nullptr) << narrow(notepad.text());
    ASSERT_TRUE(press_keys("Escape"));
    ASSERT_TRUE(wait_until([&] { return brevix.windows(L"Brevix: ord").empty(); }, kPatience));
    ASSERT_TRUE(notepad.keyboard_back());
    ASSERT_TRUE(type_as_user("x"));
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"ord x"; }, kPatience)) << narrow(seen);
    EXPECT_TRUE(counted(2)) << read_file(data_file_);
}

// The caret variable leaves the caret inside the text, and Backspace right after an expansion takes
// it back.
TEST_F(PickerProgramTest, TheCaretAndUndoInNotepad) {
    ASSERT_TRUE(start_expanding());
    Notepad& notepad = *notepad_;
    std::wstring seen;

    ASSERT_TRUE(type_as_user("cur "));
    ASSERT_TRUE(wait_until([&] { return notepad.text() == L"(<>) "; }, kPatience)) << narrow(notepad.text());
    ASSERT_TRUE(wait_until([&] { return counted(2); }, kPatience)) << read_file(data_file_);
    ASSERT_TRUE(type_as_user("in"));
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"(<in>) "; }, kPatience)) << narrow(seen);

    ASSERT_TRUE(press_keys("ctrl+a Delete"));
    ASSERT_TRUE(type_as_user("sig "));
    ASSERT_TRUE(wait_until([&] { return notepad.text() == L"Best regards, Ann "; }, kPatience));
    ASSERT_TRUE(wait_until([&] { return counted(3); }, kPatience)) << read_file(data_file_);
    ASSERT_TRUE(press_keys("BackSpace"));
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"sig"; }, kPatience)) << narrow(seen);
}

// A category switched off in the settings keeps its shortcuts from expanding, and a chord another
// program holds is told in a box while expansion goes on.
TEST_F(PickerProgramTest, ASwitchedOffCategoryAndATakenChordInNotepad) {
    ASSERT_TRUE(write_file(settings_file_, "switched off = \"Personal\"\n"));
    // Held by this process first, as another program would hold it.
    const HeldChord chord(MOD_CONTROL | MOD_ALT, VK_SPACE);
    ASSERT_TRUE(chord.held());
    ASSERT_TRUE(start_expanding());
    EXPECT_TRUE(wait_until([&] { return brevix_->windows(L"Brevix").size() == 2; }, kPatience))
        << "no box about the taken chord";
    Notepad& notepad = *notepad_;
    ASSERT_TRUE(type_as_user("home sig "));
    std::wstring seen;
    EXPECT_TRUE(wait_until([&] { return (seen = notepad.text()) == L"home Best regards, Ann "; }, kPatience))
        << narrow(seen);
    EXPECT_TRUE(wait_until([&] { return counted(2); }, kPatience)) << read_file(data_file_);
}

}  // namespace
}  // namespace brevix::windows_e2e
