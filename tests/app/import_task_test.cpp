#include "app/import_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "map_fixtures.h"
#include "qt_print.h"

namespace brevix {
namespace {

using testing::write_all;

// Records what the user would see, and presses Cancel as soon as it is shown when asked to.
class ScriptedProgress final : public ImportProgress {
public:
    explicit ScriptedProgress(bool cancel_at_once = false) : cancel_at_once_(cancel_at_once) {}
    void show(std::function<void()> cancel) override {
        ++shown;
        if (cancel_at_once_) cancel();
    }
    void set_percent(int percent) override { percents.push_back(percent); }
    void close() override { ++closed; }

    int shown = 0;
    int closed = 0;
    std::vector<int> percents;

private:
    bool cancel_at_once_;
};

QByteArray many_categories(int count) {
    QByteArray bytes = "{";
    for (int i = 0; i < count; ++i)
        bytes += (i ? ",\n  \"c" : "\n  \"c") + QByteArray::number(i) + "\": {\"k\": \"v\"}";
    return bytes + "\n}";
}

// Named pipes made with mkfifo and /dev files exist only on POSIX systems.
#ifndef _WIN32
TEST(ImportTask, GivesWhatTheFileHoldsOrWhyNot) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString good = dir.filePath(QStringLiteral("good.json"));
    write_all(good, many_categories(3));
    const QString bad = dir.filePath(QStringLiteral("bad.json"));
    write_all(bad, "{\"A\": ");
    for (const QString& path : {good, bad, fifo, QStringLiteral("/dev/urandom")}) {
        SCOPED_TRACE(path.toStdString());
        ScriptedProgress progress;
        const auto read = read_backup_file_in_background(path, progress, std::chrono::hours(1));
        ASSERT_TRUE(read.has_value());
        const ParsedBackup direct = read_backup_file(path);
        EXPECT_EQ(read->kind, direct.kind);
        EXPECT_EQ(read->error, direct.error);
        EXPECT_TRUE(read->categories == direct.categories);
        EXPECT_EQ(progress.shown, 0) << "a quick read shows no progress";
    }
}
#endif

TEST(ImportTask, CancelGivesNothingAndClosesTheProgress) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    ScriptedProgress progress(/*cancel_at_once=*/true);
    EXPECT_FALSE(read_backup_file_in_background(path, progress, std::chrono::milliseconds(0)).has_value());
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);
}

TEST(ImportTask, ShownProgressIsClosedAfterACompleteRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    ScriptedProgress progress;
    const auto read = read_backup_file_in_background(path, progress, std::chrono::milliseconds(0));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->categories.size(), 20000u);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.closed, 1);
    for (int percent : progress.percents) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

}  // namespace
}  // namespace brevix
