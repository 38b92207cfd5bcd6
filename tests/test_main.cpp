#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

// Core tests need fonts and images but never a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    quom::test::keep_settings_away_from_user();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
