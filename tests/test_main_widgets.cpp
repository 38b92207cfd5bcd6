#include <QApplication>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quom::test::keep_settings_away_from_user();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
