/*
 * Runs backup imports that work in the background while the caller's event loop turns, and checks
 * what each way of ending leaves behind. import_backup_in_background() returns once the import is
 * over, so the tests act in the middle of it through the hooks of a scripted progress, called when
 * it is shown and when the file has been saved. The fixture keeps a store over a small data file
 * and notes its signals, so an outcome can be checked in the store, in the file and in what was
 * announced. A delay of zero brings the progress up at once, and a delay of an hour keeps it away.
 */
#include "app/import_task.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "event_pump.h"
#include "map_fixtures.h"
#include "qt_print.h"

namespace brevix {
namespace {

using testing::map_of;
using testing::read_all;
using testing::write_all;

// Records what the user would see; presses Cancel when it is shown, or only once the file was saved,
// when asked to; runs `on_show` when it is shown.
class ScriptedProgress final : public ImportProgress {
public:
    // The two moments lie on either side of the file being replaced: a cancel at kWhenShown still
    // undoes the import, one at kWhenSaved comes too late.
    enum class Cancel { kNever, kWhenShown, kWhenSaved };
    explicit ScriptedProgress(Cancel when = Cancel::kNever) : when_(when) {}
    void show(std::function<void()> cancel) override {
        ++shown;
        // Kept because saved() may call it later, after show() has returned.
        cancel_ = std::move(cancel);
        // The hook runs before the cancel, so a test that uses both makes its changes while the
        // import is still going on.
        if (on_show) on_show();
        if (when_ == Cancel::kWhenShown) cancel_();
    }
    void set_percent(int percent) override { percents.push_back(percent); }
    void saved() override {
        ++saved_told;
        // Runs after the file was replaced but before the store has taken the import in, which is
        // the gap some tests aim at.
        if (on_saved) on_saved();
        if (when_ == Cancel::kWhenSaved) cancel_();
    }
    // Counted, not just noted, so that a second close would show.
    void close() override { ++closed; }

    // Set by a test before it starts the import; left empty, nothing runs.
    std::function<void()> on_show;
    std::function<void()> on_saved;
    int shown = 0;
    int saved_told = 0;
    int closed = 0;
    std::vector<int> percents;

private:
    Cancel when_;
    std::function<void()> cancel_;
};

// Builds the text of a backup with categories c0 to c(count - 1), each holding one shortcut. For 2
// it gives "c0" and "c1" with a comma between them and none after the last. None of the names is
// in kBefore, so a merge adds exactly `count` categories.
QByteArray many_categories(int count) {
    QByteArray bytes = "{";
    for (int i = 0; i < count; ++i)
        bytes += (i ? ",\n  \"c" : "\n  \"c") + QByteArray::number(i) + "\": {\"k\": \"v\"}";
    return bytes + "\n}";
}

// Two categories, which is why a merge with 20000 new ones is expected to hold 20002.
const CategoryMap kBefore = map_of({{"General", {{"addr", "Main St"}}}, {"Work", {{"mtg", "Monday"}}}});

// A store over a data file holding kBefore and the count 4, with the signals it sends noted.
class ImportTaskTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // A pointer, so that a test can open a new store on a rewritten file. The connections made in
    // SetUp belong to the first store: a replacement adds nothing to `sent`.
    std::unique_ptr<SnippetStore> store;
    QStringList sent;

    // A folder for the data file alone, so that it can be moved away as a whole and listed for
    // leftovers.
    QString folder() const { return dir.filePath("data"); }
    QString data_path() const { return dir.filePath("data/.brevix_data.json"); }
    QString file(const QString& name) const { return dir.filePath(name); }

