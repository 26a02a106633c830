/*
 * Checks how ShortcutRegistrar hands a map to its callback: a small map in full before start
 * returns, a large one in part, with the rest following from the event loop. Each registration is
 * recorded as "shortcut=text" and compared with the order in which the map itself is walked.
 */
#include "app/shortcut_registrar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include "event_pump.h"
#include "qt_print.h"

namespace brevix {
namespace {

using namespace std::chrono_literals;
using testing::pump_until;

// categories_of(3, 4) makes c0 to c2 with four shortcuts each, such as c1s2 with the text t2:
// twelve in all.
CategoryMap categories_of(int categories, int shortcuts) {
    CategoryMap map;
    for (int c = 0; c < categories; ++c) {
        Category& category = map[QStringLiteral("c%1").arg(c)];
        for (int i = 0; i < shortcuts; ++i)
            category.insert_or_assign(QStringLiteral("c%1s%2").arg(c).arg(i), QStringLiteral("t%1").arg(i));
    }
    return map;
}

QStringList in_map_order(const CategoryMap& map) {
    QStringList out;
    for (const auto& [name, category] : map)
        for (const auto& [shortcut, text] : category) out << shortcut + u'=' + text;
    return out;
}

struct Registered {
    QStringList shortcuts;
    int finished = 0;
    // Declared last, so the list and the counter its callbacks write to exist before it and
    // outlive it.
    ShortcutRegistrar registrar{
        [this](const QString&, const QString& s, const QString& t) { shortcuts << s + u'=' + t; }};
    Registered() {
        QObject::connect(&registrar, &ShortcutRegistrar::finished, [this] { ++finished; });
    }
};

TEST(ShortcutRegistrar, ASmallMapIsRegisteredBeforeStartReturns) {
    Registered r;
    const CategoryMap map = categories_of(3, 4);
    r.registrar.start(map);
    EXPECT_TRUE(r.registrar.idle());
    EXPECT_EQ(r.shortcuts, in_map_order(map));
    EXPECT_EQ(r.finished, 1);
}

TEST(ShortcutRegistrar, ALargeMapGoesInSlicesOfTheLoopInMapOrder) {
    Registered r;
    // 300 times 1000 is 300000 shortcuts, more than start is expected to register in one go.
    const CategoryMap map = categories_of(300, 1000);
    r.registrar.start(map);
    EXPECT_FALSE(r.registrar.idle()) << "the rest waits for the event loop";
    EXPECT_LT(r.shortcuts.size(), 300000);
    int turns = 0;
    ASSERT_TRUE(pump_until(
        [&] {
            // Counts how often the condition is checked; more than one check means the work was
            // spread over the loop.
            ++turns;
            return r.registrar.idle();
        },
        60s));
    EXPECT_GT(turns, 1);
    EXPECT_EQ(r.shortcuts, in_map_order(map));
    EXPECT_EQ(r.finished, 1);
}

TEST(ShortcutRegistrar, AStopOrANewStartDropsWhatWasLeft) {
    Registered r;
    const CategoryMap large = categories_of(300, 1000);
    r.registrar.start(large);
    ASSERT_FALSE(r.registrar.idle());
    r.registrar.stop();
    EXPECT_TRUE(r.registrar.idle());
    const qsizetype after_stop = r.shortcuts.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(r.shortcuts.size(), after_stop) << "nothing more after the stop";
    // A stopped run counts as finished too, once.
    EXPECT_EQ(r.finished, 1);

    r.registrar.start(large);
    ASSERT_FALSE(r.registrar.idle());
    const CategoryMap small = categories_of(2, 2);
    // Drops what the large map registered during its start, so what remains belongs to the small
    // one.
    r.shortcuts.clear();
    r.registrar.start(small);
    ASSERT_TRUE(pump_until([&] { return r.registrar.idle(); }, 60s));
    // One more pass of the loop, in which a slice left over from the large map would show itself.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.shortcuts, in_map_order(small)) << "the new start begins afresh, the old one is gone";
}

}  // namespace
}  // namespace brevix
