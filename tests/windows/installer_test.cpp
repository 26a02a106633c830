// The NSIS installer under wine: a silent per-user install, the installed program, a silent uninstall.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <tlhelp32.h>

#include <string>

#include "brevix_program.h"
#include "user_actions.h"

namespace brevix::windows_e2e {
namespace {

const std::wstring kInstaller = widen(BREVIX_INSTALLER);
constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brevix";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* const kProgramFiles[] = {
    L"brevix.exe",     L"Teko-Light.ttf", L"Teko-OFL.txt", L"Outfit-ExtraLight.ttf",
    L"Outfit-OFL.txt", L"README.txt",     L"uninstall.exe"};

std::wstring registry_text(const wchar_t* key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return {};
    }
    return value;
}

bool key_exists(const wchar_t* key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}

// Runs a program to its end; its exit code, -2 when it did not start, -3 when it did not end.
int run(const std::wstring& exe, const std::wstring& arguments) {
    Program program(exe, arguments);
    if (!program.started()) return -2;
    if (!program.wait_for_exit(120000)) return -3;
    return program.exit_code();
}

// The copy of itself that an NSIS uninstaller runs from the temporary folder.
bool uninstaller_copy_running() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more && !found;
         more = Process32NextW(snapshot, &entry)) {
        const std::wstring name = entry.szExeFile;
        found = name.rfind(L"Un_", 0) == 0 || name.rfind(L"Au_", 0) == 0;
    }
    CloseHandle(snapshot);
    return found;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(exists(kInstaller)) << "no installer: scripts/package-windows makes it";
        dir_ = environment(L"LOCALAPPDATA") + L"\\Programs\\Brevix";
        shortcut_ = environment(L"APPDATA") + L"\\Microsoft\\Windows\\Start Menu\\Programs\\Brevix.lnk";
        data_file_ = environment(L"USERPROFILE") + L"\\.brevix_data.json";
        forget_install();
    }
    void TearDown() override {
        forget_install();
        DeleteFileW(data_file_.c_str());
    }

    // A run that failed half-way must not decide the next one.
    void forget_install() const {
        for (const wchar_t* file : kProgramFiles) DeleteFileW((dir_ + L"\\" + file).c_str());
        RemoveDirectoryW(dir_.c_str());
        DeleteFileW(shortcut_.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, kUninstallKey);
        HKEY run = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &run) == ERROR_SUCCESS) {
            RegDeleteValueW(run, L"Brevix");
            RegCloseKey(run);
        }
    }

    void expect_nothing_left() const {
        for (const wchar_t* file : kProgramFiles) EXPECT_FALSE(exists(dir_ + L"\\" + file)) << narrow(file);
        EXPECT_FALSE(exists(dir_));
        EXPECT_FALSE(exists(shortcut_));
        EXPECT_FALSE(key_exists(kUninstallKey));
        EXPECT_EQ(registry_text(kRunKey, L"Brevix"), L"");
    }

    // The uninstaller copies itself away and returns at once; the folder going is its end.
    void uninstall() const {
        const std::wstring command = registry_text(kUninstallKey, L"QuietUninstallString");
        ASSERT_EQ(command, L"\"" + dir_ + L"\\uninstall.exe\" /S");
        ASSERT_EQ(run(dir_ + L"\\uninstall.exe", L"/S"), 0);
        EXPECT_TRUE(wait_until([&] { return !exists(dir_); }, 60s)) << "the program folder stayed";
        // It finishes after the folder has gone; the next installer must not meet it.
        EXPECT_TRUE(wait_until([] { return !uninstaller_copy_running(); }, 60s))
            << "the uninstaller did not end";
    }

    std::wstring dir_;
    std::wstring shortcut_;
    std::wstring data_file_;
};

TEST_F(InstallerTest, SilentInstallRunsAndSilentUninstallKeepsOnlyTheUsersData) {
    ASSERT_EQ(run(kInstaller, L"/S"), 0);
    for (const wchar_t* file : kProgramFiles) EXPECT_TRUE(exists(dir_ + L"\\" + file)) << narrow(file);
    EXPECT_TRUE(exists(shortcut_));
    EXPECT_EQ(registry_text(kUninstallKey, L"DisplayName"), L"Brevix");
    EXPECT_EQ(registry_text(kUninstallKey, L"InstallLocation"), dir_);
    EXPECT_EQ(registry_text(kRunKey, L"Brevix"), L"") << "starting at sign-in is opt-in";

    const std::string data =
        "{\n  \"snippets\": {\n    \"General\": {\n      \"addr\": \"Main St 1\"\n    }\n  },\n"
        "  \"expansions\": 0\n}";
    ASSERT_TRUE(write_file(data_file_, data));
    {
        Program brevix(dir_ + L"\\brevix.exe");
        const HWND window = brevix.wait_for_window(L"Brevix");
        ASSERT_NE(window, nullptr) << "the installed program shows no window";
        for (const char* font : {"Teko-Light.ttf", "Outfit-ExtraLight.ttf"}) {
            const std::string line = std::string("Font ") + font + ": OK at " + narrow(dir_) + "\\" + font;
            EXPECT_TRUE(
                wait_until([&] { return brevix.output().find(line) != std::string::npos; }, kPatience))
                << line << "\nnot in:\n"
                << brevix.output();
        }
        ASSERT_TRUE(click(window, 40, 98));
        ASSERT_TRUE(wait_until([&] { return colour_at(window, 40, 98) == "#1e1e1e"; }, kPatience))
            << "not switched on";
        Notepad notepad;
        ASSERT_TRUE(notepad.ready());
        ASSERT_TRUE(notepad.focus());
        ASSERT_TRUE(type_as_user("addr "));
        EXPECT_TRUE(wait_until([&] { return notepad.text() == L"Main St 1 "; }, kPatience))
            << narrow(notepad.text());
    }

    uninstall();
    expect_nothing_left();
    EXPECT_TRUE(exists(data_file_)) << "the uninstaller removed the user's shortcuts";
}

