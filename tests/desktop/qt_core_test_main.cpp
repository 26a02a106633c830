#include <gtest/gtest.h>

#include <QCoreApplication>

// The hotkey reads its events through the Qt event loop, which needs an application object; no
// widgets, so no display for Qt itself.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
