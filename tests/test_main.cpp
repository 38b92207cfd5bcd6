#include "canvas/Fonts.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

// Core tests need fonts and images but never a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    quom::test::keep_settings_away_from_user();
    // Every recorded undo step is checked against a comparison of whole diagrams.
    qputenv("QUOM_VERIFY_STEPS", "1");
    // One fixed font (fonts-dejavu-core), so that text metrics are the same
    // on every machine whatever else it has installed.
    quom::set_fallback_families({QStringLiteral("DejaVu Sans")});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
