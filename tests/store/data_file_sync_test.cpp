#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "event_pump.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "store/data_file_follower.h"
#include "store/snippet_store.h"
#include "store/three_way_merge.h"

namespace brevix {
namespace {

using namespace std::chrono_literals;
using testing::map_of;
using testing::pump_events;
using testing::pump_until;
using testing::read_all;
using testing::write_all;

const CategoryMap kStart = map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}});

// A store that follows a data file which the test changes as another program would.
class DataFileSyncTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(".brevix_data.json"); }
    std::unique_ptr<SnippetStore> store;
    QStringList sent;
    std::vector<LoadedData> unreadable;

    void open(const CategoryMap& map = kStart, ExpansionCount count = 5) {
        ASSERT_TRUE(save_data(map, count, path()));
        store = std::make_unique<SnippetStore>(path());
        store->watch_data_file();
        QObject::connect(store.get(), &SnippetStore::categories_changed, [this] { sent << "categories"; });
        QObject::connect(store.get(), &SnippetStore::shortcuts_changed, [this] { sent << "shortcuts"; });
        QObject::connect(store.get(), &SnippetStore::reloaded_from_disk, [this] { sent << "reloaded"; });
        QObject::connect(store.get(), &SnippetStore::conflicts_merged,
                         [this](std::size_t n) { sent << QStringLiteral("conflicts %1").arg(n); });
        QObject::connect(store.get(), &SnippetStore::data_file_restored, [this] { sent << "restored"; });
        QObject::connect(store.get(), &SnippetStore::data_file_unreadable,
                         [this](const LoadedData& report) { unreadable.push_back(report); });
    }

    // What another program writes, as a sync program does: a new file renamed over the data file.
    void rename_over(const CategoryMap& map, ExpansionCount count) {
        const QString temporary = dir.filePath(".sync-tmp");
        write_all(temporary, data_file_bytes(map, count));
        ASSERT_TRUE(QFile::remove(path()));
        ASSERT_TRUE(QFile::rename(temporary, path()));
    }
    // An editor or a sync program that writes the file in place.
    void write_in_place(const CategoryMap& map, ExpansionCount count) {
        write_all(path(), data_file_bytes(map, count));
    }

    ParsedData on_disk() const {
        Result<ParsedData> parsed = parse_data_file(read_all(path()));
        EXPECT_TRUE(parsed) << parsed.error();
        return parsed ? *parsed : ParsedData{};
    }

    QStringList kept_copies() const {
        return QDir(dir.path()).entryList({".brevix_data.json.unreadable-*"}, QDir::Files | QDir::Hidden);
    }
};

TEST_F(DataFileSyncTest, LoadsWhatAnotherProgramWroteAndAnnouncesAWholeReload) {
    const CategoryMap theirs = map_of({{"Work", {{"w", "three"}, {"new", "4"}}}, {"General", {{"a", "1"}}}});
    struct Case {
        const char* how;
        void (DataFileSyncTest::*change)(const CategoryMap&, ExpansionCount);
    };
    for (const Case& c : {Case{"renamed over it", &DataFileSyncTest::rename_over},
                          Case{"written in place", &DataFileSyncTest::write_in_place}}) {
        SCOPED_TRACE(c.how);
        open();
        sent.clear();
        (this->*c.change)(theirs, 9);
        ASSERT_TRUE(pump_until([&] { return sent.contains("reloaded"); }, 2s));
        EXPECT_EQ(store->snippets(), theirs);
        EXPECT_EQ(store->expansions(), 9u);
        EXPECT_EQ(sent, (QStringList{"categories", "shortcuts", "reloaded"}));
        // Taking the file in writes nothing: it stays as the other program left it.
        EXPECT_EQ(read_all(path()), data_file_bytes(theirs, 9));
        store.reset();
    }
}

// The file changed outside and the store saves before it heard of it: both sides' changes are kept,
// the shortcut changed on both sides keeps this machine's text and the other one goes to "Conflicts".
TEST_F(DataFileSyncTest, SaveMergesWithAFileChangedSinceItWasLastReadOrWritten) {
    open(kStart, 5);
    write_in_place(
        map_of({{"General", {{"a", "theirs"}, {"b", "2"}, {"x", "added there"}}}, {"Work", {{"w", "3"}}}}),
        10);
    // No event loop has run: the watch has not reported the change yet.
    ASSERT_TRUE(applied(store->set_shortcut("General", "a", "mine")));
    ASSERT_TRUE(applied(store->delete_shortcut("Work", "w")));
    store->count_expansion();
    ASSERT_TRUE(pump_until([this] { return !store->saving_pending(); }));

    const CategoryMap merged = map_of({{"General", {{"a", "mine"}, {"b", "2"}, {"x", "added there"}}},
                                       {"Work", {}},
                                       {kConflictsCategory, {{"a", "theirs"}}}});
    EXPECT_EQ(store->snippets(), merged);
    // Five here, five more there, one more here.
    EXPECT_EQ(store->expansions(), 11u);
    const ParsedData file = on_disk();
    EXPECT_EQ(file.snippets, merged);
    EXPECT_EQ(file.expansions, 11u);
    EXPECT_EQ(sent.count("conflicts 1"), 1);
    EXPECT_TRUE(sent.contains("reloaded"));

    // The store's own saves are not news, and a later change of the other side merges with the last save.
    sent.clear();
    pump_until([] { return false; }, 400ms);
    EXPECT_FALSE(sent.contains("reloaded"));
    write_in_place(map_of({{"General", {{"a", "mine"}, {"b", "two"}, {"x", "added there"}}},
                           {"Work", {}},
                           {kConflictsCategory, {{"a", "theirs"}}}}),
                   11);
    ASSERT_TRUE(applied(store->set_shortcut("Work", "v", "5")));
    EXPECT_EQ(on_disk().snippets, map_of({{"General", {{"a", "mine"}, {"b", "two"}, {"x", "added there"}}},
                                          {"Work", {{"v", "5"}}},
                                          {kConflictsCategory, {{"a", "theirs"}}}}));
    EXPECT_FALSE(sent.contains("conflicts 1"));
}