    void SetUp() override {
        // The file is written before the store opens it, and the signals are connected after that,
        // so `sent` starts empty.
        ASSERT_TRUE(QDir().mkdir(folder()));
        ASSERT_TRUE(save_data(kBefore, 4, data_path()).ok());
        store = std::make_unique<SnippetStore>(data_path());
        QObject::connect(store.get(), &SnippetStore::categories_changed, [this] { sent << "categories"; });
        QObject::connect(store.get(), &SnippetStore::shortcuts_changed, [this] { sent << "shortcuts"; });
        QObject::connect(store.get(), &SnippetStore::count_changed,
                         [this](ExpansionCount c) { sent << QStringLiteral("count %1").arg(c); });
    }
    // The store, the file and the signals say that nothing changed.
    void expect_unchanged() {
        EXPECT_EQ(store->snippets(), kBefore);
        // Compares bytes and not parsed data, so even a rewrite with the same content in another
        // layout would be noticed.
        EXPECT_EQ(read_all(data_path()), data_file_bytes(kBefore, 4));
        EXPECT_TRUE(sent.isEmpty()) << sent.join(", ").toStdString();
        EXPECT_FALSE(store->in_background_change());
        // The data file's name starts with a dot, so the listing needs QDir::Hidden to see it.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{".brevix_data.json"})
            << "no temporary copy is left";
    }
};

// Named pipes made with mkfifo and /dev files exist only on POSIX systems.
#ifndef _WIN32
TEST_F(ImportTaskTest, ImportsABackupOrSaysWhyNotAndThenChangesNothing) {
    // Nothing ever writes to this pipe. A plain blocking open for reading would wait without end,
    // so this case finishes only if the path is refused without waiting; /dev/urandom is the
    // opposite, a source that never ends.
    const QString fifo = file(QStringLiteral("fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString bad = file(QStringLiteral("bad.json"));
    write_all(bad, "{\"A\": ");
    const QString copy = file(QStringLiteral("copy.json"));
    // In the layout of the program's own data file, with a count of 9 where the real file has 4.
    // It is refused as a backup.
    write_all(copy, data_file_bytes(kBefore, 9));
    for (const QString& path : {bad, copy, fifo, QStringLiteral("/dev/urandom")}) {
        SCOPED_TRACE(path.toStdString());
        ScriptedProgress progress;
        const ImportOutcome outcome =
            import_backup_in_background(path, *store, progress, {}, std::chrono::hours(1));
        // The same file read directly is the yardstick: the background import must give the same
        // kind and the same words.
        const ParsedBackup direct = read_backup_file(path);
        EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kRefused);
        EXPECT_EQ(outcome.read_kind, direct.kind);
        EXPECT_EQ(outcome.error, direct.error);
        EXPECT_EQ(progress.shown, 0) << "a quick import shows no progress";
        expect_unchanged();
    }

    const QString good = file(QStringLiteral("good.json"));
    // One shortcut that replaces a value, one that is new in a known category, and one new
    // category. "General" is not in the backup and must stay.
    write_all(good, R"({"Work": {"mtg": "Friday", "new": "x"}, "Play": {"p": "q"}})");
    ScriptedProgress progress;
    const ImportOutcome outcome =
        import_backup_in_background(good, *store, progress, {}, std::chrono::hours(1));
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kImported);
    const CategoryMap after = map_of({{"General", {{"addr", "Main St"}}},
                                      {"Work", {{"mtg", "Friday"}, {"new", "x"}}},
                                      {"Play", {{"p", "q"}}}});
    EXPECT_EQ(store->snippets(), after);
    // The shortcuts change but the count stays at 4: an import brings no expansions with it.
    EXPECT_EQ(read_all(data_path()), data_file_bytes(after, 4));
    // One signal of each sort for the whole import, however many shortcuts it changed, and none
    // for the count.
    EXPECT_EQ(sent, (QStringList{"categories", "shortcuts"}));
    EXPECT_FALSE(store->in_background_change());
}
#endif

TEST_F(ImportTaskTest, CancelledBeforeTheFileIsReplacedNothingChanges) {
    const QString small = file(QStringLiteral("small.json"));
    write_all(small, R"({"Work": {"mtg": "Friday"}})");
    const QString big = file(QStringLiteral("big.json"));
    write_all(big, many_categories(20000));
    // With the small file the worker may already be nearly done when the cancel comes, with the
    // big one it has much left to do. Both must end the same way.
    for (const QString& path : {small, big}) {
        SCOPED_TRACE(path.toStdString());
        ScriptedProgress progress(ScriptedProgress::Cancel::kWhenShown);
        // With no delay the progress is shown even for the small file, and showing it is what
        // triggers the cancel.
        const ImportOutcome outcome =
            import_backup_in_background(path, *store, progress, {}, std::chrono::milliseconds(0));
        EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kCancelled);
        EXPECT_EQ(progress.shown, 1);
        // Zero here shows that the cancel came before the file was replaced, the side on which it
        // still counts.
        EXPECT_EQ(progress.saved_told, 0);
        EXPECT_EQ(progress.closed, 1);
        expect_unchanged();
    }
}

