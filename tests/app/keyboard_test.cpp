/*
 * Drives a shown window by keys and clicks, and checks where the focus goes, what is typed and
 * stored, and what tooltips and screen readers are told. The Keyboard fixture waits for the window
 * to be active and sends each key to the widget that has the focus, so the tests set the focus
 * first and follow it from there. The last two tests open windows of their own over maps with
 * shortcuts that cannot fire, and hold the warning in the list against its tooltip and, for
 * shadowed copies, against what the service expands. Painted things are checked by looking at
 * pixels of a grabbed picture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app_harness.h"
#include "find_named.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "ui/category_list_view.h"
#include "ui/search_entry.h"
#include "ui/shortcut_list_view.h"
#include "ui/shortcut_row_delegate.h"

namespace brevix {
namespace {

using testing::map_of;
using testing::read_all;

// For each row of `list`, how many light pixels its warning mark's place holds.
std::vector<int> mark_ink(ShortcutListView& list) {
    // Lays the rows out now. Otherwise a layout still waiting could give rectangles that do not
    // fit the rows in the picture.
    list.doItemsLayout();
    // The viewport is grabbed and not the whole list, because visualRect() counts from the
    // viewport's corner. Positions and pixels agree at a device pixel ratio of 1.
    const QImage image = list.viewport()->grab().toImage();
    std::vector<int> ink;
    for (int row = 0; row < list.model()->rowCount(); ++row) {
        const QRect mark =
            ShortcutRowDelegate::warning_mark_rect(list.visualRect(list.model()->index(row, 0)));
        int light = 0;
        // bottom() and right() of a QRect are the last row and column inside it, hence <= and not
        // <.
        for (int y = mark.top(); y <= mark.bottom(); ++y) {
            // Each comparison adds 0 or 1. qGray runs from 0 to 255, so a pixel counts as light
            // above 96.
            for (int x = mark.left(); x <= mark.right(); ++x) light += qGray(image.pixel(x, y)) > 0x60;
        }
        ink.push_back(light);
    }
    return ink;
}

// A shown, active window: key events go where the focus is, as they do for a user.
class Keyboard : public ::testing::Test {
protected:
    // Declared before `parts`, so the window is destroyed before its folder is removed.
    QTemporaryDir dir;
    testing::AppParts parts;
    BrevixApp* app = nullptr;

    // May be called again within a test. It then rewrites the same file and replaces the window,
    // so `app` is set anew and widgets fetched earlier must not be used any more.
    void start(const CategoryMap& map) {
        const QString path = dir.filePath(".brevix_data.json");
        ASSERT_TRUE(save_data(map, 0, path).ok());
        parts = testing::make_app(path);
        app = parts.app.get();
        app->show();
        app->activateWindow();
        // Until the window is active the application may have no focus widget, and press() would
        // have nothing to send its key to.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app));
    }
    void SetUp() override {
        // The order gives the rows in the list: addr is 0, sig is 1 and tel is 2.
        start(map_of({{"General", {{"addr", "Main St"}, {"sig", "Ann"}, {"tel", "555"}}}, {"Work", {}}}));
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(focused(), static_cast<Qt::Key>(key), mods);
        // Lets queued work finish, so that a test sees the result of the key and not a state in
        // between.
        QApplication::processEvents();
    }
    SearchEntry* search() const {
        return testing::find_named<SearchEntry>(*app, QStringLiteral("Search shortcuts"));
    }
    // A variable button, by the name a screen reader gives it.
    QPushButton* button(const QString& variable) const {
        return testing::find_named<QPushButton>(*app, QStringLiteral("Insert ") + variable);
    }
    // Where Tab takes the focus, from `from`, `count` times.
    QList<QWidget*> tab_path(QWidget* from, int count) {
        from->setFocus(Qt::TabFocusReason);
        // The starting widget is part of the path, so `count` presses give count + 1 widgets: 4
        // presses are compared with a list of 5.
        QList<QWidget*> path{focused()};
        for (int i = 0; i < count; ++i) {
            press(Qt::Key_Tab);
            path << focused();
        }
        return path;
    }
};

TEST_F(Keyboard, TabWalksTheFormAndReachesTheVariableButtonsOnlyAfterClear) {
    const QList<QWidget*> add_mode = tab_path(app->key_entry(), 4);
    EXPECT_EQ(add_mode, (QList<QWidget*>{app->key_entry(), app->val_entry(), app->add_btn(), app->clear_btn(),
                                         button("(date)")}))
        << "the disabled Delete is skipped";
    // Loading a row makes Delete usable, which puts one more stop between Add and Clear than in
    // the first walk.
    app->_select_row("sig", "Ann");
    const QList<QWidget*> edit_mode = tab_path(app->key_entry(), 9);
    EXPECT_EQ(edit_mode,
              (QList<QWidget*>{app->key_entry(), app->val_entry(), app->add_btn(), app->delete_btn(),
                               app->clear_btn(), button("(date)"), button("(time)"), button("(day)"),
                               button("(month)"), button("(year)")}));
}

TEST_F(Keyboard, TabLeavesTheTextBoxAndCtrlTabTypesATab) {
    app->val_entry()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(app->val_entry(), "a");
    // Plain Tab is taken for moving on, so Ctrl+Tab is the way to get a tab character into the
    // text.
    press(Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClicks(app->val_entry(), "b");
    EXPECT_EQ(app->val_entry()->toPlainText(), QStringLiteral("a\tb"));
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), app->add_btn());
    // Moving on must not type a tab as well.
    EXPECT_EQ(app->val_entry()->toPlainText(), QStringLiteral("a\tb"));
}

TEST_F(Keyboard, ShiftEnterStoresALineFeedAndAStoredLineSeparatorStays) {
    app->key_entry()->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(app->key_entry(), "two");
    press(Qt::Key_Tab);
    QTest::keyClicks(app->val_entry(), "Ann");
    // By default Qt's text boxes insert the line separator U+2028 for Shift+Enter, not a line
    // feed. The test types one break with Return and one with the keypad's Enter, since they are
    // different keys.
    press(Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(app->val_entry(), "Lee");
    press(Qt::Key_Enter, Qt::ShiftModifier | Qt::KeypadModifier);
    QTest::keyClicks(app->val_entry(), "Ltd");
    // Ctrl+Return saves the form without leaving the text box.
    press(Qt::Key_Return, Qt::ControlModifier);
    const QString path = dir.filePath(".brevix_data.json");
    const CategoryMap saved = load_data(path).snippets;
    const Category* general = saved.find("General");
    ASSERT_NE(general, nullptr);
    ASSERT_NE(general->find("two"), nullptr);
    EXPECT_EQ(*general->find("two"), QStringLiteral("Ann\nLee\nLtd"));
    // Looks for the separator in its escaped JSON spelling, directly in the bytes of the file.
    EXPECT_FALSE(read_all(path).contains("\\u2028"));

    // A text that came with a line separator (from a file or a backup) keeps it through an Update.
    const QString kept = QString::fromUtf8("Ann\u2028Lee");
    start(map_of({{"General", {{"sep", kept}}}}));
    app->_select_row("sep", kept);
    app->val_entry()->setFocus(Qt::TabFocusReason);
    // Nothing was edited, so this saves the text just as it was loaded. Reading it back as plain
    // text would turn the separator into a line feed, because QPlainTextEdit does so.
    press(Qt::Key_Return, Qt::ControlModifier);
    const CategoryMap resaved = load_data(path).snippets;
    const Category* reloaded = resaved.find("General");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(*reloaded->find("sep"), kept);
}

TEST_F(Keyboard, SpaceTypesIntoTheTextAfterAClickOnAVariableButtonAndPressesOnlyAButtonReachedByTab) {
    app->val_entry()->setFocus();
    // With the focus on the button, the Space that follows would press it again and insert a
    // second "(date)". So the click must not take the focus.
    QTest::mouseClick(button("(date)"), Qt::LeftButton);
    EXPECT_EQ(focused(), app->val_entry()) << "a click leaves the focus in the text";
    press(Qt::Key_Space);
    EXPECT_EQ(app->val_entry()->toPlainText(), QStringLiteral("(date) "));
    // Reached deliberately with Tab, Space presses the button, as on any button.
    app->clear_btn()->setFocus(Qt::TabFocusReason);
    // Two steps from Clear: the first Tab reaches "(date)", the second "(time)".
    press(Qt::Key_Tab);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), button("(time)"));
    press(Qt::Key_Space);
    EXPECT_EQ(app->val_entry()->toPlainText(), QStringLiteral("(date) (time)"));
    // After the insertion the focus goes back to the text, so typing can go on from there.
    EXPECT_EQ(focused(), app->val_entry());
}

TEST_F(Keyboard, TheListIsWalkedWithArrowsEnterLoadsARowAndDeleteAsksFirst) {
    search()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Tab);
    ASSERT_EQ(focused(), app->list_frame());
    // The list begins at row 0 when it gets the focus, so this moves to row 1, "sig", which Return
    // loads below.
    press(Qt::Key_Down);
    // The keyboard's row is marked, while the list has the focus only.
    const auto edge = [&] {
        const QRect row = app->list_frame()->visualRect(app->list_frame()->currentIndex());
        // The whole window is grabbed, so the point at the left edge of the row, halfway down, is
        // converted from the viewport to the window.
        const QPoint at = app->list_frame()->viewport()->mapTo(app, QPoint(row.left(), row.center().y()));
        return app->grab().toImage().pixelColor(at);
    };
    const QColor marked = edge();
    app->key_entry()->setFocus();
    EXPECT_NE(edge(), marked);
    app->list_frame()->setFocus(Qt::TabFocusReason);
    // The same colour at the same place also shows that the current row did not change while the
    // focus was elsewhere.
    EXPECT_EQ(edge(), marked);
    press(Qt::Key_Return);
    EXPECT_EQ(app->selected_key(), QStringLiteral("sig"));
    EXPECT_EQ(app->key_entry()->text(), QStringLiteral("sig"));
    EXPECT_EQ(app->form_title()->text(), QStringLiteral("EDIT SHORTCUT"));
    EXPECT_EQ(focused(), app->list_frame()) << "the list keeps the focus and its place";
    press(Qt::Key_Down);
    EXPECT_EQ(app->list_frame()->currentIndex().row(), 2);

    // Delete asks; no keeps the shortcut, yes deletes it as the Delete button does.
    press(Qt::Key_Delete);
    // No answer is scripted for the first press, and the shortcut stays: the scripted dialogs then
    // answer no.
    ASSERT_EQ(parts.dialogs->shown.size(), 1u);
    EXPECT_EQ(parts.dialogs->shown[0],
              (testing::ScriptedDialogs::Shown{"question", "Delete Shortcut", "Delete the shortcut 'tel'?"}));
    EXPECT_TRUE(app->snippets().find("General")->contains("tel"));
    // The box is still asked the second time; this is the yes it gets.
    parts.dialogs->answers.push_back(true);
    press(Qt::Key_Delete);
    EXPECT_FALSE(app->snippets().find("General")->contains("tel"));
    EXPECT_EQ(load_data(dir.filePath(".brevix_data.json")).snippets, app->snippets());
    EXPECT_EQ(app->form_title()->text(), QStringLiteral("ADD SHORTCUT"));
}

TEST_F(Keyboard, CtrlFFocusesTheSearchAndEscapeEmptiesIt) {
    app->key_entry()->setFocus();
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(focused(), search());
    // Of addr, sig and tel only "sig" contains "si", so one row is left.
    QTest::keyClicks(search(), "si");
    QApplication::processEvents();
    EXPECT_EQ(app->list_frame()->rows_model().rows().size(), 1u);
    press(Qt::Key_Escape);
    EXPECT_TRUE(search()->text().isEmpty());
    // The text the filter works with is emptied along with the box, which brings all three rows
    // back.
    EXPECT_TRUE(app->search_var()->text().isEmpty());
    EXPECT_EQ(app->list_frame()->rows_model().rows().size(), 3u);
}

TEST_F(Keyboard, TheSidebarIsWalkedWithArrowsAndEnterChoosesACategory) {
    app->toggle_btn()->setFocus(Qt::TabFocusReason);
    // At most five presses, so a sidebar that Tab cannot reach fails at the check below and does
    // not loop for ever.
    for (int i = 0; i < 5 && focused() != app->cat_frame(); ++i) press(Qt::Key_Tab);
    ASSERT_EQ(focused(), app->cat_frame());
    // The sidebar begins at General, the first row; one step down is Work, and Return chooses it.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(app->current_category(), QStringLiteral("Work"));
    EXPECT_EQ(app->cat_frame()->names_model().current(), QStringLiteral("Work"));
}

TEST_F(Keyboard, ScreenReadersGetNamesAndDescriptions) {
    EXPECT_EQ(app->toggle_btn()->accessibleName(), QStringLiteral("Expansion switch: Enable Brevix"));
    EXPECT_TRUE(app->toggle_btn()->accessibleDescription().contains(QStringLiteral("off")));
    EXPECT_EQ(app->status_frame()->accessibleName(), QStringLiteral("Expansion status"));
    // The descriptions are looked up again after the switch, since they have to follow the state
    // and not stay as first set.
    app->toggle_active();
    EXPECT_TRUE(app->toggle_btn()->accessibleDescription().contains(QStringLiteral("on")));
    EXPECT_TRUE(app->status_lbl()->accessibleDescription().contains(QStringLiteral("on")));

    const QModelIndex general = app->cat_frame()->model()->index(0, 0);
    EXPECT_EQ(general.data(Qt::AccessibleTextRole).toString(), QStringLiteral("General"));
    EXPECT_TRUE(general.data(Qt::AccessibleDescriptionRole).toString().startsWith(QStringLiteral("Current")));
    const QModelIndex row = app->list_frame()->model()->index(0, 0);
    // The row's name is the shortcut alone and the text goes into the description, so a screen
    // reader can say the two apart.
    EXPECT_EQ(row.data(Qt::AccessibleTextRole).toString(), QStringLiteral("addr"));
    EXPECT_EQ(row.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Expands to: Main St"));
    for (QWidget* w :
         QList<QWidget*>{app->cat_frame(), app->list_frame(), search(), app->key_entry(), app->val_entry()})
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->metaObject()->className();
}

TEST_F(Keyboard, TheSearchGlyphIsDrawnNotTakenFromAFont) {
    // Taken while the box is empty, as the reference for both checks: the icon is painted now and
    // gone once there is text.
    const QImage empty = search()->grab().toImage();
    const QRect icon = search()->icon_rect();
    int ink = 0;
    for (int y = icon.top(); y <= icon.bottom(); ++y) {
        // The limit of 48 is lower than the one for warning marks, so fainter strokes count here
        // too.
        for (int x = icon.left(); x <= icon.right(); ++x) ink += qGray(empty.pixel(x, y)) > 0x30;
    }
    EXPECT_GT(ink, 8) << "the magnifier is painted";
    QTest::keyClicks(search(), "x");
    const QImage typed = search()->grab().toImage();
    // One pixel is compared, the lower right corner of the icon. It has to change when the typed
    // text takes the place of the hint.
    EXPECT_NE(typed.pixelColor(icon.right(), icon.bottom()), empty.pixelColor(icon.right(), icon.bottom()))
        << "typed text replaces the hint";
}

TEST(UntypableShortcuts, AreMarkedWithWhyInTheirTooltip) {
    QTemporaryDir dir;
    const QString path = dir.filePath(".brevix_data.json");
    ASSERT_TRUE(
        save_data(map_of({{"General",
                           {{"addr", "ok"}, {"My Addr", "spaces"}, {"ADDR", "capitals"}, {"a\tb", "tab"}}}}),
                  0, path)
            .ok());
    testing::AppParts parts = testing::make_app(path);
    BrevixApp& app = *parts.app;
    app.show();
    QApplication::processEvents();
    // Takes a row number. The rows come in the order of the map above: addr, My Addr, ADDR, and
    // the one with a tab.
    const auto tip = [&](int row) {
        return app.list_frame()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(tip(0).isEmpty());
    EXPECT_TRUE(tip(1).contains(QStringLiteral("white space"))) << tip(1).toStdString();
    EXPECT_TRUE(tip(2).contains(QStringLiteral("capitals"))) << tip(2).toStdString();
    // A tab counts as white space just as the blank in "My Addr" does, and gets the same
    // explanation.
    EXPECT_TRUE(tip(3).contains(QStringLiteral("white space"))) << tip(3).toStdString();
    // The tooltip and the painted mark do not reach a screen reader, so the warning has to be in
    // the description too.
    EXPECT_TRUE(app.list_frame()
                    ->model()
                    ->index(1, 0)
                    .data(Qt::AccessibleDescriptionRole)
                    .toString()
                    .contains(QStringLiteral("Warning")));

    const std::vector<int> ink = mark_ink(*app.list_frame());
    EXPECT_EQ(ink[0], 0);
    // Against 0 for a row without a mark, more than 10 light pixels is enough; the exact number
    // depends on how the mark is drawn.
    EXPECT_GT(ink[1], 10);
    EXPECT_GT(ink[2], 10);
}

TEST(ShadowedShortcuts, TheCopyThatCannotFireIsMarkedAndNamesTheCategoryThatWins) {
    QTemporaryDir dir;
    const QString path = dir.filePath(".brevix_data.json");
    // The first category in the map's order wins, not the first by name: "fax" is in Work and in
    // Home and Work's copy counts, although Home comes before Work in the alphabet.
    ASSERT_TRUE(save_data(map_of({{"General", {{"addr", "Main St"}}},
                                  {"Work", {{"addr", "Office"}, {"fax", "555"}}},
                                  {"Home", {{"fax", "777"}}}}),
                          0, path)
                    .ok());
    testing::AppParts parts = testing::make_app(path);
    BrevixApp& app = *parts.app;
    app.show();
    QApplication::processEvents();
    // Reads the rows of the category on show, so a category has to be selected, and its events
    // handled, before its tooltips are asked for.
    const auto tip = [&](int row) {
        return app.list_frame()->model()->index(row, 0).data(Qt::ToolTipRole).toString();
    };
    EXPECT_TRUE(tip(0).isEmpty()) << "the first copy expands";
    // Comparing the whole vector also says that General shows exactly one row.
    EXPECT_EQ(mark_ink(*app.list_frame()), std::vector<int>{0});

    app._select_category("Work");
    QApplication::processEvents();
    // An ASSERT, because the lines below index the rows and the ink by number.
    ASSERT_EQ(app.list_frame()->model()->rowCount(), 2);
    EXPECT_TRUE(tip(0).contains(QStringLiteral("\"General\""))) << tip(0).toStdString();
    EXPECT_TRUE(tip(1).isEmpty()) << "Work's fax is the first fax";
    const std::vector<int> ink = mark_ink(*app.list_frame());
    EXPECT_GT(ink[0], 10);
    EXPECT_EQ(ink[1], 0);
    app._select_category("Home");
    QApplication::processEvents();
    EXPECT_TRUE(tip(0).contains(QStringLiteral("\"Work\""))) << tip(0).toStdString();

    // What the mark says is what the keyboard does.
    app.toggle_active();
    // The window is showing Home here, and General's text still comes out: the category on show
    // has no say in which copy expands.
    EXPECT_EQ(parts.service->simulate_expansion(U"addr"), U"Main St");
    EXPECT_EQ(parts.service->simulate_expansion(U"fax"), U"555");

    // Once the winner is gone, the other copy expands and its mark goes.
    app._select_category("General");
    // delete_selected() works on the row loaded in the form, so it has to be selected first. No
    // answer is scripted, as this way of deleting goes through without one.
    app._select_row("addr", "Main St");
    app.delete_selected();
    app._select_category("Work");
    QApplication::processEvents();
    EXPECT_TRUE(tip(0).isEmpty()) << tip(0).toStdString();
    EXPECT_EQ(mark_ink(*app.list_frame())[0], 0);
    // Expansion was not switched off and on again, so the deletion alone must have brought the
    // service up to date.
    EXPECT_EQ(parts.service->simulate_expansion(U"addr"), U"Office");
}

}  // namespace
}  // namespace brevix