// What Windows runs at sign-in starts Brevix in the tray with expansion on, as on Linux.
TEST_F(InstallerTest, StartAtSignInStartsHiddenAndExpandingAndGoesWithTheProgram) {
    ASSERT_EQ(run(kInstaller, L"/S /AUTOSTART"), 0);
    const std::wstring exe = L"\"" + dir_ + L"\\brevix.exe\"";
    const std::wstring command = registry_text(kRunKey, L"Brevix");
    ASSERT_EQ(command, exe + L" --hidden --enable");
    ASSERT_TRUE(
        write_file(data_file_,
                   "{\n  \"snippets\": {\n    \"General\": {\n      \"addr\": \"Main St 1\"\n    }\n  "
                   "},\n  \"expansions\": 0\n}"));
    {
        Program brevix(dir_ + L"\\brevix.exe", command.substr(exe.size() + 1));
        ASSERT_TRUE(brevix.started());
        Notepad notepad;
        ASSERT_TRUE(notepad.ready());
        ASSERT_TRUE(notepad.focus());
        // Typed until it expands: the program may still be starting.
        EXPECT_TRUE(wait_until(
            [&] {
                type_as_user("addr ");
                return wait_until([&] { return notepad.text().find(L"Main St 1 ") != std::wstring::npos; },
                                  1500ms);
            },
            kPatience))
            << narrow(notepad.text());
        EXPECT_TRUE(brevix.windows(L"Brevix").empty()) << "the window opened at sign-in";
    }
    uninstall();
    expect_nothing_left();
}

// A running brevix.exe cannot be deleted: the uninstaller asks Brevix to quit, waits for it and then
// removes everything, reported as done.
TEST_F(InstallerTest, UninstallingWhileBrevixRunsEndsItAndRemovesEverything) {
    ASSERT_EQ(run(kInstaller, L"/S"), 0);
    Program brevix(dir_ + L"\\brevix.exe", L"--hidden --enable");
    ASSERT_TRUE(brevix.started());
    // The fonts are loaded once it holds its lock and listens.
    ASSERT_TRUE(wait_until([&] { return brevix.output().find("Font ") != std::string::npos; }, kPatience));
    // In place (_?=), so that its own exit code comes back; it cannot remove itself then.
    EXPECT_EQ(run(dir_ + L"\\uninstall.exe", L"/S _?=" + dir_), 0);
    EXPECT_TRUE(brevix.wait_for_exit(0)) << "Brevix still runs";
    EXPECT_EQ(brevix.exit_code(), 0) << "Brevix was killed, not asked";
    for (const wchar_t* file : kProgramFiles) {
        if (std::wstring(file) != L"uninstall.exe") {
            EXPECT_FALSE(exists(dir_ + L"\\" + file)) << narrow(file);
        }
    }
    EXPECT_FALSE(exists(shortcut_));
    EXPECT_FALSE(key_exists(kUninstallKey));
}

// A Brevix that the request does not reach (it keeps another data file) still runs afterwards: the
// uninstaller removes nothing and fails, so the way to remove it stays; once it has quit, all goes.
TEST_F(InstallerTest, UninstallingWhileABrevixThatDoesNotQuitRunsRemovesNothingAndFails) {
    ASSERT_EQ(run(kInstaller, L"/S"), 0);
    const std::wstring other_data = environment(L"USERPROFILE") + L"\\.brevix_data.json-elsewhere.json";
    {
        Program brevix(dir_ + L"\\brevix.exe", L"--hidden --data \"" + other_data + L"\"");
        ASSERT_TRUE(brevix.started());
        ASSERT_TRUE(
            wait_until([&] { return brevix.output().find("Font ") != std::string::npos; }, kPatience));
        EXPECT_NE(run(dir_ + L"\\uninstall.exe", L"/S _?=" + dir_), 0);
        for (const wchar_t* file : kProgramFiles) EXPECT_TRUE(exists(dir_ + L"\\" + file)) << narrow(file);
        EXPECT_TRUE(exists(shortcut_));
        EXPECT_TRUE(key_exists(kUninstallKey)) << "Settings > Apps lost the way to remove the rest";
        EXPECT_TRUE(brevix.running());
    }
    DeleteFileW(other_data.c_str());
    uninstall();
    expect_nothing_left();
}

}  // namespace
}  // namespace brevix::windows_e2e
