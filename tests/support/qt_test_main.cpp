#include <gtest/gtest.h>

#include <QApplication>

// Widget tests need one application object for the whole run; QT_QPA_PLATFORM=offscreen is set by ctest.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
