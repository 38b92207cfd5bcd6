#include "canvas/Fonts.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quom::test::keep_settings_away_from_user();
    // Every recorded undo step is checked against a comparison of whole diagrams.
    qputenv("QUOM_VERIFY_STEPS", "1");
    quom::set_fallback_families({QStringLiteral("DejaVu Sans")});  // fixed metrics, as in the core tests
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
