/*
 * Drives SnippetStore against a real data file and compares three things after a step: the map in
 * memory, what load_data reads back, and the signals collected in order in `sent`. A change of the
 * map returns its result when its save is over, while expansions are saved after a delay, so the
 * tests pump events until nothing is pending before they look at counts. Swapping the data folder
 * for a plain file makes saves fail. The later tests use a map large enough that other work can
 * arrive during a save.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "event_pump.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "store/snippet_store.h"

namespace brevix {
namespace {

using testing::map_of;

// Two categories, so that a case which touches one also shows the other left alone.
const CategoryMap kStart = map_of({{"General", {{"a", "1"}, {"b", "2"}}}, {"Work", {{"w", "3"}}}});

// Each change, what it makes of kStart, and the signals it sends when it is saved.
struct Case {
    const char* name;
    // Takes the store as an argument, so the same change can be tried again on the same store
    // after a failed save.
    std::function<StoreResult(SnippetStore&)> change;
    CategoryMap after;
    // Compared as a list, so order counts: a rename or removal is announced by name before the
    // general signals. Adding an empty category or renaming one sends no "shortcuts".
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
         // An import merges: "w" goes from "3" to "W", "v" is added, and General, which the import
         // does not name, stays.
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
    // The connections made in open() write here through `this`, so a store must not outlive the
    // fixture. Stores held in a test's body are gone before it.
    QStringList sent;

    // Each call makes a new store on the file as it is now. The signals are connected after
    // construction, so nothing sent while loading is recorded, and all stores of a test share the
    // one list.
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
        // The file starts with 4 expansions, the base of the counts below: one more makes 5.
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
    }
    // The folder is moved, not deleted, so the last good file can still be read under "moved"
    // while path() leads through a plain file.
    void break_saving() {
        ASSERT_TRUE(QDir().rename(folder(), dir.filePath("moved")));
        testing::write_all(folder(), "a plain file where the folder was");
    }
    // The plain file has to go first, since a folder cannot be renamed over it.
    void mend_saving() {
        ASSERT_TRUE(QFile::remove(folder()));
        ASSERT_TRUE(QDir().rename(dir.filePath("moved"), folder()));
    }
    // Until no save runs and no expansion waits for one.
    static bool settled(SnippetStore& store) {
        // The delayed save needs the event loop, so waiting has to pump events. Callers assert the
        // result, so that a wait that fails ends the test there.
        return testing::pump_until([&store] { return !store.saving_pending(); });
    }
};

TEST_F(SnippetStoreTest, EachChangeIsSavedThenAppliedAndAnnounced) {
    for (const Case& c : kCases) {
        // Puts the start back, because the case before has left its change in the file.
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
        auto store = open();
        const StoreResult result = c.change(*store);
        EXPECT_TRUE(applied(result)) << c.name;
        EXPECT_EQ(store->snippets(), c.after) << c.name;
        EXPECT_EQ(load_data(path()).snippets, c.after) << c.name;
        // Saving the map writes the whole file, count included, so the 4 must survive a change
        // that has nothing to do with it.
        EXPECT_EQ(load_data(path()).expansions, 4u) << c.name;
        EXPECT_EQ(sent, c.signals_sent) << c.name;
        sent.clear();
    }
}

TEST_F(SnippetStoreTest, AChangeThatCannotBeSavedChangesNothingAndSaysWhy) {
    for (const Case& c : kCases) {
        ASSERT_TRUE(save_data(kStart, 4, path()).ok());
        auto store = open();
        // Comes after open(), so the store has read kStart and it is the write that fails.
        break_saving();
        const StoreResult result = c.change(*store);
        EXPECT_FALSE(result.ok()) << c.name;
        EXPECT_TRUE(QString::fromStdString(result.error()).contains(path()))
            << c.name << ": " << result.error();
        EXPECT_EQ(store->snippets(), kStart) << c.name;
        EXPECT_TRUE(sent.isEmpty()) << c.name;
        // The file is looked up in the moved folder, since path() cannot be read until saving is
        // mended.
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
    // The store has read the file already, so with the file gone, a save would show itself by
    // bringing it back.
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
        // Asking for what is already so, for a name that is taken or for something that is gone is
        // a success with kUnchanged, not an error. Renaming Work to General must not merge the
        // two.
        EXPECT_EQ(*result, StoreChange::kUnchanged);
    }
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(SnippetStoreTest, ExpansionsWhoseSaveFailedWaitForTheNextSaveThatSucceeds) {
    auto store = open();
    QStringList failures;
    QObject::connect(store.get(), &SnippetStore::count_not_saved,
                     [&failures](const QString& reason) { failures << reason; });
    store->count_expansion();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(sent, QStringList{"count 5"});
    EXPECT_EQ(load_data(path()).expansions, 5u);
    sent.clear();
    break_saving();
    store->count_expansion();
    store->count_expansion();
    ASSERT_TRUE(settled(*store));
    // Both went into one save, which failed once and said why.
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.front().contains(path())) << failures.front().toStdString();
    // expansions() holds what has been saved, 5, and the two waiting ones are counted apart. The
    // next save that succeeds writes 5 + 2 = 7.
    EXPECT_EQ(store->expansions(), 5u);
    EXPECT_EQ(store->unsaved_expansions(), 2u);
    // This failure comes back in the result and not through count_not_saved, which is why failures
    // still has one entry at the end.
    EXPECT_FALSE(store->add_category("X").ok());
    EXPECT_TRUE(sent.isEmpty());
    mend_saving();
    // A change of the map writes the waiting count with it.
    EXPECT_TRUE(applied(store->add_category("X")));
    EXPECT_EQ(load_data(path()).expansions, 7u);
    EXPECT_EQ(store->expansions(), 7u);
    EXPECT_EQ(store->unsaved_expansions(), 0u);
    // The waiting count is announced before the change that carried it to the file. The extra
    // parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(sent, (QStringList{"count 7", "categories"}));
    EXPECT_EQ(failures.size(), 1);
}

// Undo takes an expansion back: one still waiting for its save first, never below zero.
TEST_F(SnippetStoreTest, ATakenBackExpansionIsCountedNoMore) {
    auto store = open();
    // Nothing waits here, so the saved count itself goes down: 4 - 1 = 3.
    store->take_back_expansion();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(load_data(path()).expansions, 3u);
    sent.clear();
    store->count_expansion();
    // The expansion just counted is still waiting, so the two cancel out and the file keeps its 3.
    store->take_back_expansion();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(load_data(path()).expansions, 3u);
    EXPECT_TRUE(sent.isEmpty()) << "nothing changed, so nothing was saved";
    // The first store is still open but has nothing left to save, so the second one finds the 0
    // written here.
    ASSERT_TRUE(save_data(kStart, 0, path()).ok());
    auto empty = open();
    empty->take_back_expansion();
    ASSERT_TRUE(settled(*empty));
    EXPECT_EQ(empty->expansions(), 0u);
    EXPECT_EQ(load_data(path()).expansions, 0u);
}

TEST_F(SnippetStoreTest, TheCountStopsAtItsTopRatherThanWrapping) {
    const ExpansionCount top = std::numeric_limits<ExpansionCount>::max();
    ASSERT_TRUE(save_data(kStart, top, path()).ok());
    auto store = open();
    // Adding one to the top of an unsigned count would give 0, and the whole count would be lost
    // with the next save.
    store->count_expansion();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->expansions(), top);
    EXPECT_EQ(load_data(path()).expansions, top);
}

TEST_F(SnippetStoreTest, HeldSavingAppliesChangesAndNeverWrites) {
    auto store = open();
    store->set_saving(SnippetStore::Saving::kHeld);
    // Raw bytes are compared at the end, so a rewrite that loads as the same data but differs in
    // form would be noticed too.
    const QByteArray before = testing::read_all(path());
    EXPECT_TRUE(applied(store->set_shortcut("General", "z", "9")));
    store->count_expansion();
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(store->snippets().find("General")->size(), 3u);
    // With saving held, the expansion goes straight into the count, 4 + 1 = 5, and does not stay
    // pending, or settled() would not succeed.
    EXPECT_EQ(store->expansions(), 5u);
    EXPECT_EQ(testing::read_all(path()), before);
}

// A store large enough that its save takes a while on the worker, so that what comes meanwhile meets
// a save under way.
class StoreSavingOnAWorker : public SnippetStoreTest {
protected:
    // Replaces the base's SetUp and does not call it, as the folder can be made only once. The
    // 40000 shortcuts come on top of kStart.
    void SetUp() override {
        ASSERT_TRUE(QDir().mkdir(folder()));
        CategoryMap map = kStart;
        for (int i = 0; i < 40000; ++i)
            map["Large"].insert_or_assign(QStringLiteral("s%1").arg(i), QStringLiteral("text %1").arg(i));
        large = map;
        ASSERT_TRUE(save_data(map, 4, path()).ok());
    }
    // Runs `work` just after the count's save has been handed to the worker.
    void once_counting_saves(std::function<void()> work) {
        // Call this right after count_expansion(), as both delays start then and this one is 1 ms
        // longer. A coarse timer may fire early by some percent, before the save has begun. The
        // work often refers to the test's locals, so the test has to pump until it has run.
        QTimer::singleShot(SnippetStore::kCountSaveDelayMs + 1, Qt::PreciseTimer, std::move(work));
    }
    CategoryMap large;
};

TEST_F(StoreSavingOnAWorker, AChangeWaitsForTheSaveUnderWayAndBothReachTheFile) {
    auto store = open();
    store->count_expansion();
    std::optional<StoreResult> edit;
    // The change is made from inside the event loop and returns when its save is over; the
    // optional stays empty until then.
    once_counting_saves([&] { edit = store->set_shortcut("General", "a", "edited"); });
    ASSERT_TRUE(testing::pump_until([&] { return edit.has_value(); }));
    EXPECT_TRUE(applied(*edit));
    ASSERT_TRUE(settled(*store));
    const LoadedData file = load_data(path());
    EXPECT_EQ(file.expansions, 5u);
    EXPECT_EQ(*file.snippets.find("General")->find("a"), QStringLiteral("edited"));
    EXPECT_EQ(file.snippets, store->snippets());
    // In the order they were asked for: the count's save was over before the edit was applied.
    EXPECT_EQ(sent, (QStringList{"count 5", "shortcuts"}));
}

TEST_F(StoreSavingOnAWorker, ABurstOfExpansionsIsSavedOnceAndExpansionsDuringASaveFollowIt) {
    auto store = open();
    for (int i = 0; i < 20; ++i) {
        store->count_expansion();
        // Lets the loop run between expansions, so the burst is spread over many turns of it and
        // must still end in one save: 4 + 20 = 24.
        testing::pump_events();
    }
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(load_data(path()).expansions, 24u);
    EXPECT_EQ(sent, QStringList{"count 24"}) << "one save for the burst";
    sent.clear();
    store->count_expansion();
    once_counting_saves([&] {
        store->count_expansion();
        store->count_expansion();
    });
    // 24 + 1 is being saved when two more arrive, which have to wait for a save of their own: 27.
    ASSERT_TRUE(testing::pump_until([&] { return store->expansions() == 27u; }));
    ASSERT_TRUE(settled(*store));
    EXPECT_EQ(load_data(path()).expansions, 27u);
    EXPECT_EQ(store->unsaved_expansions(), 0u);
}

TEST_F(StoreSavingOnAWorker, ASaveThatFailsOnTheWorkerLeavesEverythingAsItWas) {
    auto store = open();
    store->count_expansion();
    std::optional<StoreResult> edit;
    once_counting_saves([&] {
        // The folder goes while the count's save may be under way, so whether "count 5" is sent
        // depends on timing. The checks below therefore look at the removal and the snippets, not
        // at the count.
        break_saving();
        edit = store->delete_category("Large");
    });
    ASSERT_TRUE(testing::pump_until([&] { return edit.has_value(); }));
    ASSERT_TRUE(settled(*store));
    EXPECT_FALSE(edit->ok());
    EXPECT_EQ(store->snippets(), large);
    EXPECT_FALSE(sent.contains("removed Large"));
    // The folder has to be back before the file can be read through path().
    mend_saving();
    EXPECT_EQ(load_data(path()).snippets, large);
}

// Going away (the application quits) with a save under way or expansions waiting for theirs: the
// file gets all of it.
TEST_F(StoreSavingOnAWorker, ClosingTheStoreFinishesWhatWaitsToBeSaved) {
    {
        // The block ends without pumping events, so the delay has not run out and closing the
        // store has to write both: 4 + 2 = 6.
        auto store = open();
        store->count_expansion();
        store->count_expansion();
    }
    EXPECT_EQ(load_data(path()).expansions, 6u);
    {
        auto store = open();
        store->count_expansion();
        bool closed = false;
        once_counting_saves([&] {
            store->count_expansion();
            // Destroys the store from a timer's callback with one expansion being saved and one
            // waiting. From the 6 above, both make 8.
            store.reset();
            closed = true;
        });
        ASSERT_TRUE(testing::pump_until([&] { return closed; }));
    }
    EXPECT_EQ(load_data(path()).expansions, 8u);
}

TEST_F(StoreSavingOnAWorker, AChangeAskedForAsTheApplicationQuitsIsSavedAndApplied) {
    auto store = open();
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    testing::pump_events();
    // The loop the change waits in ends at once now; the change waits for its save all the same.
    const StoreResult result = store->set_shortcut("General", "q", "quitting");
    // Lets later event loops run again.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_TRUE(applied(result));
    EXPECT_EQ(*load_data(path()).snippets.find("General")->find("q"), QStringLiteral("quitting"));
    EXPECT_EQ(*store->snippets().find("General")->find("q"), QStringLiteral("quitting"));
}

}  // namespace
}  // namespace brevix
