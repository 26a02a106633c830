/*
 * Drives export and import through the window, with scripted answers in place of the file dialogs,
 * and compares three things afterwards: the map in the window, the bytes of the data file and the
 * boxes shown. Each test builds its own harness, which saves a starting map before the window
 * loads it. An import is expected to be all or nothing, so the refused, failed and cancelled cases
 * check that map and file are as before. The last tests use backups large enough for a progress
 * dialog and watch it from a timer while the import runs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "app/brevix_app.h"
#include "app_harness.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "store/backup_file.h"
#include "ui/category_list_view.h"

namespace brevix {
namespace {

using Shown = testing::ScriptedDialogs::Shown;

using testing::map_of;

using testing::read_all;

using testing::write_all;

// A window with scripted dialogs and the fake service over a data file holding `snippets` and the count
// 5, in a folder of its own; backups go to `dir`.
struct Harness {
    // Kept apart from `dir`, so that listing either folder shows just the files that belong there.
    QTemporaryDir home;
    QTemporaryDir dir;
    // This pointer and `service` come from the parts make_app() returns; the harness does not
    // delete them. Use them while `app` is alive.
    testing::ScriptedDialogs* dialogs = nullptr;
    FakeAbbreviationService* service = nullptr;
    std::shared_ptr<FakeAbbreviationService::CallLog> calls;
    // Declared last and so destroyed first, while both folders and the call log still exist.
    std::unique_ptr<BrevixApp> app;

    // The data file has to be saved before make_app(), which loads it. The checks are EXPECT
    // because ASSERT returns from the function, which does not compile in a constructor.
    explicit Harness(const CategoryMap& snippets = default_category_map()) {
        EXPECT_TRUE(QDir().mkdir(home.filePath("data")));
        EXPECT_TRUE(save_data(snippets, 5, data_path()).ok());
        testing::AppParts parts = testing::make_app(data_path());
        dialogs = parts.dialogs;
        service = parts.service;
        calls = parts.calls;
        app = std::move(parts.app);
    }
    QString data_path() const { return home.filePath(QStringLiteral("data/.brevix_data.json")); }
    QString file(const QString& name) const { return dir.filePath(name); }
    // A plain file where the data file's folder was makes every save fail, for root too.
    void break_saving() {
        // The data file moves along with its folder, so its last saved state can still be read
        // from "moved". The window keeps the old path, which now leads through a plain file.
        EXPECT_TRUE(QDir().rename(home.filePath("data"), home.filePath("moved")));
        write_all(home.filePath("data"), "not a folder");
    }
    // Works only after break_saving(); before that there is no "moved" folder.
    QByteArray saved_before_the_break() const { return read_all(home.filePath("moved/.brevix_data.json")); }
};

const CategoryMap kSome =
    map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}}, {"Work", {{"mtg", "(date)"}}}});

TEST(Export, WritesTheMapAloneAndSaysWhere) {
    Harness h(map_of({{"General", {{"addr", "(date)"}}}, {"Imported", {}}}));
    const QString path = h.file(QStringLiteral("brevix_backup.json"));
    // Queues the answer for the next file dialog.
    h.dialogs->paths.push_back(path);
    h.app->export_snippets();

    // A backup is the bare map: no "snippets" member around it and no expansion count. An empty
    // category is kept, and "(date)" is written as it stands, not expanded.
    EXPECT_EQ(read_all(path),
              QByteArray("{\n  \"General\": {\n    \"addr\": \"(date)\"\n  },\n  \"Imported\": {}\n}"));
    EXPECT_EQ(h.dialogs->shown,
              (std::vector<Shown>{{"save", "Export Shortcuts", {}},
                                  {"information", "Brevix", "Shortcuts exported to:\n" + path}}));
    EXPECT_TRUE(h.dialogs->last_filter.startsWith(QStringLiteral("JSON files (*.json)")));
    EXPECT_EQ(h.dialogs->last_initial_name, QStringLiteral("brevix_backup.json"));
    EXPECT_EQ(h.dialogs->last_default_suffix, QStringLiteral("json"));
    EXPECT_EQ(read_all(h.data_path()), data_file_bytes(h.app->snippets(), 5))
        << "exporting is no change of the store";
}

TEST(Export, CancelledDoesNothing) {
    Harness h(kSome);
    // No path was queued, which the scripted dialog treats as the user cancelling.
    h.app->export_snippets();
    EXPECT_EQ(h.dialogs->shown, (std::vector<Shown>{{"save", "Export Shortcuts", {}}}));
    EXPECT_TRUE(QDir(h.dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST(Export, FailureIsReportedAndLeavesNoFile) {
    Harness h(kSome);
    // A plain file cannot be a folder, so writing "plain/backup.json" fails whatever rights the
    // test runs with.
    write_all(h.file(QStringLiteral("plain")), "x");
    const QString path = h.file(QStringLiteral("plain/backup.json"));
    h.dialogs->paths.push_back(path);
    h.app->export_snippets();

    ASSERT_EQ(h.dialogs->shown.size(), 2u);
    EXPECT_EQ(h.dialogs->shown[1].kind, QStringLiteral("error"));
    EXPECT_EQ(h.dialogs->shown[1].title, QStringLiteral("Brevix"));
    EXPECT_TRUE(h.dialogs->shown[1].text.startsWith("Failed to export:\nCannot write " + path))
        << h.dialogs->shown[1].text.toStdString();
    // Neither the backup nor a temporary file may be left beside "plain".
    EXPECT_EQ(QDir(h.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("plain")});
}

TEST(Export, RefusesToOverwriteTheDataFile) {
    Harness h(kSome);
    // Differs from what exporting kSome would write, so an overwrite would show in the bytes.
    write_all(h.data_path(), "{\"snippets\": {}, \"expansions\": 5}");
    h.dialogs->paths.push_back(h.data_path());
    h.app->export_snippets();

    EXPECT_EQ(read_all(h.data_path()), QByteArray("{\"snippets\": {}, \"expansions\": 5}"));
    ASSERT_EQ(h.dialogs->shown.size(), 2u);
    EXPECT_EQ(h.dialogs->shown[1].kind, QStringLiteral("error"));
    EXPECT_TRUE(h.dialogs->shown[1].text.contains("Brevix's own data file"))
        << h.dialogs->shown[1].text.toStdString();
}

TEST(Import, MergesEachKindOfFileOrChangesNothing) {
    // One import: `before` is the map the window starts with, `after` the map expected in the
    // window and in the data file. For an error the two are the same.
    struct Case {
        const char* name;
        QByteArray file;
        CategoryMap before;
        CategoryMap after;
        // The last box shown; errors are matched by their beginning.
        Shown last;
    };
    const Shown success{"information", "Brevix", "Shortcuts imported successfully!"};
    // Categories are merged by name, and a flat file of texts goes into "Imported". The file wins
    // for a shortcut both have: "a" turns from "old" to "fresh", while "keep" stays. "Addr" and
    // "addr" are two shortcuts. In the last case "Work" and "New" are good, but the number in
    // "Bad" holds back all three.
    const Case cases[] = {
        {"empty object", "{}", kSome, kSome, success},
        {"the default map", "{\n  \"General\": {}\n}", kSome, kSome, success},
        {"flat backup into a missing Imported", R"({"b": "two", "a": "one"})", kSome,
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}},
                 {"Work", {{"mtg", "(date)"}}},
                 {"Imported", {{"b", "two"}, {"a", "one"}}}}),
         success},
        {"flat backup into an existing Imported", R"({"new": "n", "a": "fresh"})",
         map_of({{"Imported", {{"a", "old"}, {"keep", "k"}}}, {"General", {}}}),
         map_of({{"Imported", {{"a", "fresh"}, {"keep", "k"}, {"new", "n"}}}, {"General", {}}}), success},
        {"a shortcut differing in case", R"({"General": {"Addr": "X Y"}})", kSome,
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}, {"Addr", "X Y"}}},
                 {"Work", {{"mtg", "(date)"}}}}),
         success},
        {"a first category that is empty", R"({"New": {}, "Work": {"mtg": "now", "x": "y"}})", kSome,
         map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}}},
                 {"Work", {{"mtg", "now"}, {"x", "y"}}},
                 {"New", {}}}),
         success},
        {"a list",
         "[1]",
         kSome,
         kSome,
         {"error", "Brevix",
          "Failed to import:\nThe file holds a list; a backup holds an object of categories."}},
        {"null",
         "null",
         kSome,
         kSome,
         {"error", "Brevix",
          "Failed to import:\nThe file holds null; a backup holds an object of categories."}},
        {"broken JSON",
         "{\n  \"A\": {\"k\" \"v\"}\n}",
         kSome,
         kSome,
         {"error", "Brevix",
          "Failed to import:\nThe file is not valid JSON at line 2, column 15: syntax error"}},
        {"a later category holding a number",
         R"({"Work": {"mtg": "changed"}, "New": {"a": "b"}, "Bad": 3})",
         kSome,
         kSome,
         {"error", "Brevix",
          "Failed to import:\nThe category \"Bad\" holds a number; an object of shortcuts and their texts "
          "was "
          "expected. Nothing was imported."}},
    };
    for (const auto& c : cases) {
        // A new window and new folders for each case, so no merge builds on the one before.
        Harness h(c.before);
        const QString path = h.file(QStringLiteral("backup.json"));
        write_all(path, c.file);
        h.dialogs->paths.push_back(path);
        h.app->import_snippets();

        EXPECT_TRUE(h.app->snippets() == c.after) << c.name;
        ASSERT_FALSE(h.dialogs->shown.empty()) << c.name;
        EXPECT_EQ(h.dialogs->shown.front(), (Shown{"open", "Import Shortcuts", {}})) << c.name;
        EXPECT_TRUE(h.dialogs->last_filter.startsWith(QStringLiteral("JSON files (*.json)"))) << c.name;
        const Shown& last = h.dialogs->shown.back();
        EXPECT_EQ(last.kind, c.last.kind) << c.name;
        EXPECT_EQ(last.title, c.last.title) << c.name;
        EXPECT_TRUE(last.text.startsWith(c.last.text)) << c.name << ": " << last.text.toStdString();
        // The file dialog and one result box, nothing more.
        EXPECT_EQ(h.dialogs->shown.size(), 2u) << c.name;
        if (c.last.kind == QLatin1String("information")) {
            EXPECT_EQ(read_all(h.data_path()), data_file_bytes(c.after, 5)) << c.name;
        } else {
            // A refused import leaves the data file byte for byte as it was saved at the start.
            EXPECT_EQ(read_all(h.data_path()), data_file_bytes(c.before, 5)) << c.name;
        }
        // A backup carries no count, so importing one must not touch it.
        EXPECT_EQ(h.app->expansion_count(), 5u) << c.name;
    }
}

TEST(Import, CancelledOrUnreadableChangesNothing) {
    Harness h(kSome);
    h.app->import_snippets();
    EXPECT_EQ(h.dialogs->shown, (std::vector<Shown>{{"open", "Import Shortcuts", {}}}));

    const QString missing = h.file(QStringLiteral("gone.json"));
    h.dialogs->paths.push_back(missing);
    h.app->import_snippets();
    // The list was not cleared: one entry from the cancelled import, then the file dialog and the
    // error of this one.
    ASSERT_EQ(h.dialogs->shown.size(), 3u);
    EXPECT_TRUE(h.dialogs->shown[2].text.startsWith("Failed to import:\nCannot read " + missing + ": "));
    EXPECT_TRUE(h.app->snippets() == kSome);
    EXPECT_EQ(read_all(h.data_path()), data_file_bytes(kSome, 5));
}

// Named pipes made with mkfifo and /dev files exist only on POSIX systems.
#ifndef _WIN32
TEST(Import, FilesThatAreNoBackupAreRefusedAtOnceAndChangeNothing) {
    Harness h(kSome);
    const QString fifo = h.file(QStringLiteral("pipe.json"));
    // Opening a pipe for reading normally blocks until someone opens it for writing. Nobody does
    // here, so an import that simply opened it would hang the test.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString huge = h.file(QStringLiteral("huge.json"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One megabyte over the 64 MB limit. Growing the file by resize() writes no data, so the
        // test stays quick.
        ASSERT_TRUE(f.resize(65 * 1024 * 1024));  // sparse
    }
    const QString doubled = h.file(QStringLiteral("doubled.json"));
    // A map can hold "Work" just once, so reading this without a check would silently drop one of
    // the two.
    write_all(doubled, R"({"Work": {"mtg": "a"}, "Work": {"x": "b"}})");
    const QString nuls = h.file(QStringLiteral("nuls.json"));
    // The first 12 bytes are a complete object. The 64 zero bytes are added with a length, because
    // a string literal would end at the first of them.
    write_all(nuls, QByteArray("{\"Work\": {}}") + QByteArray(64, '\0'));
    struct Case {
        QString path;
        QString error;
    };
    const Case cases[] = {
        {fifo, fifo + QStringLiteral(" is a named pipe, not a file Brevix can read.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero is a device, not a file Brevix can read.")},
        {huge, huge + QStringLiteral(" is larger than 64 MB")},
        {doubled, QStringLiteral("The category \"Work\" is given more than once in the file.")},
        {nuls, QStringLiteral("The file holds 64 bytes after its data")},
    };
    const QByteArray saved = read_all(h.data_path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Starts the list afresh, so the count of two below holds for each case.
        h.dialogs->shown.clear();
        h.dialogs->paths.push_back(c.path);
        h.app->import_snippets();
        ASSERT_EQ(h.dialogs->shown.size(), 2u);
        EXPECT_EQ(h.dialogs->shown[1].kind, QStringLiteral("error"));
        EXPECT_TRUE(h.dialogs->shown[1].text.startsWith(QStringLiteral("Failed to import:\n") + c.error))
            << h.dialogs->shown[1].text.toStdString();
        EXPECT_TRUE(h.dialogs->shown[1].text.endsWith(QStringLiteral("Nothing was imported.")));
        EXPECT_TRUE(h.app->snippets() == kSome);
        EXPECT_EQ(read_all(h.data_path()), saved);
    }
}
#endif

TEST(Import, ExportThenImportLeavesTheMapAsItWas) {
    Harness h(kSome);
    const QString path = h.file(QStringLiteral("round.json"));
    // The first path answers the save dialog, the second the open dialog.
    h.dialogs->paths = {path, path};
    h.app->export_snippets();
    h.app->import_snippets();

    EXPECT_TRUE(h.app->snippets() == kSome);
    EXPECT_EQ(h.dialogs->shown.back(), (Shown{"information", "Brevix", "Shortcuts imported successfully!"}));
    EXPECT_EQ(read_all(h.data_path()), data_file_bytes(kSome, 5));
}

TEST(Import, ACopyOfTheDataFileIsRefusedAndChangesNothing) {
    Harness h(kSome);
    const QString path = h.file(QStringLiteral("copy.json"));
    // In this form "snippets" and "expansions" would look like category names. The count of 99
    // differs from the window's 5, so taking it over would be noticed.
    write_all(path, data_file_bytes(map_of({{"Work", {{"mtg", "moved"}}}, {"Other", {{"o", "p"}}}}), 99));
    h.dialogs->paths.push_back(path);
    h.app->import_snippets();

    ASSERT_EQ(h.dialogs->shown.size(), 2u);
    EXPECT_EQ(h.dialogs->shown[1].kind, QStringLiteral("error"));
    EXPECT_TRUE(
        h.dialogs->shown[1].text.startsWith("Failed to import:\nThis file is a copy of Brevix's data file"));
    EXPECT_TRUE(h.app->snippets() == kSome);
    EXPECT_EQ(h.app->expansion_count(), 5u);
    EXPECT_EQ(read_all(h.data_path()), data_file_bytes(kSome, 5));
}

TEST(Import, RegistersTheImportedShortcutsAtOnceWhenExpansionIsOn) {
    Harness h(kSome);
    h.app->toggle_active();
    ASSERT_TRUE(h.app->active());
    // Switching on registered the starting shortcuts. Clearing the log leaves only the calls the
    // import makes.
    h.calls->clear();
    const QString path = h.file(QStringLiteral("b.json"));
    write_all(path, R"({"Work": {"fresh": "text"}})");
    h.dialogs->paths.push_back(path);
    h.app->import_snippets();

    EXPECT_NE(std::find(h.calls->begin(), h.calls->end(), "register fresh"), h.calls->end());
    EXPECT_EQ(std::find(h.calls->begin(), h.calls->end(), "remove_all"), h.calls->end())
        << "a few new shortcuts are registered on their own";
    // "addr" was registered before the import and has to go on working after it.
    EXPECT_EQ(h.service->simulate_expansion(U"addr"), U"Main St");
}

TEST(Import, AMergeThatCannotBeSavedIsNotMadeAndNothingIsRegistered) {
    Harness h(kSome);
    h.app->toggle_active();
    h.calls->clear();
    const QString path = h.file(QStringLiteral("b.json"));
    write_all(path, R"({"Work": {"fresh": "text"}, "New": {}})");
    h.dialogs->paths.push_back(path);
    // Comes after the window has loaded its file. The backup lies in `dir`, which is untouched, so
    // the import can read it and fails at the save.
    h.break_saving();
    h.app->import_snippets();

    // The merge must not stay in the window when it could not be saved, or the window and the file
    // would disagree.
    EXPECT_TRUE(h.app->snippets() == kSome);
    EXPECT_EQ(h.saved_before_the_break(), data_file_bytes(kSome, 5));
    EXPECT_TRUE(h.calls->empty()) << "nothing re-registered";
    ASSERT_EQ(h.dialogs->shown.size(), 2u);
    EXPECT_EQ(h.dialogs->shown[1].kind, QStringLiteral("error"));
    EXPECT_TRUE(h.dialogs->shown[1].text.startsWith("Failed to import:\nCannot write " + h.data_path()))
        << h.dialogs->shown[1].text.toStdString();
    EXPECT_TRUE(h.dialogs->shown[1].text.endsWith("Nothing was imported."))
        << h.dialogs->shown[1].text.toStdString();
}

// A backup of `categories` categories of 1,000 shortcuts, some 93 KB each: large enough that reading it
// takes far longer than the progress waits before it shows.
QByteArray large_backup(int categories) {
    QByteArray bytes = "{";
    for (int c = 0; c < categories; ++c) {
        // The comma goes before each category but the first, since JSON allows none after the
        // last. The shortcuts below are joined the same way.
        bytes += (c ? ",\n  \"Category " : "\n  \"Category ") + QByteArray::number(c) + "\": {";
        for (int i = 0; i < 1000; ++i) {
            // The doubled backslash puts the escape itself into the file, so the JSON reader has
            // to decode it in each text.
            bytes += (i ? ",\n    \"sc" : "\n    \"sc") + QByteArray::number(i) +
                     "\": \"Dear customer, thank you for your message \\u2014 we reply on (date).\"";
        }
        bytes += "\n  }";
    }
    return bytes + "\n}";
}

// Watches the window's progress dialog while an import runs, as the user sees it.
struct ProgressWatch {
    // Fires only when events are handled. import_snippets() does not return until the import is
    // over, so the timer sees the dialog only because events are handled meanwhile.
    QTimer poll;
    bool seen = false;
    // Set when the dialog showed its last stage, after saving, with Cancel disabled.
    bool seen_saved = false;
    bool cancel_when_seen = false;
    // Read before the click, which may itself disable the button.
    bool cancel_was_enabled = false;
    bool cancelled = false;
    // Seen hidden, or no longer modal, after Cancel while the import was still stopping.
    bool left_the_window_open = false;

    // `window` must outlive this object. The tests declare the watch after the harness, so it goes
    // first.
    explicit ProgressWatch(QWidget* window) {
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [this, window] {
            auto* dialog = window->findChild<QProgressDialog*>();
            // Stands before the early return below: after Cancel, a dialog that is gone or hidden
            // is the very thing to record, and the return would skip it.
            if (cancelled && (!dialog || !dialog->isVisible() || QApplication::activeModalWidget() != dialog))
                left_the_window_open = true;
            if (!dialog || !dialog->isVisible()) return;
            auto* cancel = dialog->findChild<QPushButton*>();
            // The checks and the click are done once, at the first sight of the dialog; later
            // ticks only watch.
            if (!seen) {
                seen = true;
                EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the window waits for it";
                EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Importing Shortcuts"));
                cancel_was_enabled = cancel && cancel->isEnabled();
                if (cancel_when_seen && cancel) {
                    cancelled = true;
                    cancel->click();
                }
            }
            // The label and the disabled button have to be seen together: from this stage on the
            // import can no longer be undone by Cancel.
            if (cancel && !cancel->isEnabled() &&
                dialog->labelText() == QStringLiteral("Showing the imported shortcuts\u2026"))
                seen_saved = true;
        });
        poll.start();
    }
};

TEST(Import, ALargeImportShowsItsProgressWhoseCancelLeavesEverythingAsItWas) {
    Harness h(kSome);
    h.app->toggle_active();
    h.calls->clear();
    const QString path = h.file(QStringLiteral("large.json"));
    // 300 categories of some 93 KB come to about 28 MB, well below the 64 MB limit, so size is no
    // reason to refuse it.
    write_all(path, large_backup(300));
    h.dialogs->paths.push_back(path);
    const QByteArray saved = read_all(h.data_path());
    ProgressWatch watch(h.app.get());
    watch.cancel_when_seen = true;
    h.app->import_snippets();

    EXPECT_TRUE(watch.seen) << "the progress dialog showed";
    EXPECT_TRUE(watch.cancel_was_enabled);
    EXPECT_FALSE(watch.seen_saved) << "cancelled before the file was replaced";
    EXPECT_FALSE(watch.left_the_window_open) << "the window takes no input until the import has stopped";
    EXPECT_EQ(h.dialogs->shown, (std::vector<Shown>{{"open", "Import Shortcuts", {}}})) << "no box follows";
    EXPECT_TRUE(h.app->snippets() == kSome);
    EXPECT_EQ(read_all(h.data_path()), saved);
    // Hidden files are listed too: a cancelled import must not leave a temporary file beside the
    // data file.
    EXPECT_EQ(QDir(h.home.filePath("data")).entryList(QDir::Files | QDir::Hidden),
              QStringList{".brevix_data.json"});
    EXPECT_TRUE(h.calls->empty()) << "nothing re-registered";
    EXPECT_FALSE(h.app->store().in_background_change());
    auto* dialog = h.app->findChild<QProgressDialog*>();
    // The dialog may be kept for later use, as long as it is hidden.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
}

TEST(Import, ALargeImportEndsOnlyOnceEveryShortcutIsShownAndRegistered) {
    Harness h(kSome);
    h.app->toggle_active();
    const QString path = h.file(QStringLiteral("large.json"));
    // The categories repeat the names sc0 to sc999, and each one counts as a registration of its
    // own: 200 times 1,000, plus the 3 shortcuts of kSome.
    write_all(path, large_backup(200));
    h.dialogs->paths.push_back(path);
    ProgressWatch watch(h.app.get());
    h.app->import_snippets();

    EXPECT_TRUE(watch.seen) << "the progress dialog showed";
    EXPECT_TRUE(watch.seen_saved) << "once saved it could no longer be cancelled";
    EXPECT_EQ(h.dialogs->shown.back(), (Shown{"information", "Brevix", "Shortcuts imported successfully!"}));
    // The 2 categories of kSome and the 200 from the backup; no name is shared.
    ASSERT_EQ(h.app->snippets().size(), 202u);
    EXPECT_EQ(load_data(h.data_path()).snippets, h.app->snippets());
    // Counted at once, with no event handled since the box: registering was over before it showed.
    EXPECT_EQ(testing::registered(*h.service).size(), 3u + 200u * 1000u);
    // One row for each category, so the list has caught up by the time the import returns.
    EXPECT_EQ(h.app->cat_frame()->model()->rowCount(), 202);
}

}  // namespace
}  // namespace brevix
