/*
 * Runs a whole BrevixApp window through its widgets and public methods, then checks what it
 * displays, what its store holds and what its data file contains. A test writes a category map to
 * a file in a temporary directory, or leaves the file out, and opens a window on it with a fake
 * abbreviation service and scripted dialogs behind it. Input goes in as clicks, keys or direct
 * calls, and the helpers read the result back from the views' models instead of trusting the
 * store. Replies for dialogs are queued before the action that asks for them, and the dialogs
 * shown are recorded for comparison. Work posted by a click needs a run of the event loop before
 * it can be checked.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "app/brevix_app.h"
#include "app_harness.h"
#include "event_pump.h"
#include "find_named.h"
#include "map_fixtures.h"
#include "qt_print.h"
#include "ui/category_list_model.h"
#include "ui/category_list_view.h"
#include "ui/donate.h"
#include "ui/search_entry.h"
#include "ui/selection.h"
#include "ui/shortcut_list_model.h"
#include "ui/shortcut_list_view.h"
#include "ui/snippet_editor.h"

namespace brevix {
namespace {

using Shortcuts = std::vector<std::pair<QString, QString>>;

// Builds the expected or starting map from nested lists. Categories and shortcuts are put in as
// written, which matters because tests compare the order of rows, for instance Work before General
// when General was added later. A shortcut written twice in one category keeps its last text.
CategoryMap map_of(std::initializer_list<std::pair<QString, Shortcuts>> categories) {
    CategoryMap map;
    for (const auto& [name, shortcuts] : categories) {
        // The subscript creates the category even when its list of shortcuts is empty, so
        // {kGeneralCategory, {}} gives an empty General and not a map without General. Several
        // tests depend on that difference.
        Category& category = map[name];
        for (const auto& [k, v] : shortcuts) category.insert_or_assign(k, v);
    }
    return map;
}

// Decodes UTF-8 explicitly because expected texts hold characters outside ASCII, such as the dot
// in "● OFF" and the bullet in "3 shown  •  4 total".
QString q(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Receives URLs in place of the desktop's browser. QDesktopServices calls its handler by slot name
// through the meta-object, so the class needs Q_OBJECT and a slot whose name matches the string
// given at registration. Being declared in a .cpp file, it also needs the moc include at the end.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

// Holds one window and the two test doubles behind it. A test calls start() or open() before
// anything else, since the other helpers dereference app. Either may be called again within a
// test, which the table-driven tests do to give each case a fresh window.
class WindowTest : public ::testing::Test {
protected:
    // Declared before app so that it is destroyed after it: the window is gone by the time the
    // directory and its data file are removed.
    QTemporaryDir dir;
    // This and dialogs are plain pointers that the fixture never deletes. They are null until
    // open() sets them, and open() replaces them together with app.
    FakeAbbreviationService* service = nullptr;
    testing::ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<BrevixApp> app;

    QString path() const { return dir.filePath(QStringLiteral(".brevix_data.json")); }

    // Goes through the file instead of filling the store directly, so each test also exercises
    // loading. It has to return void because ASSERT_TRUE leaves the enclosing function with a
    // plain return.
    void start(const CategoryMap& map, ExpansionCount count = 0) {
        ASSERT_TRUE(save_data(map, count, path()).ok());
        open(path());
    }
    // The file need not exist, which is how the fresh-store test uses it. Assigning app at the end
    // destroys the window of an earlier call, after service and dialogs already point to the new
    // one's doubles.
    void open(const QString& data_file) {
        testing::AppParts parts = testing::make_app(data_file);
        service = parts.service;
        dialogs = parts.dialogs;
        app = std::move(parts.app);
    }
    // Processing events lets the show and layout events arrive, so that sizes, positions and
    // visibility read afterwards are those of a laid-out window.
    void show() {
        app->show();
        QApplication::processEvents();
    }
    // Work that clicks post runs once the event loop is free.
    static void settle() { QApplication::processEvents(); }

    // Reads the file anew on each call, so it reflects what is on disk at that moment and nothing
    // cached by the window.
    CategoryMap saved() const { return load_data(path()).snippets; }
    // Compares without running the event loop first. A change made by a direct call such as
    // add_snippet() therefore has to be in the file by the time that call returns.
    void expect_saved() const {
        EXPECT_EQ(saved(), app->snippets()) << "the data file lags behind the window";
    }

    // Names in the order of the sidebar's rows, taken from the view's model, so a sidebar that did
    // not follow the store is noticed.
    QStringList category_names() const { return app->cat_frame()->names_model().names(); }
    // Names of the rows in the current look.
    QStringList current_buttons() const {
        QStringList names;
        for (const QString& name : category_names()) {
            // The result is empty when the current category has no row, as when General is current
            // but the file holds just Work. Comparing with a one-name list therefore checks that
            // the row exists as well as that it is current.
            if (name == app->cat_frame()->names_model().current()) names << name;
        }
        return names;
    }
    // Clicks the middle of the row as a user would. The layout is forced first because a list view
    // may postpone laying out its items, and row_rect() would then give an outdated place.
    void click_category(const QString& name, Qt::MouseButton button = Qt::LeftButton) {
        app->cat_frame()->doItemsLayout();
        const QRect rect = app->cat_frame()->row_rect(name);
        ASSERT_FALSE(rect.isEmpty()) << "no category row " << name.toStdString();
        QTest::mouseClick(app->cat_frame()->viewport(), button, {}, rect.center());
        settle();
    }
    // Refers to the model's own rows, so it has to be read again after a change instead of being
    // kept.
    const std::vector<ShortcutRow>& rows() const { return app->list_frame()->rows_model().rows(); }
    // Shortcuts as the list presents them, after the current category and the search have been
    // applied, in row order.
    QStringList listed() const {
        QStringList keys;
        for (const ShortcutRow& r : rows()) keys << r.shortcut;
        return keys;
    }
    // Reads the selected flag of the listed rows, which can differ from app->selected_key(): a
    // selected shortcut that is filtered out has no row here, and after "Clear" a row keeps its
    // flag until the list is rebuilt.
    QStringList selected_rows() const {
        QStringList keys;
        for (const ShortcutRow& r : rows()) {
            if (r.selected) keys << r.shortcut;
        }
        return keys;
    }
    QLineEdit* search_entry() const { return testing::find_named<QLineEdit>(*app, q("Search shortcuts")); }
    QPushButton* button_named(const char* name) const {
        return testing::find_named<QPushButton>(*app, q(name));
    }
    // Types key by key, so the list passes through each prefix on the way: "off" goes through the
    // empty text, "o" and "of". Clearing first keeps the text of an earlier search from being
    // extended.
    void search(const QString& text) {
        search_entry()->clear();
        QTest::keyClicks(search_entry(), text);
    }
    void fill_form(const QString& key, const QString& value) {
        app->key_entry()->setText(key);
        app->val_entry()->setPlainText(value);
    }
    // A negative x_offset means the middle of the row; otherwise it is the distance in pixels from
    // the row's left edge, so 20 and 200 hit different parts of the same row. The vertical
    // position is the middle in both cases.
    void click_row(int row, int x_offset = -1) {
        app->list_frame()->doItemsLayout();
        const QRect rect = app->list_frame()->visualRect(app->list_frame()->model()->index(row, 0));
        const QPoint at = x_offset < 0 ? rect.center() : QPoint(rect.left() + x_offset, rect.center().y());
        QTest::mouseClick(app->list_frame()->viewport(), Qt::LeftButton, {}, at);
        settle();
    }
    // Title, button text and the state of Delete must agree. A form caught halfway between modes
    // fails both this and in_edit_mode(), so the two are not simply opposites and a test asserts
    // the one it expects.
    bool in_add_mode() const {
        return app->form_title()->text() == q("ADD SHORTCUT") &&
               app->add_btn()->text() == q("Add Shortcut") && !app->delete_btn()->isEnabled();
    }
    bool in_edit_mode() const {
        return app->form_title()->text() == q("EDIT SHORTCUT") && app->add_btn()->text() == q("Update") &&
               app->delete_btn()->isEnabled();
    }
    // Shortcuts the fake service holds, in an order that tests compare: those registered on their
    // own after a change come behind the earlier ones.
    QStringList registered() const { return testing::registered(*service); }
};

using Shown = testing::ScriptedDialogs::Shown;
// The record a warning dialog leaves behind, as kind, title and text, ready to compare with an
// entry of dialogs->shown.
Shown warning(const char* text) {
    return {q("warning"), q("Brevix"), q(text)};
}

// Renders the widget into an image instead of reading the screen, so windows lying over it do not
// matter. The point is counted from the widget's own top left corner, which matches the image's
// pixels at a device pixel ratio of 1.
QColor pixel_of(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

// The window is never shown here, so the texts have to be in place once it has been constructed.
// The 7 written to the file must come back in the counter's label.
TEST_F(WindowTest, FirstLook) {
    start(map_of({{kGeneralCategory, {}}}), 7);
    EXPECT_EQ(app->toggle_btn()->text(), q("Enable Brevix"));
    EXPECT_EQ(app->status_lbl()->text(), q("● OFF"));
    EXPECT_EQ(app->form_title()->text(), q("ADD SHORTCUT"));
    EXPECT_EQ(app->add_btn()->text(), q("Add Shortcut"));
    EXPECT_FALSE(app->delete_btn()->isEnabled());
    EXPECT_TRUE(app->key_entry()->text().isEmpty());
    EXPECT_EQ(app->key_entry()->placeholderText(), q("e.g.  addr"));
    EXPECT_EQ(SearchEntry::hint_text(), q("Search shortcuts..."));
    for (QLineEdit* entry : {app->key_entry(), search_entry()}) {
        // Style sheet colours reach a widget's palette when it is polished, which normally happens
        // at the first show. Without this call the palette could still hold the default colours.
        entry->ensurePolished();
        EXPECT_EQ(entry->palette().color(QPalette::PlaceholderText), QColor(q("#666666")));
        EXPECT_EQ(entry->palette().color(QPalette::Text), QColor(q("#ffffff")));
    }
    EXPECT_EQ(app->use_count_lbl()->text(), q("7 total expansions"));
    // An empty list leaves the count blank instead of saying "0 shown".
    EXPECT_EQ(app->snippet_count()->text(), QString());
}

TEST_F(WindowTest, EveryTextIsInOutfitButTheProductName) {
    start(map_of({{kGeneralCategory, {}}}));
    QStringList products;
    for (QWidget* w : app->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(w);
        // Containers and other widgets without text of their own are skipped, since their font is
        // not visible anywhere. The casts also accept subclasses of these four types.
        const bool has_text = label || qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w) ||
                              qobject_cast<QPlainTextEdit*>(w);
        if (!has_text) continue;
        const QString family = w->font().family();
        // An exact match, so "Enable Brevix" or a longer label that mentions the name still has to
        // use the common font.
        if (label && label->text() == q("Brevix")) {
            products << family;
            continue;
        }
        EXPECT_EQ(family, q("Outfit ExtraLight"))
            << w->metaObject()->className() << " " << (label ? label->text().toStdString() : std::string());
    }
    // Comparing the whole list also requires that exactly one label carries the bare product name.
    EXPECT_EQ(products, QStringList{q("Teko Light")});
}

// A font or a text that outgrows its place would be cut off in the window.
TEST_F(WindowTest, EveryTextFitsItsControl) {
    // The nine-digit count makes the counter's label much wider than an ordinary count would.
    start(map_of({{kGeneralCategory, {{q("addr"), q("Main St")}}}}), 123456789);
    show();
    // The first pass measures with the switch off and the second with it on, because the switch
    // and the status change their texts. The toggle at the end of the body prepares the next pass.
    for (const bool on : {false, true}) {
        int checked = 0;
        for (QPushButton* button : app->findChildren<QPushButton*>()) {
            if (!button->isVisible()) continue;
            ++checked;
            // The width the text takes in the button's actual font, compared with the room inside
            // the button's margins.
            const int needed = button->fontMetrics().horizontalAdvance(button->text());
            EXPECT_LE(needed, button->contentsRect().width()) << button->text().toStdString() << " on " << on;
        }
        for (QLabel* label : app->findChildren<QLabel*>()) {
            if (!label->isVisible() || label->text().isEmpty()) continue;
            ++checked;
            // A label's minimum size hint is derived from its text and font, so a label narrower
            // than that would cut the text.
            EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
        }
        // Invisible controls are skipped above, so without a lower bound the loops could pass
        // having measured nothing.
        EXPECT_GE(checked, 20) << "the window's controls were not shown";
        app->toggle_active();
        QApplication::processEvents();
    }
}

TEST_F(WindowTest, FixedSizesHoldWhateverTheTexts) {
    start(map_of({{kGeneralCategory, {}}}));
    show();
    EXPECT_EQ(app->status_frame()->size(), QSize(80, 28));
    EXPECT_EQ(app->status_frame()->parentWidget()->height(), 64);
    // The status text changes from "● OFF" to "● ON" here, and the same sizes are then required
    // again.
    app->toggle_active();
    QApplication::processEvents();
    EXPECT_EQ(app->status_frame()->size(), QSize(80, 28));
    EXPECT_EQ(app->status_frame()->parentWidget()->height(), 64);
    EXPECT_EQ(app->key_entry()->size(), QSize(110, 34));
    EXPECT_EQ(app->val_entry()->height(), 56);
    EXPECT_EQ(search_entry()->height(), 36);
    EXPECT_EQ(app->cat_frame()->parentWidget()->width(), 150);
    // Header, divider, toolbar and the form's left margin all start 24 px in.
    EXPECT_EQ(app->toggle_btn()->mapTo(app.get(), QPoint()).x(), 24);
    // 64 px of header, 1 px of divider and 14 px into the toolbar put the button's top at 79.
    EXPECT_EQ(app->toggle_btn()->mapTo(app.get(), QPoint()).y(), 64 + 1 + 14);
    // The point (80, 0) is just past the pill's right edge, as the pill is 80 px wide. Subtracting
    // its place in the window from the window's width leaves the right margin, 24 px.
    EXPECT_EQ(app->width() - app->status_frame()->mapTo(app.get(), QPoint(80, 0)).x(), 24);
    // The pill is centred in the header: (64 - 28) / 2 = 18.
    EXPECT_EQ(app->status_frame()->mapTo(app.get(), QPoint()).y(), 18);
}

TEST_F(WindowTest, VariableButtonsInsertTheirOwnTextAtTheCursor) {
    start(map_of({{kGeneralCategory, {}}}));
    show();
    app->val_entry()->setPlainText(q("Hello world"));
    QTextCursor cursor = app->val_entry()->textCursor();
    // This sets the anchor behind the "wo" of "world"; the next call moves just the cursor back to
    // 6. Anchor and cursor then differ, which shows which of the two the insertion uses.
    cursor.setPosition(8);
    cursor.setPosition(6,
                       QTextCursor::KeepAnchor);  // "wo" selected, the cursor before it: kept, not replaced
    app->val_entry()->setTextCursor(cursor);
    // Focus is moved away from the text box so that the check below proves the button brings it
    // back.
    app->key_entry()->setFocus();
    QTest::mouseClick(button_named("Insert (month)"), Qt::LeftButton);
    // "Hello " is six characters long, so inserting at position 6 puts the variable directly
    // before "world" and leaves the selected "wo" in place.
    EXPECT_EQ(app->val_entry()->toPlainText(), q("Hello (month)world"));
    EXPECT_EQ(app->focusWidget(), app->val_entry());
    for (const char* variable : {"(date)", "(time)", "(day)", "(year)"}) {
        // The box is emptied before each click, so its whole content must be the variable of that
        // button alone.
        app->val_entry()->clear();
        QTest::mouseClick(button_named(("Insert " + std::string(variable)).c_str()), Qt::LeftButton);
        EXPECT_EQ(app->val_entry()->toPlainText(), q(variable));
    }
}

// Five variables have buttons; the text box's menu offers every one, the caret and the clipboard too.
TEST_F(WindowTest, TheTextBoxMenuInsertsEveryVariable) {
    start(map_of({{kGeneralCategory, {}}}));
    show();
    auto* editor = app->findChild<SnippetEditor*>();
    ASSERT_NE(editor, nullptr);
    // The menu is handed over to the caller, so it is held here. It is never opened; its actions
    // are triggered directly.
    std::unique_ptr<QMenu> menu(editor->text_box_menu());
    QMenu* variables = nullptr;
    // The submenu is found by its title instead of its position, because the menu has other
    // entries whose number this test does not fix.
    for (QAction* action : menu->actions()) {
        if (action->text() == q("Insert Variable")) variables = action->menu();
    }
    ASSERT_NE(variables, nullptr);
    QStringList offered;
    for (QAction* action : variables->actions()) offered << action->text();
    EXPECT_EQ(offered,
              QStringList({q("(date)"), q("(date_short)"), q("(time)"), q("(time_24)"), q("(day)"),
                           q("(month)"), q("(year)"), q("(cursor)"), q("(clipboard)"), q("(input:Name)")}));
    app->val_entry()->setPlainText(q("Dear ,"));
    QTextCursor cursor = app->val_entry()->textCursor();
    // "Dear " is five characters, so the caret stands between the space and the comma.
    cursor.setPosition(5);
    app->val_entry()->setTextCursor(cursor);
    // Index 7, counted from 0, is "(cursor)" in the list compared above. A variable inserted
    // before it would shift this index.
    variables->actions()[7]->trigger();
    EXPECT_EQ(app->val_entry()->toPlainText(), q("Dear (cursor),"));
}

TEST_F(WindowTest, SwitchLooksOffAndOn) {
    start(map_of({{kGeneralCategory, {}}}));
    show();
    struct Look {
        const char* toggle_text;
        const char* toggle_fill;
        const char* status_text;
        const char* pill_fill;
    };
    const Look off{"Enable Brevix", "#ffffff", "● OFF", "#1a1a1a"};
    const Look on{"Disable Brevix", "#1e1e1e", "● ON", "#888888"};
    // Found as a screen reader finds it, and pressed as a user does.
    QPushButton* toggle = button_named("Expansion switch");
    ASSERT_EQ(toggle, app->toggle_btn());
    // Each look is checked before the click at the end of the body, which leads to the next one.
    // Starting and ending with off covers switching on and switching back.
    for (const Look& look : {off, on, off}) {
        EXPECT_EQ(toggle->text(), q(look.toggle_text));
        EXPECT_EQ(toggle->accessibleName(), q("Expansion switch: ") + q(look.toggle_text));
        EXPECT_EQ(app->status_lbl()->text(), q(look.status_text));
        // A point in the button's fill beside the text; the colour would be unpredictable where a
        // glyph is drawn.
        EXPECT_EQ(pixel_of(toggle, {12, 19}), QColor(look.toggle_fill)) << look.toggle_text;
        EXPECT_EQ(pixel_of(app->status_frame(), {8, 14}), QColor(look.pill_fill)) << look.toggle_text;
        // The hover colour is read from the style sheet and not from pixels, and must be the same
        // whether the switch is on or off.
        EXPECT_TRUE(toggle->styleSheet().contains(q(":hover { background-color: #dddddd; }")));
        QTest::mouseClick(toggle, Qt::LeftButton);
    }
}

TEST_F(WindowTest, SpareRoomGoesOnlyWhereItShould) {
    start(map_of({{kGeneralCategory, {{q("a"), q("b")}}}}));
    show();
    QWidget* header = app->status_frame()->parentWidget();
    QWidget* toolbar = app->toggle_btn()->parentWidget();
    // The button's parent is an inner container and the form is one level further up. Another
    // layer in the layout would make this pick the wrong widget.
    QWidget* form = app->add_btn()->parentWidget()->parentWidget();
    QWidget* sidebar = app->cat_frame()->parentWidget();
    // The text box and the search entry are in this list because just their height is fixed; their
    // widths are expected to grow further down.
    const QList<QWidget*> fixed_height = {header, toolbar, form, app->val_entry(), search_entry()};
    const QList<QWidget*> fixed_width = {sidebar, app->key_entry(), app->add_btn(), app->toggle_btn(),
                                         app->status_frame()};
    // Measured through a function so that the same widgets, in the same order, can be compared
    // before and after the resize.
    auto heights = [&] {
        QList<int> h;
        for (QWidget* w : fixed_height) h << w->height();
        return h;
    };
    auto widths = [&] {
        QList<int> h;
        for (QWidget* w : fixed_width) h << w->width();
        return h;
    };
    const QList<int> h0 = heights();
    const QList<int> w0 = widths();
    const QSize cat0 = app->cat_frame()->size();
    const QSize list0 = app->list_frame()->size();
    const int val0 = app->val_entry()->width();
    const int search0 = search_entry()->width();

    // The growth checked below is exactly 100 and 200 px only if the window opens at 680 by 740. A
    // different starting size has to be changed here as well.
    app->resize(680 + 100, 740 + 200);
    QApplication::processEvents();
    EXPECT_EQ(heights(), h0);
    EXPECT_EQ(widths(), w0);
    // The sidebar's list and the shortcut list stand side by side, so each takes the full 200 px
    // of extra height, while the extra width goes to the shortcut list alone.
    EXPECT_EQ(app->cat_frame()->height(), cat0.height() + 200);
    EXPECT_EQ(app->list_frame()->height(), list0.height() + 200);
    EXPECT_EQ(app->cat_frame()->width(), cat0.width());
    EXPECT_EQ(app->list_frame()->width(), list0.width() + 100);
    EXPECT_EQ(app->val_entry()->width(), val0 + 100);
    EXPECT_EQ(search_entry()->width(), search0 + 100);
    // The pill keeps its distance to the right edge, so it moves along with the wider window.
    EXPECT_EQ(app->width() - app->status_frame()->mapTo(app.get(), QPoint(80, 0)).x(), 24);

    // No minimum size: the window can be made smaller than its contents.
    app->resize(200, 150);
    QApplication::processEvents();
    // A minimum size imposed by the layout would have made the window larger than the 200 by 150
    // asked for.
    EXPECT_EQ(app->size(), QSize(200, 150));
}

TEST_F(WindowTest, DonateOpensTheDonationPage) {
    start(map_of({{kGeneralCategory, {}}}));
    UrlCatcher catcher;
    // From here on, opening an https URL calls the catcher instead of starting a browser. The
    // scheme has to be that of DONATE_URL, otherwise the click would bypass the catcher.
    QDesktopServices::setUrlHandler(q("https"), &catcher, "open");
    QTest::mouseClick(button_named("Donate"), Qt::LeftButton);
    // The handler is registered for the whole process, while the catcher lives on this test's
    // stack, so it is removed before the catcher goes out of scope.
    QDesktopServices::unsetUrlHandler(q("https"));
    EXPECT_EQ(catcher.opened, QList<QUrl>{QUrl(DONATE_URL)});
    // Two invalid URLs could compare equal above, so validity is checked separately.
    EXPECT_TRUE(QUrl(DONATE_URL).isValid());
}

TEST_F(WindowTest, SearchEntryDrivesTheList) {
    start(map_of(
        {{kGeneralCategory,
          {{q("addr"), q("221B Baker Street")}, {q("sig"), q("Best regards")}, {q("tel"), q("555 STREET")}}},
         {q("Work"), {{q("addr"), q("Office")}}}}));
    EXPECT_EQ(listed(), (QStringList{q("addr"), q("sig"), q("tel")}));
    // Three shortcuts are in General, the current category, and the fourth is the one in Work: the
    // total covers the whole store, not just the category listed.
    EXPECT_EQ(app->snippet_count()->text(), q("3 shown  •  4 total"));
    struct Case {
        const char* typed;
        QStringList listed;
        const char* count;
        const char* message;
    };
    // The search ignores case and surrounding blanks and looks at both shortcut and text: "street"
    // finds "221B Baker Street" and "555 STREET". Blanks alone do not filter. "office" occurs only
    // in Work, so it finds nothing while General is current.
    const Case cases[] = {
        {"ADDR", {q("addr")}, "1 shown  •  4 total", ""},
        {"street", {q("addr"), q("tel")}, "2 shown  •  4 total", ""},
        {"  Regards ", {q("sig")}, "1 shown  •  4 total", ""},
        {"   ", {q("addr"), q("sig"), q("tel")}, "3 shown  •  4 total", ""},
        {"office", {}, "", "No shortcuts match your search."},
    };
    for (const Case& c : cases) {
        search(q(c.typed));
        // The search variable keeps the text exactly as typed; blanks are disregarded just for the
        // matching.
        EXPECT_EQ(app->search_var()->text(), q(c.typed));
        EXPECT_EQ(listed(), c.listed) << c.typed;
        EXPECT_EQ(app->snippet_count()->text(), q(c.count)) << c.typed;
        EXPECT_EQ(app->list_frame()->message(), q(c.message)) << c.typed;
    }
    // Changing the category keeps the search.
    search(q("off"));
    app->_select_category(q("Work"));
    // "off" matches the text "Office" in Work, so one row is left. In General the same search
    // found none.
    EXPECT_EQ(listed(), QStringList{q("addr")});
    EXPECT_EQ(search_entry()->text(), q("off"));
}

TEST_F(WindowTest, EmptyListsSayWhy) {
    start(map_of({{kGeneralCategory, {}}, {q("Work"), {{q("a"), q("b")}}}}));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
    EXPECT_EQ(app->snippet_count()->text(), QString());
    // A search of blanks counts as no search, so the message is about the empty category. With
    // "zzz" below, the same empty category gets the message about the search.
    search(q("   "));
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
    search(q("zzz"));
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts match your search."));
}

TEST_F(WindowTest, MissingCurrentCategoryListsAsEmptyAndIsCreatedByAnAdd) {
    // The file has no General, yet General is the current category after loading. It gets no row
    // in the sidebar and is not added to the map until something is stored in it.
    start(map_of({{q("Work"), {{q("a"), q("b")}}}}));
    EXPECT_EQ(app->current_category(), kGeneralCategory);
    EXPECT_EQ(category_names(), QStringList{q("Work")});
    EXPECT_TRUE(current_buttons().isEmpty());
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
    fill_form(q("x"), q("y"));
    app->add_snippet();
    // The new category comes after Work, in the order it was created.
    EXPECT_EQ(app->snippets(),
              map_of({{q("Work"), {{q("a"), q("b")}}}, {kGeneralCategory, {{q("x"), q("y")}}}}));
    expect_saved();
    EXPECT_EQ(category_names(), (QStringList{q("Work"), kGeneralCategory}));
    EXPECT_EQ(current_buttons(), QStringList{kGeneralCategory});
}

TEST_F(WindowTest, ClickAnywhereOnARowSelectsIt) {
    start(map_of({{kGeneralCategory, {{q("addr"), q("line one\nline two")}, {q("sig"), q("Regards")}}}}));
    show();
    for (int x : {-1, 20, 200}) {  // the row's middle, the chip, the preview
        // Back to add mode before each click, so that edit mode afterwards can only come from this
        // click and not from the previous pass.
        app->_clear_form();
        click_row(0, x);
        EXPECT_EQ(app->selected_key(), q("addr")) << x;
        EXPECT_EQ(app->selected_category(), kGeneralCategory);
        EXPECT_EQ(app->key_entry()->text(), q("addr"));
        EXPECT_EQ(app->val_entry()->toPlainText(), q("line one\nline two"))
            << "the full text, not the preview";
        EXPECT_TRUE(in_edit_mode());
        EXPECT_EQ(selected_rows(), QStringList{q("addr")});
    }
    click_row(1);
    EXPECT_EQ(selected_rows(), QStringList{q("sig")});
    EXPECT_EQ(app->key_entry()->text(), q("sig"));
    // "Clear" does not rebuild the list: the row keeps its look until the next rebuild.
    QTest::mouseClick(app->clear_btn(), Qt::LeftButton);
    EXPECT_TRUE(in_add_mode());
    EXPECT_TRUE(app->key_entry()->text().isEmpty());
    EXPECT_TRUE(app->val_entry()->toPlainText().isEmpty());
    EXPECT_EQ(selected_rows(), QStringList{q("sig")});
    // The rebuild takes the selected flags from the actual selection, which "Clear" has already
    // emptied.
    app->_refresh_list();
    EXPECT_TRUE(selected_rows().isEmpty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(WindowTest, SelectionLooksSelectedOnlyInItsOwnCategory) {
    // The same shortcut exists in both categories with different texts, so a row marked by its
    // shortcut alone would look selected in Work too.
    start(map_of({{kGeneralCategory, {{q("x"), q("general")}}}, {q("Work"), {{q("x"), q("work")}}}}));
    app->_select_row(q("x"), q("general"));
    EXPECT_EQ(selected_rows(), QStringList{q("x")});
    dialogs->texts.push_back(q("Work"));
    app->add_category();  // an existing name: Work becomes current, the selection stays
    EXPECT_EQ(app->current_category(), q("Work"));
    EXPECT_TRUE(in_edit_mode());
    EXPECT_EQ(listed(), QStringList{q("x")});
    EXPECT_TRUE(selected_rows().isEmpty());
    // A selected shortcut hidden by the search stays selected in the editor.
    dialogs->texts.push_back(kGeneralCategory);
    app->add_category();
    EXPECT_EQ(selected_rows(), QStringList{q("x")});
    // "nothing" matches neither "x" nor "general", so the selected row disappears from the list
    // while the form goes on editing it.
    search(q("nothing"));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(app->selected_key(), q("x"));
    EXPECT_TRUE(in_edit_mode());
}

TEST_F(WindowTest, AddShortcutValidatesInOrder) {
    start(map_of({{kGeneralCategory, {}}}));
    // The bytes of the file before any attempt, to show at the end that rejected input caused no
    // write.
    const QByteArray before = [&] {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    struct Case {
        const char* key;
        const char* value;
        const char* warning;
    };
    // The checks run in a fixed order, and just the first failure is reported: an empty keyword,
    // then an empty text, then a space in the keyword. So "a b" with no text gets the warning
    // about the text, and with a text the one about spaces. Keyword and text count as empty when
    // they hold nothing but blanks or line breaks.
    const Case cases[] = {
        {"", "", "Please enter a shortcut keyword."},
        {"   ", "text", "Please enter a shortcut keyword."},
        {"a b", "", "Please enter the expansion text."},
        {"k", " \n\n  ", "Please enter the expansion text."},
        {"a b", "text", "Shortcut cannot contain spaces."},
    };
    for (const Case& c : cases) {
        // The record of dialogs grows from call to call, so it is emptied for the comparison with
        // a single warning.
        dialogs->shown.clear();
        fill_form(q(c.key), q(c.value));
        app->add_snippet();
        EXPECT_EQ(dialogs->shown, std::vector<Shown>{warning(c.warning)}) << c.key;
        EXPECT_EQ(app->key_entry()->text(), q(c.key)) << "the form keeps what was typed";
        EXPECT_EQ(app->val_entry()->toPlainText(), q(c.value));
        EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {}}}));
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(WindowTest, AddStoresTrimmedLowerCasedAndReturnsToAddMode) {
    start(map_of({{kGeneralCategory, {{q("old"), q("x")}}}}));
    // The keyword becomes "addr". The text loses the blank lines and spaces at both ends but keeps
    // the empty line between its two paragraphs.
    fill_form(q("  AdDr  "), q("\n\n  221B Baker Street\n\nLondon  \n\n"));
    QTest::mouseClick(app->add_btn(), Qt::LeftButton);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(
        app->snippets(),
        map_of({{kGeneralCategory, {{q("old"), q("x")}, {q("addr"), q("221B Baker Street\n\nLondon")}}}}));
    expect_saved();
    EXPECT_EQ(listed(), (QStringList{q("old"), q("addr")}));
    EXPECT_TRUE(in_add_mode());
    EXPECT_TRUE(app->key_entry()->text().isEmpty());
    // An existing shortcut gets its new text in its old place, without a question.
    fill_form(q("OLD"), q("y"));
    // "OLD" is lower-cased before the lookup, so it meets the existing "old" and replaces its
    // text, although the form is in add mode.
    app->add_snippet();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_EQ(listed(), (QStringList{q("old"), q("addr")}));
    EXPECT_EQ(*app->snippets().find(kGeneralCategory)->find(q("old")), q("y"));
    expect_saved();
}

TEST_F(WindowTest, UpdateInPlaceOrUnderAChangedShortcut) {
    start(map_of({{kGeneralCategory, {{q("a"), q("1")}, {q("b"), q("2")}, {q("c"), q("3")}}}}));
    app->_select_row(q("b"), q("2"));
    app->val_entry()->setPlainText(q("two"));
    // The keyword is unchanged, so the text is replaced where it stands and b stays between a and
    // c.
    app->add_snippet();
    EXPECT_EQ(app->snippets(),
              map_of({{kGeneralCategory, {{q("a"), q("1")}, {q("b"), q("two")}, {q("c"), q("3")}}}}));
    EXPECT_TRUE(in_add_mode());
    expect_saved();

    app->_select_row(q("a"), q("1"));
    app->key_entry()->setText(q("z"));
    // With a changed keyword the result is a new entry: "z" is appended with the text "1" from the
    // form, and the selected "a" stays as it was.
    app->add_snippet();
    EXPECT_EQ(app->snippets(),
              map_of({{kGeneralCategory,
                       {{q("a"), q("1")}, {q("b"), q("two")}, {q("c"), q("3")}, {q("z"), q("1")}}}}));
    EXPECT_EQ(listed(), (QStringList{q("a"), q("b"), q("c"), q("z")}));
    expect_saved();
}

TEST_F(WindowTest, DeleteRemovesTheSelectedShortcutFromItsOwnCategory) {
    start(
        map_of({{kGeneralCategory, {{q("a"), q("1")}, {q("b"), q("2")}}}, {q("Work"), {{q("a"), q("w")}}}}));
    // Nothing selected: nothing at all happens.
    fill_form(q("a"), q("typed"));
    // Deleting goes by the selection and not by the entry. "a" exists in General, but it was only
    // typed, so it is left alone.
    app->delete_selected();
    EXPECT_EQ(app->key_entry()->text(), q("a"));
    // A disabled button does nothing even while a shortcut is selected.
    app->_select_row(q("a"), q("1"));
    // Disabled by hand, because selecting a row enables it. Selecting again further down enables
    // it once more.
    app->delete_btn()->setEnabled(false);
    QTest::mouseClick(app->delete_btn(), Qt::LeftButton);
    EXPECT_EQ(app->snippets().find(kGeneralCategory)->size(), 2u);
    app->_clear_form();

    // The selected shortcut goes, whatever the entry shows by then.
    app->_select_row(q("a"), q("1"));
    app->key_entry()->setText(q("b"));
    QTest::mouseClick(app->delete_btn(), Qt::LeftButton);
    EXPECT_EQ(app->snippets(),
              map_of({{kGeneralCategory, {{q("b"), q("2")}}}, {q("Work"), {{q("a"), q("w")}}}}));
    EXPECT_TRUE(in_add_mode());
    expect_saved();

    // Selected in Work, then General made current through the dialog: Delete still removes it from Work,
    // while Update would store into General.
    app->_select_category(q("Work"));
    app->_select_row(q("a"), q("w"));
    dialogs->texts.push_back(kGeneralCategory);
    // The name already exists, so no category is added and General merely becomes current. Unlike
    // a click on a category, this keeps the selection made in Work.
    app->add_category();
    EXPECT_TRUE(in_edit_mode());
    app->delete_selected();
    EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {{q("b"), q("2")}}}, {q("Work"), {}}}));
    expect_saved();

    // A selection that is gone by the time of Delete: nothing removed, the form cleared.
    app->_select_row(q("gone"), q("x"));
    // "gone" is in no category, so the selection points to nothing that could be removed. The form
    // still returns to add mode and both categories stay as they were.
    app->delete_selected();
    EXPECT_TRUE(in_add_mode());
    EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {{q("b"), q("2")}}}, {q("Work"), {}}}));
}

TEST_F(WindowTest, KeyboardSubmitsAndClearsTheForm) {
    start(map_of({{kGeneralCategory, {}}}));
    fill_form(q("k"), q("v"));
    // Ctrl+Return submits from the keyword field here and from the text box below. In the text box
    // it must store the form instead of adding a line break to the text.
    QTest::keyClick(app->key_entry(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {{q("k"), q("v")}}}}));
    EXPECT_TRUE(in_add_mode());
    app->_select_row(q("k"), q("v"));
    app->val_entry()->setPlainText(q("w"));
    QTest::keyClick(app->val_entry(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {{q("k"), q("w")}}}}));
    expect_saved();
    app->_select_row(q("k"), q("w"));
    // Escape drops the selection as well as the contents, so the form is back in add mode and the
    // stored text is unaffected.
    QTest::keyClick(app->val_entry(), Qt::Key_Escape);
    EXPECT_TRUE(in_add_mode());
    EXPECT_TRUE(app->key_entry()->text().isEmpty());
    EXPECT_TRUE(app->val_entry()->toPlainText().isEmpty());
}

// The sidebar, the list and the form follow the store and the selection themselves: a change made
// straight in either shows, and a single new row is added to the list rather than the list rebuilt.
TEST_F(WindowTest, ViewsFollowTheStoreAndTheSelectionThemselves) {
    start(map_of({{kGeneralCategory, {{q("a"), q("1")}, {q("b"), q("2")}}}}), 3);
    show();
    // Makes the second row the keyboard's row. A model reset would lose it, so it serves as a
    // second check beside the reset counter.
    app->list_frame()->setCurrentIndex(app->list_frame()->model()->index(1, 0));
    int resets = 0;
    QObject::connect(app->list_frame()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // Goes past the form and the window's own methods, so the new row can only come from the list
    // following the store.
    ASSERT_TRUE(app->store().set_shortcut(kGeneralCategory, q("c"), q("3")).ok());
    EXPECT_EQ(listed(), (QStringList{q("a"), q("b"), q("c")}));
    EXPECT_EQ(app->snippet_count()->text(), q("3 shown  •  3 total"));
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(app->list_frame()->currentIndex().row(), 1) << "the keyboard's row moved";

    ASSERT_TRUE(app->store().add_category(q("Work")).ok());
    EXPECT_EQ(category_names(), (QStringList{kGeneralCategory, q("Work")}));
    app->store().count_expansion();
    // Counting an expansion leaves a save pending instead of finishing it at once, so the event
    // loop runs until it is done. The label then goes from the 3 in the file to 4.
    ASSERT_TRUE(testing::pump_until([&] { return !app->store().saving_pending(); }));
    EXPECT_EQ(app->use_count_lbl()->text(), q("4 total expansions"));

    app->selection().select(q("b"), q("2"));
    EXPECT_EQ(selected_rows(), QStringList{q("b")});
    EXPECT_TRUE(in_edit_mode());
    EXPECT_EQ(app->val_entry()->toPlainText(), q("2"));
    app->selection().set_current_category(q("Work"));
    EXPECT_EQ(current_buttons(), QStringList{q("Work")});
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
    // Changing the current category through the selection does not stand in for this call: clear()
    // is what has to return the form to add mode and empty it.
    app->selection().clear();
    EXPECT_TRUE(in_add_mode());
    EXPECT_TRUE(app->key_entry()->text().isEmpty());
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(WindowTest, ChangesReRegisterOnlyWhileOn) {
    start(map_of({{kGeneralCategory, {{q("a"), q("1")}}}, {q("Work"), {{q("w"), q("2")}}}}));
    fill_form(q("b"), q("2"));
    app->add_snippet();
    // While expansion is off, an added shortcut goes to the store but not to the service.
    EXPECT_TRUE(registered().isEmpty());
    app->toggle_active();
    // Switching on registers the shortcuts of the whole store, category by category in the order
    // they are stored, including "b", which was added while off.
    EXPECT_EQ(registered(), (QStringList{q("a"), q("b"), q("w")}));
    fill_form(q("c"), q("3"));
    app->add_snippet();
    // What a change touched is registered on its own, after the others.
    EXPECT_EQ(registered(), (QStringList{q("a"), q("b"), q("w"), q("c")}));
    app->_select_row(q("a"), q("1"));
    app->delete_selected();
    EXPECT_EQ(registered(), (QStringList{q("b"), q("w"), q("c")}));
    dialogs->answers.push_back(true);
    // Deleting the category also takes its shortcut "w" out of the service; the queued true
    // answers the question that the deletion asks first.
    app->delete_category(q("Work"));
    EXPECT_EQ(registered(), (QStringList{q("b"), q("c")}));
    app->toggle_active();
    EXPECT_TRUE(registered().isEmpty());
}

TEST_F(WindowTest, CategoryRowsLookLikeTheButtonsTheyWere) {
    start(map_of({{kGeneralCategory, {}}, {q("Work"), {}}, {q("Play"), {}}}));
    show();
    app->cat_frame()->doItemsLayout();
    QWidget* viewport = app->cat_frame()->viewport();
    // Takes the colour from a picture of the whole window, with the point mapped from the list to
    // the window. A row without a fill of its own therefore shows what lies behind it.
    const auto pixel = [&](const QString& name, int x) {
        const QRect row = app->cat_frame()->row_rect(name);
        const QPoint at = viewport->mapTo(app.get(), QPoint(row.left() + x, row.center().y()));
        return app->grab().toImage().pixelColor(at);
    };
    // 30 px high, 2 px apart, the first 1 px from the top, spanning the list.
    EXPECT_EQ(app->cat_frame()->row_rect(q("Work")).top(), 32);
    EXPECT_EQ(app->cat_frame()->row_rect(q("Work")).width(), viewport->width());
    EXPECT_EQ(pixel(kGeneralCategory, 100), QColor(q("#ffffff")));
    EXPECT_EQ(pixel(q("Work"), 100), QColor(q("#0e0e0e"))) << "the sidebar's fill shows through";
    // Moving the pointer onto the row gives it the hover look, and the events have to be processed
    // before the picture is taken.
    QTest::mouseMove(viewport, app->cat_frame()->row_rect(q("Work")).center());
    settle();
    EXPECT_EQ(pixel(q("Work"), 100), QColor(q("#888888")));
    QTest::mouseMove(viewport, app->cat_frame()->row_rect(kGeneralCategory).center());
    settle();
    EXPECT_EQ(pixel(kGeneralCategory, 100), QColor(q("#eeeeee")));
    // Work loses its hover look once the pointer is on General, and General, being current, has a
    // hover colour of its own.
    EXPECT_EQ(pixel(q("Work"), 100), QColor(q("#0e0e0e")));
}

TEST_F(WindowTest, ARightClickOnACategoryRowOffersItsOwnMenu) {
    start(map_of({{kGeneralCategory, {}}, {q("Work"), {}}, {q("Play"), {}}}));
    show();
    app->cat_frame()->doItemsLayout();
    QWidget* viewport = app->cat_frame()->viewport();
    const QPoint at = app->cat_frame()->row_rect(q("Play")).center();
    // Sent to the viewport because that is the widget under the pointer in a scrolling view. The
    // event carries the position both within the viewport and on the screen.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QMenu* menu = nullptr;
    // The menu is a top-level window of its own, so it is looked for there. This works because
    // sendEvent() returns while the menu is still open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
    }
    ASSERT_NE(menu, nullptr) << "no menu opened";
    ASSERT_EQ(menu->actions().size(), 3);
    // The answer has to be queued before the action is triggered, since the deletion asks for
    // confirmation on the way.
    dialogs->answers.push_back(true);
    menu->actions()[1]->trigger();
    menu->close();
    settle();
    EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{q("question"), q("Delete Category"),
                                                   q("Delete 'Play' and all its shortcuts?")}}));
    // Play was neither current nor selected, so its disappearance shows that the menu belonged to
    // the row under the pointer.
    EXPECT_EQ(category_names(), (QStringList{kGeneralCategory, q("Work")}));
}

TEST_F(WindowTest, FreshStoreShowsGeneralCurrent) {
    open(path());  // no data file yet
    // Without a file the store starts with a General category, and opening the window does not
    // write one yet.
    EXPECT_EQ(category_names(), QStringList{kGeneralCategory});
    EXPECT_EQ(current_buttons(), QStringList{kGeneralCategory});
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(WindowTest, EmptyMapGivesAnEmptySidebar) {
    // A file that exists but holds no categories is respected as it is: no General is filled in,
    // unlike in the case where the file is absent.
    start(CategoryMap{});
    EXPECT_TRUE(category_names().isEmpty());
    EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
}

TEST_F(WindowTest, AddCategoryFromTheDialog) {
    struct Case {
        std::optional<QString> typed;
        QStringList categories;
        QString current;
        bool file_written;
    };
    const QStringList fresh{kGeneralCategory, q("Work")};
    // Names are trimmed before use and compared with regard to case, so "work" becomes a category
    // beside "Work". An existing name just makes that category current. Cancelling, which is
    // nullopt, and a blank name change nothing, and no warning is shown.
    const Case cases[] = {
        {q("  Play  "), {kGeneralCategory, q("Work"), q("Play")}, q("Play"), true},
        {q("work"), {kGeneralCategory, q("Work"), q("work")}, q("work"), true},
        {q("General"), fresh, kGeneralCategory, false},
        {q("Work"), fresh, q("Work"), false},
        {std::nullopt, fresh, kGeneralCategory, false},
        {q(""), fresh, kGeneralCategory, false},
        {q("   "), fresh, kGeneralCategory, false},
    };
    for (const Case& c : cases) {
        start(map_of({{kGeneralCategory, {{q("a"), q("1")}}}, {q("Work"), {}}}));
        // Read after start() has written the file, so any later difference comes from adding the
        // category.
        const QByteArray before = testing::read_all(path());
        dialogs->texts.push_back(c.typed);
        app->add_category();
        const QString label = c.typed.value_or(q("<cancel>"));
        EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{q("text"), q("New Category"), q("Category name:")}}));
        EXPECT_EQ(category_names(), c.categories) << label.toStdString();
        EXPECT_EQ(app->current_category(), c.current) << label.toStdString();
        EXPECT_EQ(current_buttons(), QStringList{c.current}) << label.toStdString();
        EXPECT_EQ(testing::read_all(path()) != before, c.file_written) << label.toStdString();
        if (c.file_written) {
            expect_saved();
            EXPECT_TRUE(listed().isEmpty());
            EXPECT_EQ(app->list_frame()->message(), q("No shortcuts yet.\nAdd one below."));
        }
    }
}

TEST_F(WindowTest, ClickingACategoryMakesItCurrentAndClearsTheForm) {
    start(map_of({{kGeneralCategory, {{q("a"), q("1")}}}, {q("Work"), {{q("w"), q("2")}}}}));
    show();
    app->_select_row(q("a"), q("1"));
    // Unlike choosing an existing name in the New Category dialog, a click on a category also
    // drops the selection and empties the form.
    click_category(q("Work"));
    EXPECT_EQ(app->current_category(), q("Work"));
    EXPECT_EQ(current_buttons(), QStringList{q("Work")});
    EXPECT_EQ(listed(), QStringList{q("w")});
    EXPECT_TRUE(in_add_mode());
    EXPECT_TRUE(app->selected_key().isEmpty());
    // The current one again: the same steps.
    app->_select_row(q("w"), q("2"));
    click_category(q("Work"));
    EXPECT_EQ(current_buttons(), QStringList{q("Work")});
    EXPECT_TRUE(in_add_mode());
}

TEST_F(WindowTest, DeleteCategory) {
    const CategoryMap map = map_of({{kGeneralCategory, {{q("a"), q("1")}}}, {q("Work"), {{q("w"), q("2")}}}});
    start(map);
    app->_select_category(q("Work"));
    // General is refused with a warning and no question, so no answer is queued for this call.
    app->delete_category(kGeneralCategory);
    EXPECT_EQ(dialogs->shown, std::vector<Shown>{warning("Cannot delete the General category.")});
    dialogs->shown.clear();
    // Answering no leaves the map and the current category as they were; the same call with yes
    // below removes the category.
    dialogs->answers.push_back(false);
    app->delete_category(q("Work"));
    EXPECT_EQ(dialogs->shown, (std::vector<Shown>{{q("question"), q("Delete Category"),
                                                   q("Delete 'Work' and all its shortcuts?")}}));
    EXPECT_EQ(app->snippets(), map);
    EXPECT_EQ(app->current_category(), q("Work"));
    dialogs->answers.push_back(true);
    app->delete_category(q("Work"));
    EXPECT_EQ(app->snippets(), map_of({{kGeneralCategory, {{q("a"), q("1")}}}}));
    expect_saved();
    // The deleted category was the current one, so General takes over and its shortcuts are
    // listed.
    EXPECT_EQ(app->current_category(), kGeneralCategory);
    EXPECT_EQ(category_names(), QStringList{kGeneralCategory});
    EXPECT_EQ(current_buttons(), QStringList{kGeneralCategory});
    EXPECT_EQ(listed(), QStringList{q("a")});
}

TEST_F(WindowTest, RenameCategory) {
    const CategoryMap map =
        map_of({{kGeneralCategory, {{q("a"), q("1")}}}, {q("Work"), {{q("w"), q("2")}}}, {q("Play"), {}}});
    struct Case {
        std::optional<QString> typed;
        std::vector<Shown> shown_after_dialog;
        QStringList categories;
    };
    const QStringList unchanged{kGeneralCategory, q("Work"), q("Play")};
    // The new name is trimmed. The old name again and cancelling are accepted silently, while a
    // blank name and a name in use get a warning. "work" is allowed for "Work", as names that
    // differ in case are different names.
    const Case cases[] = {
        {q("  Office "), {}, {kGeneralCategory, q("Office"), q("Play")}},
        {q("work"), {}, {kGeneralCategory, q("work"), q("Play")}},
        {q("Work"), {}, unchanged},
        {std::nullopt, {}, unchanged},
        {q("  "), {warning("Please enter a category name.")}, unchanged},
        {q("Play"), {warning("A category named 'Play' already exists.")}, unchanged},
    };
    for (const Case& c : cases) {
        start(map);
        app->_select_category(q("Work"));
        app->_select_row(q("w"), q("2"));
        dialogs->texts.push_back(c.typed);
        app->rename_category(q("Work"));
        const std::string label = c.typed.value_or(q("<cancel>")).toStdString();
        // The name dialog is always shown first; a warning, if the case expects one, follows it.
        std::vector<Shown> expected{{q("text"), q("Rename Category"), q("New name:")}};
        expected.insert(expected.end(), c.shown_after_dialog.begin(), c.shown_after_dialog.end());
        EXPECT_EQ(dialogs->shown, expected) << label;
        EXPECT_EQ(category_names(), c.categories) << label;
        // Work is the second category, and a renamed category keeps its place, so index 1 gives
        // the name expected in each case, changed or not.
        const QString name = c.categories[1];
        EXPECT_EQ(app->current_category(), name) << label;
        EXPECT_EQ(current_buttons(), QStringList{name}) << label;
        // The selection remembers its category by name and has to follow the rename. Otherwise the
        // selected shortcut would be looked for in a category that no longer exists.
        EXPECT_EQ(app->selected_category(), name) << label;
        EXPECT_EQ(*app->snippets().find(name), *map.find(q("Work"))) << label;
        EXPECT_EQ(selected_rows(), QStringList{q("w")}) << label;
        expect_saved();
        EXPECT_TRUE(in_edit_mode());
    }
}

// A switched-off category stays listed, dimmed, and its shortcuts do not expand until it is switched
// on again; the switch is kept in the settings file and follows a rename.
TEST_F(WindowTest, ACategorySwitchedOffIsDimmedAndDoesNotExpand) {
    start(
        map_of({{kGeneralCategory, {{q("addr"), q("1 Main St")}}}, {q("Work"), {{q("sig"), q("Regards")}}}}));
    app->toggle_active();
    ASSERT_EQ(registered(), (QStringList{q("addr"), q("sig")}));
    std::unique_ptr<QMenu> menu(app->_make_cat_menu(q("Work"), nullptr));
    // The third entry switches the category off, and on again once it is off. The change is picked
    // up after the events have been processed.
    menu->actions()[2]->trigger();
    settle();
    EXPECT_EQ(registered(), QStringList{q("addr")});
    auto& names = app->cat_frame()->names_model();
    // Row 1 is Work and row 0 is General; just the switched-off one carries the role.
    EXPECT_TRUE(names.index(1).data(CategoryListModel::SwitchedOffRole).toBool());
    EXPECT_FALSE(names.index(0).data(CategoryListModel::SwitchedOffRole).toBool());
    app->_select_category(q("Work"));
    settle();
    ASSERT_EQ(app->list_frame()->rows_model().rows().size(), 1u);
    EXPECT_TRUE(app->list_frame()->rows_model().rows()[0].dimmed);
    // The settings file lies in the same directory as the data file, apart from the shortcuts
    // themselves.
    QFile settings(dir.filePath(q(".brevix_settings")));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("switched off = \"Work\""));

    dialogs->texts.push_back(q("Jobs"));
    app->rename_category(q("Work"));
    settle();
    // The menu is made for one category name, so after the rename a new one is needed. Its third
    // entry now offers to switch on, which shows that the state moved with the name.
    menu.reset(app->_make_cat_menu(q("Jobs"), nullptr));
    ASSERT_EQ(menu->actions()[2]->text(), q("Switch On Category"));
    EXPECT_EQ(registered(), QStringList{q("addr")}) << "still off under its new name";
    menu->actions()[2]->trigger();
    settle();
    // Switching on registers "sig" again without the main switch being touched.
    EXPECT_EQ(registered(), (QStringList{q("addr"), q("sig")}));
    EXPECT_FALSE(app->list_frame()->rows_model().rows()[0].dimmed);
}

TEST_F(WindowTest, CategoryMenuOffersRenameAndDelete) {
    start(map_of({{kGeneralCategory, {}}, {q("Work"), {}}}));
    std::unique_ptr<QMenu> menu(app->_make_cat_menu(q("Work"), nullptr));
    QStringList texts;
    for (QAction* a : menu->actions()) texts << a->text();
    // An ASSERT, because the actions are picked by index below and a different order would trigger
    // the wrong one.
    ASSERT_EQ(texts, (QStringList{q("Rename Category"), q("Delete Category"), q("Switch Off Category")}));
    dialogs->texts.push_back(q("Jobs"));
    menu->actions()[0]->trigger();
    settle();
    EXPECT_EQ(category_names(), (QStringList{kGeneralCategory, q("Jobs")}));
    menu.reset(app->_make_cat_menu(q("Jobs"), nullptr));
    dialogs->answers.push_back(true);
    menu->actions()[1]->trigger();
    settle();
    EXPECT_EQ(category_names(), QStringList{kGeneralCategory});
    expect_saved();
    // With this policy Qt sends a signal for a right click instead of opening a menu itself, which
    // leaves the choice of menu to whoever receives the signal.
    EXPECT_EQ(app->cat_frame()->contextMenuPolicy(), Qt::CustomContextMenu);
}

}  // namespace
}  // namespace brevix

#include "window_test.moc"
