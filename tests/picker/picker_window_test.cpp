/*
 * Drives a real picker window through key presses sent to its search field and observes it through
 * its result list, its signals and its visibility. The fixture fills and opens a new window before
 * each test, so no search or selection carries over.
 */
#include "picker/picker_window.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

namespace brevix {
namespace {

class PickerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        picker.set_items({{"General", "addr", "221B Baker Street\nLondon"},
                          {"Work", "sig", "Kind regards,\nJo"},
                          {"Work", "mtg", "Can we meet on Thursday?"}},
                         {});
        picker.open();
    }
    PickerWindow picker;
};

TEST_F(PickerWindowTest, TypingFindsArrowsMoveAndEnterChoosesAndCloses) {
    // The spy has to be connected before the keys are sent, as it records only later signals.
    QSignalSpy chosen(&picker, &PickerWindow::chosen);
    QTest::keyClicks(picker.search_field(), QStringLiteral("we"));
    EXPECT_EQ(picker.results_view()->model()->rowCount(), 1) << "only the text with a word starting \"we\"";
    picker.search_field()->clear();
    EXPECT_EQ(picker.results_view()->model()->rowCount(), 3) << "an empty search lists everything";
    // The first row is already current, so one Down reaches the second item, "sig".
    QTest::keyClick(picker.search_field(), Qt::Key_Down);
    QTest::keyClick(picker.search_field(), Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    // The first index is the emission, the second its argument, which QSignalSpy stores as a
    // QVariant.
    EXPECT_EQ(chosen[0][0].value<PickerItem>().shortcut, QStringLiteral("sig"));
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(PickerWindowTest, EscapeClosesWithoutChoosing) {
    QSignalSpy chosen(&picker, &PickerWindow::chosen);
    QSignalSpy dismissed(&picker, &PickerWindow::dismissed);
    QTest::keyClicks(picker.search_field(), QStringLiteral("baker"));
    QTest::keyClick(picker.search_field(), Qt::Key_Escape);
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_FALSE(picker.isVisible());
    // Opening the same window again must discard "baker", which was typed before Escape.
    picker.open();
    EXPECT_TRUE(picker.search_field()->text().isEmpty()) << "it opens anew with an empty search";
}

}  // namespace
}  // namespace brevix
