#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <thread>

#include "launched_program.h"
#include "saved_data.h"
#include "store/data_file.h"

namespace brevix::e2e {
namespace {

QByteArray read_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool write_file(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// What a sync program does with a file that changed on one machine: Syncthing writes a temporary file
// and renames it over the other copy, others write in place.
bool sync_by_rename(const std::string& from, const std::string& to) {
    const std::string temporary = to + ".syncthing-tmp";
    return write_file(temporary, read_file(from)) && std::rename(temporary.c_str(), to.c_str()) == 0;
}

bool sync_in_place(const std::string& from, const std::string& to) {
    return write_file(to, read_file(from));
}

// Types `text` into fresh xterms until it comes out as `expanded`: the program takes in a changed file
// and registers it on its own event loop.
bool expands(const XvfbSession& session, const std::string& text, const std::string& expanded) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        std::string error;
        auto target = XtermTarget::open(session, error);
        if (!target || !session.type(text) || !session.key({"Return"})) return false;
        if (target->finish() == expanded + "\n") return true;
    }
    return false;
}

LoadedData loaded(const std::string& path) {
    return load_data(QString::fromStdString(path));
}

// Two machines, each with its own display and its own Brevix, whose data files a sync step copies back
// and forth in turns: every shortcut and every expansion of either side ends up in both files.
TEST(SyncEndToEnd, TwoProgramsOnSyncedDataFilesLoseNothing) {
    if (const std::string missing = missing_session_tools(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string start = R"json({"snippets": {"General": {"addr": "12 Main St"}}, "expansions": 0})json";
    std::string error;
    auto here_display = XvfbSession::start(error);
    ASSERT_NE(here_display, nullptr) << error;
    auto there_display = XvfbSession::start(error);
    ASSERT_NE(there_display, nullptr) << error;
    auto here = LaunchedProgram::start(*here_display, BREVIX_PROGRAM, start, error);
    ASSERT_NE(here, nullptr) << error;
    auto there = LaunchedProgram::start(*there_display, BREVIX_PROGRAM, start, error);
    ASSERT_NE(there, nullptr) << error;
    ASSERT_TRUE(here->click_switch());
    ASSERT_TRUE(there->click_switch());
    const std::string& here_file = here->data_file();
    const std::string& there_file = there->data_file();

    // An editor adds a shortcut to the file here; the running program expands it.
    QByteArray edited = read_file(here_file);
    edited.replace("\"addr\": \"12 Main St\"", "\"addr\": \"12 Main St\",\n      \"sig\": \"Best regards\"");
    ASSERT_TRUE(write_file(here_file, edited));
    ASSERT_TRUE(expands(*here_display, "sig ", "Best regards "));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(here_file)).expansions == 1; }, 10s));

    // Synced over there by a rename: the other program expands it too and counts on from here's count.
    ASSERT_TRUE(sync_by_rename(here_file, there_file));
    ASSERT_TRUE(expands(*there_display, "sig ", "Best regards "));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(there_file)).expansions == 2; }, 10s));

    // Synced back in place, half written first as a slow copy leaves it for a moment.
    const QByteArray whole = read_file(there_file);
    ASSERT_TRUE(write_file(here_file, whole.left(whole.size() / 2)));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(sync_in_place(there_file, here_file));
    ASSERT_TRUE(expands(*here_display, "addr ", "12 Main St "));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(here_file)).expansions == 3; }, 10s));
    EXPECT_FALSE(loaded(here_file).unreadable);
    EXPECT_TRUE(QDir(QString::fromStdString(here->home()))
                    .entryList({QStringLiteral(".brevix_data.json.unreadable-*")}, QDir::Files | QDir::Hidden)
                    .isEmpty())
        << "a half-written file was taken for an unreadable one";

    // The file over there deleted: its program writes it anew from what it holds.
    ASSERT_TRUE(sync_by_rename(here_file, there_file));
    ASSERT_TRUE(expands(*there_display, "addr ", "12 Main St "));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(there_file)).expansions == 4; }, 10s));
    ASSERT_TRUE(QFile::remove(QString::fromStdString(there_file)));
    ASSERT_TRUE(wait_until([&] { return QFile::exists(QString::fromStdString(there_file)); }, 10s));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(there_file)).expansions == 4; }, 10s));

    ASSERT_TRUE(sync_in_place(there_file, here_file));
    ASSERT_TRUE(expands(*here_display, "sig ", "Best regards "));
    ASSERT_TRUE(
        wait_until([&] { return saved_data(QString::fromStdString(here_file)).expansions == 5; }, 10s));
    ASSERT_TRUE(sync_by_rename(here_file, there_file));
    std::this_thread::sleep_for(1s);
    // Both files the same, every shortcut there, every expansion of both sides counted once.
    for (const std::string* file : {&here_file, &there_file}) {
        const LoadedData data = loaded(*file);
        EXPECT_EQ(data.expansions, 5u) << *file;
        ASSERT_NE(data.snippets.find(QStringLiteral("General")), nullptr);
        EXPECT_EQ(data.snippets.find(QStringLiteral("General"))->size(), 2u) << *file;
    }
    EXPECT_EQ(read_file(here_file), read_file(there_file));
    here.reset();
    there.reset();
}

}  // namespace
}  // namespace brevix::e2e
