/*
 * Checks how a program's file name is turned into an insert method, a paste key and a set of
 * ending keys. The rules come from the x11 rule table, either as built in or with a user's parsed
 * lines merged over it, and insert_choice_for looks the name up without regard to case.
 */
#include "program_rules.h"

#include <gtest/gtest.h>

namespace brevix::win32 {
namespace {

TEST(ProgramRules, TheBuiltInRulesNameWindowsProgramsByTheirFileNameInAnyCase) {
    struct Case {
        std::wstring program;
        InsertMethod method;
        PasteKey key;
    };
    const Case cases[] = {
        {L"KeePass.exe", InsertMethod::kNever, PasteKey::kCtrlV},
        {L"KeePassXC.exe", InsertMethod::kNever, PasteKey::kCtrlV},
        {L"Bitwarden.exe", InsertMethod::kNever, PasteKey::kCtrlV},
        {L"1Password.exe", InsertMethod::kNever, PasteKey::kCtrlV},
        {L"mintty.exe", InsertMethod::kAuto, PasteKey::kShiftInsert},
        {L"PUTTY.EXE", InsertMethod::kAuto, PasteKey::kShiftInsert},
        {L"WindowsTerminal.exe", InsertMethod::kAuto, PasteKey::kCtrlV},
        {L"notepad.exe", InsertMethod::kAuto, PasteKey::kCtrlV},
    };
    for (const auto& c : cases) {
        const InsertChoice choice = insert_choice_for(x11::built_in_app_rules(), c.program);
        EXPECT_EQ(choice.method, c.method);
        EXPECT_EQ(choice.paste_key, c.key);
    }
}

TEST(ProgramRules, AUsersLineForAProgramOverridesTheBuiltInOne) {
    x11::AppRules rules = x11::built_in_app_rules();
    // Merging replaces only what a user's line sets: mintty.exe goes from Shift+Insert to
    // Ctrl+Shift+V but keeps its ending keys, and KeePass, which has no line here, stays at
    // kNever.
    rules.merge(
        x11::parse_app_rules("notepad.exe = type\nmintty.exe = ctrl+shift+v\nmyide.exe = ends space\n")
            .rules);
    EXPECT_EQ(insert_choice_for(rules, L"Notepad.exe").method, InsertMethod::kType);
    EXPECT_EQ(insert_choice_for(rules, L"mintty.exe").paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(insert_choice_for(rules, L"MyIDE.exe").ending_keys, (EndingKeySet{true, false, false, false}));
    EXPECT_EQ(insert_choice_for(rules, L"mintty.exe").ending_keys, EndingKeySet::any());
    EXPECT_EQ(insert_choice_for(rules, L"keepass.exe").method, InsertMethod::kNever);
}

}  // namespace
}  // namespace brevix::win32
