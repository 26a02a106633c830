#include "abbreviation/x11/app_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brevix::x11 {
namespace {

TEST(AppRules, ParsesMethodsAndPasteKeysAndNamesTheLinesItCannotRead) {
    struct Case {
        const char* text;
        const char* window_class;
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

TEST(AppRules, ClassWinsOverInstanceAndUnknownProgramsGetNoRule) {
    const AppRules rules = parse_app_rules("term = ctrl+shift+v\nTerm = paste\nxterm = shift+insert").rules;
    const AppRule both = rules.lookup("xterm", "Term");
    EXPECT_EQ(both.paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(both.method, InsertMethod::kPaste);
    const AppRule unknown = rules.lookup("gedit", "Gedit");
    EXPECT_FALSE(unknown.method);
    EXPECT_FALSE(unknown.paste_key);
}

TEST(AppRules, BuiltInRulesCoverTerminalsOfficeAndPasswordManagers) {
    const AppRules& rules = built_in_app_rules();
    EXPECT_EQ(rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);
    EXPECT_EQ(rules.lookup("lxterminal", "Lxterminal").paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(rules.lookup("gnome-terminal-server", "Gnome-terminal").paste_key, PasteKey::kCtrlShiftV);
    EXPECT_EQ(rules.lookup("libreoffice", "libreoffice-writer").method, InsertMethod::kPaste);
    EXPECT_EQ(rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    EXPECT_FALSE(rules.lookup("mousepad", "Mousepad").method);
}

TEST(AppRules, UserFileOverridesDefaultsAndABrokenOrMissingOneKeepsThem) {
    const auto folder = std::filesystem::temp_directory_path() / ("brevix-rules-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / ".brevix_rules").string();
    std::string warning = "stale";

    AppRules rules = load_app_rules(path, warning);
    EXPECT_EQ(warning, "");
    EXPECT_EQ(rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);

    std::ofstream(path) << "XTerm = type\nmousepad = paste\nnonsense here\n";
    rules = load_app_rules(path, warning);
    EXPECT_EQ(rules.lookup("xterm", "XTerm").method, InsertMethod::kType);
    EXPECT_EQ(rules.lookup("xterm", "XTerm").paste_key, PasteKey::kShiftInsert);
    EXPECT_EQ(rules.lookup("mousepad", "Mousepad").method, InsertMethod::kPaste);
    EXPECT_EQ(rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    EXPECT_NE(warning.find("line 3"), std::string::npos) << warning;
    EXPECT_NE(warning.find(path), std::string::npos) << warning;

    // A folder where the file should be cannot be read as rules.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    rules = load_app_rules(path, warning);
    EXPECT_NE(warning, "");
    EXPECT_EQ(rules.lookup("keepassxc", "KeePassXC").method, InsertMethod::kNever);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace brevix::x11
