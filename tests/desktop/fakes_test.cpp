/*
 * Pins down how the two fakes behave when driven directly, without an event loop or real key
 * events: a refusal has to be arranged before the set() it should fail, press() runs the handler
 * of whichever chord is held and returns false when there is none, and the focus fake counts its
 * calls and gives the answers it was told to give.
 */
#include <gtest/gtest.h>

#include "desktop/fake/fake_focus_return.h"
#include "desktop/fake/fake_global_hotkey.h"

namespace brevix {
namespace {

TEST(FakeGlobalHotkey, ARefusedChordFailsWithItsMessageAndTheChordBeforeStillAnswers) {
    FakeGlobalHotkey hotkey;
    const QKeySequence space(Qt::CTRL | Qt::ALT | Qt::Key_Space);
    const QKeySequence taken(Qt::CTRL | Qt::Key_K);
    hotkey.refuse(taken, "Ctrl+K is already used by another program; choose another chord in Settings.");
    EXPECT_FALSE(hotkey.press()) << "no chord is held yet";

    int presses = 0;
    ASSERT_TRUE(hotkey.set(space, [&] { ++presses; }).ok());
    const Result<> refused = hotkey.set(taken, [] { FAIL() << "the refused chord's handler ran"; });
    EXPECT_EQ(refused.error(),
              "Ctrl+K is already used by another program; choose another chord in Settings.");
    EXPECT_EQ(hotkey.chord(), space);
    EXPECT_TRUE(hotkey.press());
    EXPECT_EQ(presses, 1);

    hotkey.clear();
    EXPECT_EQ(hotkey.chord(), std::nullopt);
    EXPECT_FALSE(hotkey.press());
    EXPECT_EQ(presses, 1);
    // The refused set() counts as well as the accepted one.
    EXPECT_EQ(hotkey.set_calls(), 2);
}

TEST(FakeGlobalHotkey, AHandlerMayReplaceTheChordWhilePressed) {
    FakeGlobalHotkey hotkey;
    int presses = 0;
    ASSERT_TRUE(hotkey
                    .set(QKeySequence(Qt::Key_F9),
                         [&] {
                             ++presses;
                             // This replaces the handler while its own call is still running. The
                             // first press adds 1 and leaves F10 held, and the second press runs
                             // the new handler, so presses goes 0, 1, 11.
                             ASSERT_TRUE(hotkey.set(QKeySequence(Qt::Key_F10), [&] { presses += 10; }).ok());
                         })
                    .ok());
    EXPECT_TRUE(hotkey.press());
    EXPECT_TRUE(hotkey.press());
    EXPECT_EQ(presses, 11);
    EXPECT_EQ(hotkey.chord(), QKeySequence(Qt::Key_F10));
}

TEST(FakeFocusReturn, CountsWhatItIsAskedAndAnswersAsTold) {
    FakeFocusReturn focus;
    focus.remember();
    EXPECT_TRUE(focus.give_back());
    focus.set_give_back_succeeds(false);
    focus.set_caret(QPoint(40, 300));
    EXPECT_FALSE(focus.give_back());
    EXPECT_EQ(focus.caret(), QPoint(40, 300));
    EXPECT_EQ(focus.remembered(), 1);
    EXPECT_EQ(focus.given_back(), 2);
}

}  // namespace
}  // namespace brevix