TEST_F(ImportTaskTest, ACancelOnceTheFileIsReplacedComesTooLateAndTheImportIsApplied) {
    const QString path = file(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    ScriptedProgress progress(ScriptedProgress::Cancel::kWhenSaved);
    const ImportOutcome outcome =
        import_backup_in_background(path, *store, progress, {}, std::chrono::milliseconds(0));
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kImported);
    EXPECT_EQ(progress.saved_told, 1);
    EXPECT_EQ(store->snippets().size(), 20002u);
    // Dropping the import now would leave a file that holds the new categories and a store that
    // does not.
    EXPECT_EQ(load_data(data_path()).snippets, store->snippets()) << "the file and the store agree";
}

TEST_F(ImportTaskTest, AMergeThatCannotBeSavedChangesNothingAndSaysWhy) {
    const QString path = file(QStringLiteral("b.json"));
    write_all(path, R"({"Work": {"new": "x"}})");
    // The folder is moved, not deleted, so that the old file can be compared at the end. With a
    // plain file in its place nothing can be created below that path.
    ASSERT_TRUE(QDir().rename(folder(), dir.filePath("moved")));
    write_all(folder(), "a plain file where the folder was");
    ScriptedProgress progress;
    const ImportOutcome outcome = import_backup_in_background(path, *store, progress);
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kNotSaved);
    EXPECT_TRUE(outcome.error.startsWith("Cannot write " + data_path())) << outcome.error.toStdString();
    EXPECT_EQ(store->snippets(), kBefore);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(store->in_background_change());
    EXPECT_EQ(read_all(dir.filePath("moved/.brevix_data.json")), data_file_bytes(kBefore, 4));
}

