/*
 * Checks that the list models tell their views no more than what changed, and that Selection keeps
 * the chosen row apart from the category on show. A ModelLog turns a model's signals into short
 * strings, which the tests compare with an expected list, order included. Rows are written as
 * compact strings and converted by rows_of() and written(), so one notation serves for input and
 * result. A single changed row should give an insert, remove or change; larger differences fall
 * back to a reset.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>

#include "qt_print.h"
#include "ui/category_list_model.h"
#include "ui/selection.h"
#include "ui/shortcut_list_model.h"

namespace brevix {
namespace {

// What a model told its views, one entry per signal.
class ModelLog {
public:
    // The lambdas capture this and the connections last as long as the model, so make the log
    // after its model, don't copy or move it, and let the model send nothing once the log is gone.
    // Only the first row of a range is noted: "insert 3" does not say how many rows came.
    explicit ModelLog(QAbstractItemModel& model) {
        QObject::connect(
            &model, &QAbstractItemModel::rowsInserted,
            [this](const QModelIndex&, int first, int) { log << QStringLiteral("insert %1").arg(first); });
        QObject::connect(
            &model, &QAbstractItemModel::rowsRemoved,
            [this](const QModelIndex&, int first, int) { log << QStringLiteral("remove %1").arg(first); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex&) {
                             log << QStringLiteral("change %1").arg(from.row());
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { log << QStringLiteral("reset"); });
    }
    QStringList log;
};

// Rows written as "key=text" with a "*" in front of the selected one.
std::vector<ShortcutRow> rows_of(const QStringList& rows) {
    std::vector<ShortcutRow> out;
    for (QString row : rows) {
        const bool selected = row.startsWith(u'*');
        if (selected) row.remove(0, 1);
        // The text is everything after the first "=", so it may contain further ones.
        out.push_back({row.section(u'=', 0, 0), row.section(u'=', 1), selected});
    }
    return out;
}

// The reverse of rows_of(), so a model's rows compare directly with the list they were made from.
QStringList written(const ShortcutListModel& model) {
    QStringList out;
    for (const ShortcutRow& row : model.rows())
        out << (row.selected ? QStringLiteral("*") : QString()) + row.shortcut + u'=' + row.expansion;
    return out;
}

TEST(ShortcutListModel, UpdatesTellTheOneRowThatChangedAndResetOtherwise) {
    const QStringList abc{"a=1", "b=2", "c=3"};
    struct Case {
        const char* name;
        QStringList after;
        QStringList told;
    };
    // Every case starts from a, b, c. Putting x between a and b gives "insert 1", the index in the
    // new list. One added row and a moved selection can go together, with the insert told before
    // the change; a changed order, other rows or an emptied list give a reset.
    const Case cases[] = {
        {"nothing changed", abc, {}},
        {"added at the end", {"a=1", "b=2", "c=3", "d=4"}, {"insert 3"}},
        {"shown again in its place", {"a=1", "x=0", "b=2", "c=3"}, {"insert 1"}},
        {"removed", {"a=1", "c=3"}, {"remove 1"}},
        {"removed first", {"b=2", "c=3"}, {"remove 0"}},
        {"text replaced", {"a=1", "b=two", "c=3"}, {"change 1"}},
        {"selected", {"a=1", "*b=2", "c=3"}, {"change 1"}},
        {"added and another selected", {"*a=1", "b=2", "c=3", "d=4"}, {"insert 3", "change 0"}},
        {"another search", {"c=3", "a=1"}, {"reset"}},
        {"another category", {"x=1", "y=2", "z=3"}, {"reset"}},
        {"emptied", {}, {"reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutListModel model;
        // Filled before the log is attached, so this first reset is not recorded.
        model.reset_rows(rows_of(abc));
        ModelLog log(model);
        // update_rows() returns true exactly when it had to reset the model.
        EXPECT_EQ(model.update_rows(rows_of(c.after)), c.told == QStringList{"reset"});
        EXPECT_EQ(log.log, c.told);
        EXPECT_EQ(written(model), c.after);
    }
}

// The same number of names with one different counts as a rename, told as a change of that row.
// Two names added at once are already beyond a single-row update and reset the model.
TEST(CategoryListModel, UpdatesTellTheNamesAndTheCurrentRowThatChanged) {
    const QStringList names{"General", "Work", "Home"};
    struct Case {
        const char* name;
        QStringList after;
        QStringList told;
    };
    const Case cases[] = {
        {"added", {"General", "Work", "Home", "Play"}, {"insert 3"}},
        {"deleted", {"General", "Home"}, {"remove 1"}},
        {"renamed in place", {"General", "Job", "Home"}, {"change 1"}},
        {"an import added two", {"General", "Work", "Home", "A", "B"}, {"reset"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CategoryListModel model;
        model.reset_names(names, QStringLiteral("General"));
        ModelLog log(model);
        model.update_names(c.after);
        EXPECT_EQ(log.log, c.told);
        EXPECT_EQ(model.names(), c.after);
    }
    CategoryListModel model;
    model.reset_names(names, QStringLiteral("General"));
    ModelLog log(model);
    // General is current at first, so moving to Home changes rows 0 and 2. Setting Home again
    // tells nothing. An unknown name only takes the mark off row 2, which makes the third and last
    // entry.
    model.set_current(QStringLiteral("Home"));
    model.set_current(QStringLiteral("Home"));
    model.set_current(QStringLiteral("Missing"));
    EXPECT_EQ(log.log, (QStringList{"change 0", "change 2", "change 2"}));
    EXPECT_FALSE(model.index(2).data(CategoryListModel::CurrentRole).toBool());
}

// A selection is a shortcut together with its category, while the current category moves on its
// own. Switching to Work must not mark an equal shortcut there, and must not forget the selection
// made in General.
TEST(Selection, TheRowIsSelectedInTheCategoryItWasChosenInAndFollowsRenames) {
    Selection selection;
    QSignalSpy current(&selection, &Selection::current_category_changed);
    QSignalSpy selected(&selection, &Selection::row_selected);
    QSignalSpy cleared(&selection, &Selection::cleared);
    EXPECT_EQ(selection.current_category(), QStringLiteral("General"));

    selection.select(QStringLiteral("addr"), QStringLiteral("Main St"));
    ASSERT_EQ(selected.size(), 1);
    // The first index is the emission, the second the signal's argument: here the text.
    EXPECT_EQ(selected[0][1].toString(), QStringLiteral("Main St"));
    EXPECT_TRUE(selection.is_selected(QStringLiteral("addr")));
    selection.set_current_category(QStringLiteral("Work"));
    EXPECT_FALSE(selection.is_selected(QStringLiteral("addr"))) << "the same shortcut in another category";
    EXPECT_EQ(selection.selected_category(), QStringLiteral("General"));

    // Only the selection sits in General by now, so its category is renamed and the current one,
    // Work, sends no signal. The count of 1 comes from the switch to Work above.
    selection.follow_rename(QStringLiteral("General"), QStringLiteral("Main"));
    EXPECT_EQ(selection.selected_category(), QStringLiteral("Main"));
    EXPECT_EQ(current.size(), 1) << "the current category was not the renamed one";
    // Now the current category itself is renamed, which has to be announced: the second signal.
    selection.follow_rename(QStringLiteral("Work"), QStringLiteral("Job"));
    EXPECT_EQ(selection.current_category(), QStringLiteral("Job"));
    EXPECT_EQ(current.size(), 2);

    selection.clear();
    EXPECT_EQ(cleared.size(), 1);
    EXPECT_TRUE(selection.selected_key().isEmpty());
    EXPECT_TRUE(selection.selected_category().isEmpty());
}

}  // namespace
}  // namespace brevix
