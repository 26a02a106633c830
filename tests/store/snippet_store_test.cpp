#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "map_fixtures.h"
#include "qt_print.h"
#include "store/snippet_store.h"

namespace brevix {
namespace {

using testing::map_of;

const CategoryMap kStart = map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}});

// Each change, what it makes of kStart, and the signals it sends when it is saved.
struct Case {
    const char* name;
    std::function<StoreResult(SnippetStore&)> change;
    CategoryMap after;
    QStringList signals_sent;
};

const Case kCases[] = {
    {"add a category",
     [](SnippetStore& s) { return s.add_category("Play"); },
     map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}, {"Play", {}}}),
     {"categories"}},
    {"rename a category",
     [](SnippetStore& s) { return s.rename_category("Work", "Job"); },
     map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Job", {{"w", "3"}}}}),
     {"renamed Work Job", "categories"}},
    {"delete a category",
     [](SnippetStore& s) { return s.delete_category("Work"); },
     map_of({{"General", {{"a", "1"}, {"b", "2"}}}}),
     {"removed Work", "categories", "shortcuts"}},
    {"update a shortcut in place",
     [](SnippetStore& s) { return s.set_shortcut("General", "a", "one"); },
     map_of({{"General", {{"a", "one"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}}),
     {"shortcuts"}},
    {"add a shortcut to a missing category",
     [](SnippetStore& s) { return s.set_shortcut("New", "n", "x"); },
     map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}, {"New", {{"n", "x"}}}}),
     {"categories", "shortcuts"}},
    {"delete a shortcut",
     [](SnippetStore& s) { return s.delete_shortcut("General", "a"); },
     map_of({{"General", {{"b", "2"}}}, {"Work", {{"w", "3"}}}}),
     {"shortcuts"}},
    {"import",
     [](SnippetStore& s) {
         return s.import_categories(map_of({{"Work", {{"w", "W"}, {"v", "4"}}}}));
     },
     map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "W"}, {"v", "4"}}}}),
     {"categories", "shortcuts"}},
};

class SnippetStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The data file lives in a folder that can be swapped for a plain file, which makes every write
    // fail for root too.
    QString folder() const { return dir.filePath("data"); }
    QString path() const { return dir.filePath("data/.brevix_data.json"); }
    QStringList sent;

    std::unique_ptr<SnippetStore> open() {
        auto store = std::make_unique<SnippetStore>(path());
        QObject::connect(store.get(), &SnippetStore::category_renamed,
                         [this](const QString& f, const QString& t) { sent << "renamed " + f + " " + t; });
        QObject::connect(store.get(), &SnippetStore::category_removed,
                         [this](const QString& n) { sent << "removed " + n; });
        QObject::connect(store.get(), &SnippetStore::categories_changed, [this] { sent << "categories"; });
        QObject::connect(store.get(), &SnippetStore::shortcuts_changed, [this] { sent << "shortcuts"; });
        QObject::connect(store.get(), &SnippetStore::count_changed,
                         [this](ExpansionCount c) { sent << QStringLiteral("count %1").arg(c); });
        return store;
    }
    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(folder()));
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
    }
    void break_saving() {
        ASSERT_TRUE(QDir().rename(folder(), dir.filePath("moved")));
        testing::write_all(folder(), "a plain file where the folder was");
    }
    void mend_saving() {
        ASSERT_TRUE(QFile::remove(folder()));
        ASSERT_TRUE(QDir().rename(dir.filePath("moved"), folder()));
    }
};

TEST_F(SnippetStoreTest, EachChangeIsSavedThenAppliedAndAnnounced) {
    for (const Case& c : kCases) {
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
        auto store = open();
        const StoreResult result = c.change(*store);
        EXPECT_TRUE(applied(result)) << c.name;
        EXPECT_EQ(store->snippets(), c.after) << c.name;
        EXPECT_EQ(load_data(path()).snippets, c.after) << c.name;
        EXPECT_EQ(load_data(path()).expansions, 4u) << c.name;
        EXPECT_EQ(sent, c.signals_sent) << c.name;
        sent.clear();
    }
}

TEST_F(SnippetStoreTest, AChangeThatCannotBeSavedChangesNothingAndSaysWhy) {
    for (const Case& c : kCases) {
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
        auto store = open();
        break_saving();
        const StoreResult result = c.change(*store);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(QString::fromStdString(result.error()).contains(path()))
            << c.name << ": " << result.error();
        EXPECT_EQ(store->snippets(), kStart) << c.name;
        EXPECT_TRUE(sent.isEmpty()) << c.name;
        EXPECT_EQ(load_data(dir.filePath("moved/.brevix_data.json")).snippets, kStart) << c.name;
        mend_saving();
        // The same change succeeds once the file can be written again.
        EXPECT_TRUE(applied(c.change(*store))) << c.name;
        EXPECT_EQ(load_data(path()).snippets, c.after) << c.name;
        sent.clear();
    }
}