// While the worker runs, a change would be written and then replaced by the worker's file, or would
// replace it: each is refused, and an expansion waits and is saved once the import is over.
TEST_F(ImportTaskTest, ChangesWhileItRunsAreRefusedAndExpansionsAreSavedAfterIt) {
    const QString path = file(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    for (const auto when : {ScriptedProgress::Cancel::kNever, ScriptedProgress::Cancel::kWhenShown}) {
        SCOPED_TRACE(when == ScriptedProgress::Cancel::kNever ? "imported" : "cancelled");
        // The first round leaves an import and a higher count in the file, so each round writes
        // the starting data again and opens a new store on it.
        ASSERT_TRUE(save_data(kBefore, 4, data_path()).ok());
        store = std::make_unique<SnippetStore>(data_path());
        ScriptedProgress progress(when);
        std::vector<StoreResult> results;
        progress.on_show = [&] {
            // These run from inside the import, when the progress is shown. The results are only
            // collected here and checked once the import has returned.
            results.push_back(store->set_shortcut("General", "x", "y"));
            results.push_back(store->add_category("New"));
            results.push_back(store->delete_category("Work"));
            // Unlike the three changes above, an expansion is not refused: it has already
            // happened, so its count is kept for later. Two of them take 4 to 6.
            store->count_expansion();
            store->count_expansion();
        };
        import_backup_in_background(path, *store, progress, {}, std::chrono::milliseconds(0));
        ASSERT_EQ(results.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FALSE(results[i].ok());
            EXPECT_EQ(results[i].error(),
                      "Brevix is still importing shortcuts; try again once the import is over.");
        }
        // The two counts are written after the import, through the event loop, so the file is read
        // only when no save is pending.
        ASSERT_TRUE(testing::pump_until([this] { return !store->saving_pending(); }));
        const LoadedData saved = load_data(data_path());
        EXPECT_EQ(saved.snippets, store->snippets());
        // Shows that the two rounds really ended differently, 20000 + 2 categories against the 2
        // of kBefore, while the count is 6 in both.
        EXPECT_EQ(saved.snippets.size(), when == ScriptedProgress::Cancel::kNever ? 20002u : 2u);
        // A refused change must not turn up later with the save that follows the import.
        EXPECT_FALSE(saved.snippets.find(kGeneralCategory)->contains("x"));
        EXPECT_EQ(saved.expansions, 6u);
        EXPECT_EQ(store->expansions(), 6u);
        EXPECT_EQ(store->unsaved_expansions(), 0u);
    }
}

// Another program (a sync program) renames its version of the data file over it while the import runs:
// before the worker's save, which then merges with it, or after it (a version made from the file the
// import wrote) but before the store took the save in, which the store then reads. Either way the
// import, the other program's changes and both sides' counts all end in the file and the store.
TEST_F(ImportTaskTest, AChangeOnDiskWhileItRunsIsMergedNotOverwritten) {
    const QString path = file(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    for (const bool before_the_save : {true, false}) {
        SCOPED_TRACE(before_the_save ? "changed before the worker's save" : "changed after it");
        ASSERT_TRUE(save_data(kBefore, 4, data_path()).ok());
        store = std::make_unique<SnippetStore>(data_path());
        // Switched on before the import starts, because the change on disk comes in the middle of
        // it.
        store->watch_data_file();
        int reloads = 0;
        QObject::connect(store.get(), &SnippetStore::reloaded_from_disk, [&reloads] { ++reloads; });
        const auto change_on_disk = [&] {
            // Starts from what the file holds at that moment. In the first round that is kBefore,
            // in the second it already includes the imported categories, as it would for a program
            // that had read the new file.
            const LoadedData now = load_data(data_path());
            CategoryMap theirs = now.snippets;
            theirs["General"].insert_or_assign("there", "from the other machine");
            // A changed value as well as a new one, so that a merge which only added shortcuts
            // would not pass.
            theirs["Work"].insert_or_assign("mtg", "Tuesday");
            const QString other = file(QStringLiteral("other.json"));
            // Written under another name first and then moved into place, so the data file is
            // never seen half written.
            ASSERT_TRUE(save_data(theirs, now.expansions + 6, other).ok());
            // QFile::rename does not replace an existing file, so the old one is removed first.
            ASSERT_TRUE(QFile::remove(data_path()));
            ASSERT_TRUE(QFile::rename(other, data_path()));
        };
        ScriptedProgress progress;
        (before_the_save ? progress.on_show : progress.on_saved) = change_on_disk;
        const ImportOutcome outcome =
            import_backup_in_background(path, *store, progress, {}, std::chrono::milliseconds(0));
        ASSERT_EQ(outcome.kind, ImportOutcome::Kind::kImported) << outcome.error.toStdString();
        ASSERT_EQ(progress.saved_told, 1);
        // The other program adds no category, so the size is the import's 20000 and the 2 of
        // kBefore. The pointers are tested before they are used, because the map may be looked at
        // while the merge is not yet complete.
        const auto holds_everything = [](const CategoryMap& map) {
            const Category* general = map.find("General");
            const Category* work = map.find("Work");
            return map.size() == 20002u && general && general->contains("there") && work &&
                   *work->find("mtg") == QStringLiteral("Tuesday") && map.contains("c19999");
        };
        // The store may take in the other version only after the import has returned, so the test
        // gives the event loop time.
        ASSERT_TRUE(testing::pump_until([&] { return holds_everything(store->snippets()); }));
        // At least one and not exactly one: the test does not fix in how many steps the changes
        // arrive.
        EXPECT_GE(reloads, 1);
        // The file is waited for separately, as the merged map can reach it later than the store.
        ASSERT_TRUE(testing::pump_until([&] { return holds_everything(load_data(data_path()).snippets); }));
        EXPECT_EQ(load_data(data_path()).snippets, store->snippets());
        // The 4 is common to both sides and counts once, with the other program's 6 on top: 4 + 6
        // = 10.
        EXPECT_EQ(load_data(data_path()).expansions, 10u);
        EXPECT_EQ(store->expansions(), 10u);
    }
}

TEST_F(ImportTaskTest, WithSavingHeldTheImportIsAppliedAndTheFileLeftAlone) {
    store->set_saving(SnippetStore::Saving::kHeld);
    const QString path = file(QStringLiteral("b.json"));
    write_all(path, R"({"Work": {"new": "x"}})");
    ScriptedProgress progress;
    EXPECT_EQ(import_backup_in_background(path, *store, progress).kind, ImportOutcome::Kind::kImported);
    EXPECT_EQ(store->snippets(),
              map_of({{"General", {{"addr", "Main St"}}}, {"Work", {{"mtg", "Monday"}, {"new", "x"}}}}));
    // The store now holds "new" and the file does not: held saving keeps the two apart, and the
    // import still counts as done.
    EXPECT_EQ(read_all(data_path()), data_file_bytes(kBefore, 4));
}

// Quitting ends the loops the import waits in: the worker is told to stop, and what it did not
// finish changes nothing.
TEST_F(ImportTaskTest, QuittingMidwayStopsTheWorkerAndLeavesEverythingAsItWas) {
    const QString path = file(QStringLiteral("big.json"));
    // Ten times as many categories as in the other tests, so that the worker is still busy when
    // the quit arrives.
    write_all(path, many_categories(200000));
    ScriptedProgress progress;
    // What quit() comes to once the application's own loop runs (the test has none).
    progress.on_show = [] { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); };
    const ImportOutcome outcome =
        import_backup_in_background(path, *store, progress, {}, std::chrono::milliseconds(0));
    // A quit is reported like a cancel, and the progress is still closed once.
    EXPECT_EQ(outcome.kind, ImportOutcome::Kind::kCancelled);
    EXPECT_EQ(progress.closed, 1);
    expect_unchanged();
    // Qt keeps the quit in force for every later loop until the application's own loop has run once:
    // without this, a test run after this one in the same process finds its loops ended at once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(ImportTaskTest, ShownProgressRisesAndStaysUntilTheFollowersHaveSettled) {
    const QString path = file(QStringLiteral("big.json"));
    write_all(path, many_categories(20000));
    ScriptedProgress progress;
    // The callback below says "not yet" twice and "settled" at the third call.
    int settle_checks = 0;
    bool closed_before_settled = false;
    const ImportOutcome outcome = import_backup_in_background(
        path, *store, progress,
        [&] {
            // Once true it stays true, so a close before any one of the checks is remembered.
            closed_before_settled = closed_before_settled || progress.closed > 0;
            return ++settle_checks >= 3;
        },
        std::chrono::milliseconds(0));
    ASSERT_EQ(outcome.kind, ImportOutcome::Kind::kImported);
    EXPECT_EQ(store->snippets().size(), 20002u);
    EXPECT_GE(settle_checks, 3);
    EXPECT_FALSE(closed_before_settled);
    EXPECT_EQ(progress.shown, 1);
    EXPECT_EQ(progress.saved_told, 1);
    EXPECT_EQ(progress.closed, 1);
    // Equal neighbours pass, and so does an empty list: the value may stand still but must not
    // fall.
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    for (int percent : progress.percents) {
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
    }
}

}  // namespace
}  // namespace brevix
