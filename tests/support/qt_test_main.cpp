#include <gtest/gtest.h>

#include <QApplication>

// Real widgets without a display: the off-screen platform must be chosen before QApplication.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
