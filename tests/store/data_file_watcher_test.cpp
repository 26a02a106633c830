#include "store/data_file_watcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace brevix {
namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Runs the event loop for `ms`, counting the change reports meanwhile.
int reports_within(DataFileWatcher& watcher, int ms) {
    int reports = 0;
    const auto connection = QObject::connect(&watcher, &DataFileWatcher::changed, [&reports] { ++reports; });
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QObject::disconnect(connection);
    return reports;
}

// What a sync program or an editor does to the file, each seen once things are quiet; Brevix's own
// acknowledged writes are not reported.
TEST(DataFileWatcher, ReportsEveryKindOfChangeFromOutsideOnceAndNotItsOwnWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.json"));
    const QString other = dir.filePath(QStringLiteral(".sync-tmp"));
    struct Case {
        const char* what;
        std::function<void()> change;
        bool exists_after;
    };
    const Case cases[] = {
        {"a new file renamed over it",
         [&] {
             write(other, "{\"renamed\": 1}");
             QFile::remove(path);
             QFile::rename(other, path);
         },
         true},
        {"a write in place", [&] { write(path, "{\"in place\": 22}"); }, true},
        {"deleted", [&] { QFile::remove(path); }, false},
        {"a new file where it was", [&] { write(path, "{}"); }, true},
    };
    write(path, "{}");
    DataFileWatcher watcher(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_FALSE(watcher.unchanged());
        EXPECT_EQ(reports_within(watcher, 1000), 1);
        EXPECT_EQ(QFile::exists(path), c.exists_after);
        watcher.acknowledge();
        EXPECT_TRUE(watcher.unchanged());
    }
    // Brevix's own save, acknowledged at once, is not news.
    write(path, "{\"own\": 333}");
    watcher.acknowledge();
    EXPECT_EQ(reports_within(watcher, 600), 0);
}

}  // namespace
}  // namespace brevix