// A sync program caught writing the file: it is read again until it is whole, never taken for an
// unreadable file meanwhile.
TEST_F(DataFileSyncTest, AHalfWrittenFileIsReadAgainUntilItIsWhole) {
    open();
    const CategoryMap theirs = map_of({{"General", {{"a", "1"}, {"b", "2"}, {"c", "new"}}}});
    const QByteArray whole = data_file_bytes(theirs, 6);
    write_all(path(), whole.left(whole.size() / 2));
    // The first look and one more try find it cut off.
    pump_until([] { return false; }, 900ms);
    EXPECT_EQ(store->snippets(), kStart);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_TRUE(kept_copies().isEmpty());

    write_all(path(), whole);
    ASSERT_TRUE(pump_until([&] { return sent.contains("reloaded"); }, 3s));
    EXPECT_EQ(store->snippets(), theirs);
    EXPECT_TRUE(unreadable.empty());
    EXPECT_TRUE(kept_copies().isEmpty());
}

// A file that stays unreadable is handled as one: a copy kept, the user's shortcuts kept in memory and
// saved over it at the next change.
TEST_F(DataFileSyncTest, AFileThatStaysUnreadableIsKeptAsACopyAndMemoryStays) {
    for (const QByteArray& bytes : {QByteArray("{\"snippets\": {\"General\": {\"a\": "), QByteArray()}) {
        SCOPED_TRACE(bytes.toStdString());
        open();
        write_all(path(), bytes);
        ASSERT_TRUE(pump_until(
            [&] { return !unreadable.empty(); },
            std::chrono::milliseconds(DataFileFollower::kReadTries * DataFileFollower::kRetryMs + 2000)));
        pump_until([] { return false; }, 500ms);
        ASSERT_EQ(unreadable.size(), 1u);
        EXPECT_EQ(store->snippets(), kStart);
        EXPECT_EQ(store->saving(), SnippetStore::Saving::kOn);
        ASSERT_FALSE(unreadable[0].unreadable_copy.isEmpty());
        EXPECT_EQ(read_all(unreadable[0].unreadable_copy), bytes);

        ASSERT_TRUE(applied(store->set_shortcut("General", "z", "26")));
        EXPECT_EQ(on_disk().snippets,
                  map_of({{"General", {{"a", "1"}, {"b", "2"}, {"z", "26"}}}, {"Work", {{"w", "3"}}}}));
        store.reset();
        unreadable.clear();
        for (const QString& copy : kept_copies()) QFile::remove(dir.filePath(copy));
    }
}

TEST_F(DataFileSyncTest, ADeletedFileIsWrittenAnewFromMemory) {
    open(kStart, 7);
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(pump_until([&] { return sent.contains("restored"); }, 2s));
    EXPECT_EQ(sent.count("restored"), 1);
    EXPECT_EQ(on_disk().snippets, kStart);
    EXPECT_EQ(on_disk().expansions, 7u);

    // Deleted and saved before the watch noticed: the save writes it anew and says so too.
    ASSERT_TRUE(QFile::remove(path()));
    sent.clear();
    ASSERT_TRUE(applied(store->add_category("Play")));
    EXPECT_EQ(on_disk().snippets,
              map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}, {"Play", {}}}));
    pump_until([] { return false; }, 400ms);
    EXPECT_EQ(sent.count("restored"), 1);
}

// A conflict copy's history is unknown: everything either side has stays, differing texts in "Conflicts".
TEST_F(DataFileSyncTest, AnotherCopyMergesWithoutLosingEitherSide) {
    open(kStart, 5);
    const Result<std::size_t> conflicts =
        store->merge_other_copy(map_of({{"General", {{"a", "one"}, {"c", "3"}}}, {"Home", {{"h", "8"}}}}), 4);
    ASSERT_TRUE(conflicts);
    EXPECT_EQ(*conflicts, 1u);
    const CategoryMap merged = map_of({{"General", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
                                       {"Work", {{"w", "3"}}},
                                       {"Home", {{"h", "8"}}},
                                       {kConflictsCategory, {{"a", "one"}}}});
    EXPECT_EQ(store->snippets(), merged);
    EXPECT_EQ(store->expansions(), 5u);
    EXPECT_EQ(on_disk().snippets, merged);
}

}  // namespace
}  // namespace brevix