TEST_F(SnippetStoreTest, NothingToChangeWritesNothing) {
    auto store = open();
    ASSERT_TRUE(QFile::remove(path()));
    const std::function<StoreResult(SnippetStore&)> no_ops[] = {
        [](SnippetStore& s) { return s.add_category("Work"); },
        [](SnippetStore& s) { return s.rename_category("Work", "General"); },
        [](SnippetStore& s) { return s.rename_category("Gone", "X"); },
        [](SnippetStore& s) { return s.delete_category("Gone"); },
        [](SnippetStore& s) { return s.delete_shortcut("General", "gone"); },
        [](SnippetStore& s) { return s.delete_shortcut("Gone", "a"); },
    };
    for (const auto& no_op : no_ops) {
        const StoreResult result = no_op(*store);
        ASSERT_TRUE(result.ok()) << result.error();
        EXPECT_EQ(*result, StoreChange::kUnchanged);
    }
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SnippetStoreTest, ExpansionsWhoseSaveFailedWaitForTheNextSaveThatSucceeds) {
    auto store = open();
    EXPECT_TRUE(applied(store->count_expansion()));
    EXPECT_EQ(sent, QStringList{"count 5"});
    sent.clear();
    break_saving();
    EXPECT_FALSE(store->count_expansion().ok());
    EXPECT_FALSE(store->count_expansion().ok());
    EXPECT_EQ(store->expansions(), 5u);
    EXPECT_EQ(store->unsaved_expansions(), 2u);
    EXPECT_FALSE(store->add_category("X").ok());
    EXPECT_TRUE(sent.isEmpty());
    mend_saving();
    // A change of the map writes the waiting count with it.
    EXPECT_TRUE(applied(store->add_category("X")));
    EXPECT_EQ(load_data(path()).expansions, 7u);
    EXPECT_EQ(store->expansions(), 7u);
    EXPECT_EQ(store->unsaved_expansions(), 0u);
    EXPECT_EQ(sent, (QStringList{"count 7", "categories"}));
}

// Undo takes an expansion back: an unsaved one first, never below zero, and a failed save of it
// leaves the count as it was rather than wrapping round.
TEST_F(SnippetStoreTest, ATakenBackExpansionIsCountedNoMore) {
    auto store = open();
    EXPECT_TRUE(applied(store->take_back_expansion()));
    EXPECT_EQ(load_data(path()).expansions, 3u);
    break_saving();
    EXPECT_FALSE(store->count_expansion().ok());
    EXPECT_EQ(store->unsaved_expansions(), 1u);
    EXPECT_FALSE(store->take_back_expansion().ok());
    EXPECT_EQ(store->unsaved_expansions(), 0u);
    EXPECT_FALSE(store->take_back_expansion().ok());
    EXPECT_EQ(store->expansions(), 3u);
    EXPECT_EQ(store->unsaved_expansions(), 0u);
    mend_saving();
    ASSERT_TRUE(save_data(kStart, 0, path()).ok());
    auto empty = open();
    const StoreResult nothing = empty->take_back_expansion();
    ASSERT_TRUE(nothing.ok());
    EXPECT_EQ(*nothing, StoreChange::kUnchanged);
}

TEST_F(SnippetStoreTest, TheCountStopsAtItsTopRatherThanWrapping) {
    const ExpansionCount top = std::numeric_limits<ExpansionCount>::max();
    ASSERT_TRUE(save_data(kStart, top, path()).ok());
    auto store = open();
    EXPECT_TRUE(applied(store->count_expansion()));
    EXPECT_EQ(store->expansions(), top);
    EXPECT_EQ(load_data(path()).expansions, top);
}

TEST_F(SnippetStoreTest, HeldSavingAppliesChangesAndNeverWrites) {
    auto store = open();
    store->set_saving(SnippetStore::Saving::kHeld);
    const QByteArray before = testing::read_all(path());
    EXPECT_TRUE(applied(store->set_shortcut("General", "z", "9")));
    EXPECT_TRUE(applied(store->count_expansion()));
    EXPECT_EQ(store->snippets().find("General")->size(), 3u);
    EXPECT_EQ(store->expansions(), 5u);
    EXPECT_EQ(testing::read_all(path()), before);
}

}  // namespace
}  // namespace brevix
