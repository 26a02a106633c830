#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sstream>

#include "store/data_file.h"
#include "xvfb_session.h"

namespace brevix::e2e {
namespace {

// The toolbar's Import button, as the window places it at its first size (680 px wide).
constexpr int kImportX = 418;
constexpr int kImportY = 98;

// Some 46 MB: 500 categories of 1,000 shortcuts, which take seconds to import, far longer than the
// progress waits before it shows.
QByteArray large_backup() {
    QByteArray bytes = "{";
    for (int c = 0; c < 500; ++c) {
        bytes += (c ? ",\n  \"Category " : "\n  \"Category ") + QByteArray::number(c) + "\": {";
        for (int i = 0; i < 1000; ++i) {
            bytes += (i ? ",\n    \"sc" : "\n    \"sc") + QByteArray::number(i) +
                     "\": \"Dear customer, thank you for your message n\\u00b0 \\u2014 we reply on (date).\"";
        }
        bytes += "\n  }";
    }
    return bytes + "\n}";
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The visible windows named exactly `name`.
std::vector<std::string> windows_named(const XvfbSession& session, const std::string& name) {
    const auto result = run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"},
                                    {"DISPLAY=" + session.display()}, 10s);
    std::vector<std::string> windows;
    if (!result || result->status != 0) return windows;
    std::istringstream lines(result->output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) windows.push_back(line);
    return windows;
}

// Clicks Import and answers the file dialog with `path`, as the user would.
bool choose_import(const XvfbSession& session, const std::string& window, const QString& path) {
    if (!session.click(window, kImportX, kImportY)) return false;
    const std::string dialog = session.find_window("Import Shortcuts", 20s);
    // The name field may still hold the name chosen last time.
    return !dialog.empty() && session.focus(dialog) && session.key({"ctrl+a"}) &&
           session.type(path.toStdString()) && session.key({"Return"});
}

// The real program imports a backup near the size limit: its progress shows over the window, Escape
// cancels it leaving the data file as it was, and a second import goes through.
TEST(ImportEndToEnd, ALargeImportShowsItsProgressAndCancelsOrCompletes) {
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    std::string error;
    auto session = XvfbSession::start(error);
    ASSERT_NE(session, nullptr) << error;

    QTemporaryDir home;
    const QString data_file = home.filePath(QStringLiteral(".brevix_data.json"));
    {
        QFile f(data_file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"json({"snippets": {"General": {"addr": "123 Main St"}}, "expansions": 41})json");
    }
    const QByteArray before = read_all(data_file);
    QTemporaryDir files;
    const QString backup = files.filePath(QStringLiteral("large.json"));
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(large_backup());
    }
    auto program = session->launch(
        {BREVIX_PROGRAM}, {"HOME=" + home.path().toStdString(), "QT_QPA_PLATFORM=xcb", "LANG=C.UTF-8"});
    ASSERT_NE(program, nullptr);
    const std::string window = session->find_window("Brevix", 20s);
    ASSERT_FALSE(window.empty()) << "the Brevix window did not appear";

    ASSERT_TRUE(choose_import(*session, window, backup));
    const std::string progress = session->find_window("Importing Shortcuts", 20s);
    ASSERT_FALSE(progress.empty()) << "the progress of the import did not show";
    ASSERT_TRUE(session->focus(progress));
    ASSERT_TRUE(session->key({"Escape"}));
    EXPECT_TRUE(wait_until([&] { return windows_named(*session, "Importing Shortcuts").empty(); }, 30s));
    // A finished import replaces the file before its progress closes; a cancelled one never does.
    EXPECT_EQ(read_all(data_file), before);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{".brevix_data.json"});

    ASSERT_TRUE(choose_import(*session, window, backup));
    EXPECT_FALSE(session->find_window("Importing Shortcuts", 20s).empty());
    // The box that says it is done is a second window named Brevix.
    ASSERT_TRUE(wait_until([&] { return windows_named(*session, "Brevix").size() == 2; }, 120s))
        << "no box after the import";
    const LoadedData saved = load_data(data_file);
    EXPECT_EQ(saved.snippets.size(), 501u);
    EXPECT_EQ(total_shortcuts(saved.snippets), 500001u);
    EXPECT_EQ(saved.expansions, 41u);
    ASSERT_TRUE(session->key({"Return"}));

    ::kill(program->pid(), SIGTERM);
    // Sanitizer builds take long to free and check half a million shortcuts at exit.
    EXPECT_TRUE(program->wait(120s).has_value());
    EXPECT_EQ(total_shortcuts(load_data(data_file).snippets), 500001u);
}

}  // namespace
}  // namespace brevix::e2e
