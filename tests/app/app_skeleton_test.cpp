/*
 * Builds the main window over data files with known contents and checks the state it starts with,
 * the boxes it shows and what it writes back. A test puts the file in place first and creates the
 * window after it, because the contents are expected to be loaded once the window exists. Messages
 * about a damaged or lossy file come from _warn_unreadable_data(), and the scripted dialogs record
 * them instead of opening boxes. A second fixture covers a damaged file that cannot be copied,
 * where saving is held until the user has chosen.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <limits>

#include "app/brevix_app.h"
#include "app_harness.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "ui/snippet_editor.h"

namespace brevix {
namespace {

using testing::map_of;
using testing::read_all;
using testing::write_all;

class AppSkeletonTest : public ::testing::Test {
protected:
    // Must stay above path_, whose initialiser calls dir.filePath(): members are initialised in
    // the order of their declaration.
    QTemporaryDir dir;
    // Null until make_app() has run, so a test may read it only after that. The fixture does not
    // own it.
    testing::ScriptedDialogs* dialogs = nullptr;
    QString path_ = dir.filePath(QStringLiteral(".brevix_data.json"));
    const QString& path() const { return path_; }

    // Passes the window to the test and keeps just the dialogs pointer. The window is then a local
    // of the test body, so it is destroyed before the fixture removes its folder.
    std::unique_ptr<BrevixApp> make_app() {
        testing::AppParts parts = testing::make_app(path());
        dialogs = parts.dialogs;
        return std::move(parts.app);
    }
};

TEST_F(AppSkeletonTest, StartsWithItsWindowPropertiesAndFirstState) {
    // The map has "Work" but no "General", and the count is not zero, so values taken from the
    // file can be told from defaults.
    write_all(path(), R"({"snippets": {"Work": {"sig": "Best"}}, "expansions": 42})");
    auto app = make_app();
    EXPECT_EQ(app->windowTitle(), QStringLiteral("Brevix"));
    EXPECT_EQ(app->size(), QSize(680, 740));
    EXPECT_EQ(app->palette().color(QPalette::Window), QColor(QStringLiteral("#080808")));
    // Zero by zero is what Qt reports when no minimum size has been set.
    EXPECT_EQ(app->minimumSize(), QSize(0, 0));
    EXPECT_EQ(app->expansion_count(), 42u);
    EXPECT_TRUE(app->snippets().contains(QStringLiteral("Work")));
    EXPECT_FALSE(app->active());
    EXPECT_TRUE(app->selected_key().isEmpty());
    EXPECT_TRUE(app->selected_category().isEmpty());
    // "General" stays current even when the loaded map has no such category.
    EXPECT_EQ(app->current_category(), QStringLiteral("General"));
    EXPECT_EQ(app->tray_icon(), nullptr);
    EXPECT_TRUE(app->search_var()->text().isEmpty());
    EXPECT_EQ(app->use_count_lbl()->text(), QStringLiteral("42 total expansions"));
    // This file was read without trouble, so the call has nothing to report.
    app->_warn_unreadable_data();
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(AppSkeletonTest, UnreadableDataFileIsReportedOnceInPlainWordsWithWhereItsCopyIs) {
    write_all(path(), "{\n  \"snippets\": { not json");
    auto app = make_app();
    EXPECT_EQ(app->snippets(), default_category_map());
    app->_warn_unreadable_data();
    // The second call must add nothing: the list below still holds one box.
    app->_warn_unreadable_data();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const QString& text = dialogs->shown[0].text;
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(text.contains(QStringLiteral("could not be read"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("started with no shortcuts"))) << text.toStdString();
    EXPECT_TRUE(text.contains(path() + QStringLiteral(".unreadable-"))) << text.toStdString();
    // The reader's own wording is turned into a sentence with the place of the fault.
    EXPECT_TRUE(text.contains(QStringLiteral("at line 2, column"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("json.exception"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("parse_error"))) << text.toStdString();
}

// The copy beside the data file gets a longer name than the saves' own temporary files: with a name
// this long, the copy cannot be made (for root too) while saving still works.
class UncopyableDataFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // File names are commonly limited to 255 bytes. 236 leaves 19 for a suffix, and ".unreadable-"
    // alone takes 12 of them before whatever follows the dash.
    const QString path = dir.filePath(QString(236, u'd'));
    // Starts like a good file and breaks at the end. No part of it may be taken over: the maps
    // expected below hold no "Work".
    const QByteArray garbage = "{\"snippets\": {\"Work\": {\"sig\": \"Best\"}}, oops";

    // Goes through the form as a user would. The shortcut lands in "General", the current category
    // after a start.
    static void add(BrevixApp& app, const QString& key) {
        app.key_entry()->setText(key);
        app.val_entry()->setPlainText(QStringLiteral("text"));
        app.add_snippet();
    }
};

TEST_F(UncopyableDataFile, IsKeptUntouchedWhenTheUserKeepsIt) {
    // Runs once with no answer scripted and once with answer 0, "Keep the File". Both must end the
    // same way, so a missing answer never replaces the file.
    for (const bool unscripted : {true, false}) {
        testing::AppParts parts = [&] {
            write_all(path, garbage);
            testing::AppParts p = testing::make_app(path);
            if (!unscripted) p.dialogs->choices.push_back(0);
            p.app->_warn_unreadable_data();
            return p;
        }();
        ASSERT_EQ(parts.dialogs->shown.size(), 1u);
        const auto& shown = parts.dialogs->shown[0];
        EXPECT_EQ(shown.kind, QStringLiteral("choice"));
        EXPECT_TRUE(shown.text.contains(QStringLiteral("could not keep a copy"))) << shown.text.toStdString();
        EXPECT_TRUE(shown.text.contains(QStringLiteral("saves nothing"))) << shown.text.toStdString();
        EXPECT_EQ(parts.dialogs->last_choices,
                  (QStringList{QStringLiteral("Keep the File"), QStringLiteral("Replace It")}));
        EXPECT_EQ(parts.app->store().saving(), SnippetStore::Saving::kHeld);
        add(*parts.app, QStringLiteral("k"));
        // The change lives in the window only; the file is as the user left it.
        EXPECT_EQ(parts.app->snippets(), map_of({{"General", {{"k", "text"}}}}));
        EXPECT_EQ(read_all(path), garbage);
        EXPECT_EQ(parts.dialogs->shown.size(), 1u) << "no failure to report: nothing is meant to be saved";
        // Hidden files are listed too, so a half-made copy or a left-over temporary file would
        // show up here.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QFileInfo(path).fileName()});
    }
}

TEST_F(UncopyableDataFile, IsReplacedByTheNextChangeWhenTheUserSaysSo) {
    write_all(path, garbage);
    testing::AppParts parts = testing::make_app(path);
    // Until the user has chosen, nothing is written.
    add(*parts.app, QStringLiteral("early"));
    EXPECT_EQ(read_all(path), garbage);
    // Answer 1 is the second button, "Replace It".
    parts.dialogs->choices.push_back(1);
    parts.app->_warn_unreadable_data();
    EXPECT_EQ(parts.app->store().saving(), SnippetStore::Saving::kOn);
    add(*parts.app, QStringLiteral("k"));
    // "early" was added while nothing was written, yet it is in the file now: the first save after
    // the choice carries the whole map, not just the latest change.
    EXPECT_EQ(load_data(path).snippets, map_of({{"General", {{"early", "text"}, {"k", "text"}}}}));
}

TEST_F(AppSkeletonTest, WhatTheNextSaveDropsIsReportedOnceWithWhereTheOriginalIs) {
    {
        // The inner block closes the file, which flushes it to disk before the window reads it.
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Valid JSON, but a save would lose two things: one of the two texts for "a", and the
        // member "theme". The one box has to name both.
        f.write(R"({"snippets": {"General": {"a": "1", "a": "2"}}, "theme": "dark"})");
    }
    auto app = make_app();
    EXPECT_EQ(app->snippets().find(QStringLiteral("General"))->size(), 1u);
    app->_warn_unreadable_data();
    app->_warn_unreadable_data();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0].kind, QStringLiteral("warning"));
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("\"theme\"")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(dialogs->shown[0].text.contains(QStringLiteral("\"a\"")))
        << dialogs->shown[0].text.toStdString();
    EXPECT_TRUE(dialogs->shown[0].text.contains(path() + QStringLiteral(".original-")));
}

TEST_F(AppSkeletonTest, CountingStaysAtTheLargestCount) {
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 18446744073709551615 is 2^64 - 1. One more would wrap an unsigned 64-bit count round to
        // 0, so counting has to stop there.
        f.write(R"({"snippets": {"General": {}}, "expansions": 18446744073709551615})");
    }
    auto app = make_app();
    ASSERT_EQ(app->expansion_count(), std::numeric_limits<ExpansionCount>::max());
    app->_count_expansion();
    EXPECT_EQ(app->expansion_count(), std::numeric_limits<ExpansionCount>::max());
}

TEST_F(AppSkeletonTest, StartingWritesNoDataFile) {
    auto app = make_app();
    // A missing file is a normal first start; merely opening the window must not create it.
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(CountLabel, PluralForEveryCount) {
    EXPECT_EQ(count_label_text(0), QStringLiteral("0 total expansions"));
    EXPECT_EQ(count_label_text(1), QStringLiteral("1 total expansions"));
    EXPECT_EQ(count_label_text(1234567), QStringLiteral("1234567 total expansions"));
}

}  // namespace
}  // namespace brevix
