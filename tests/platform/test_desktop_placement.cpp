/*
 * Checks two decisions of the desktop platform code: which directory holds a program's resources,
 * and where a saved window may reappear. The first test builds a directory tree in a temporary
 * folder and asks for the resource directory of programs at different places in it. The second
 * compares saved rectangles with screen layouts given as plain values, so no real screen is
 * involved.
 */
#include "platform/Platform.h"
#include "platform/WindowPlacement.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quom;

TEST(ResourceDir, BesideTheProgramThenUnderItsPrefixBuildTreeOnlyForProgramsInsideIt) {
    QTemporaryDir tmp;
    // mkpath also succeeds for a directory that already exists, so the expectations can call this
    // again to spell a path.
    const auto dir = [&](const char* relative) {
        const QString path = QDir(tmp.path()).filePath(QLatin1String(relative));
        EXPECT_TRUE(QDir().mkpath(path));
        return path.toStdString();
    };
    const std::string build = dir("build");
    dir("build/Symbole");
    const std::string build_tests = dir("build/tests");
    const std::string bin = dir("usr/bin");
    dir("usr/share/quom-wertstrom-tool/Symbole");
    const std::string bare_bin = dir("leer/bin");
    // Starts with the same text as the build path but lies beside it, so comparing the paths as
    // bare string prefixes would take it for the build tree.
    const std::string near_build = dir("build-andere");

    EXPECT_EQ(resource_dir_for(build, build), build);
    EXPECT_EQ(resource_dir_for(build_tests, build), build);
    EXPECT_EQ(resource_dir_for(bin, build), dir("usr/share/quom-wertstrom-tool"));
    // An installed program without its resources names where they belong
    // instead of reading the build tree that happens to exist.
    EXPECT_EQ(resource_dir_for(bare_bin, build), dir("leer/share/quom-wertstrom-tool"));
    EXPECT_EQ(resource_dir_for(near_build, build), QDir(tmp.path()).filePath("share/quom-wertstrom-tool").toStdString());
}

TEST(WindowPlacement, SavedWindowLandsWhollyOnAScreenOfToday) {
    const QRect left(-1920, 0, 1920, 1050), main(0, 0, 2560, 1400), small(0, 0, 1366, 728);
    struct Case {
        const char* what;
        QRect saved;
        std::vector<QRect> screens;
        QRect expected;
    };
    // Moved windows end flush with the screen's edge: far away gives x = 2560 - 800 = 1760 and y =
    // 1400 - 600 = 800. Below the left screen, the window covers 1000 x 950 of left but 600 x 1000
    // of main, and is expected on left at x = 0 - 1600, y = 1050 - 1000.
    const Case cases[] = {
        {"fits: unchanged", {100, 80, 1600, 1000}, {main}, {100, 80, 1600, 1000}},
        {"on the left screen: stays there", {-1800, 20, 1600, 1000}, {main, left}, {-1800, 20, 1600, 1000}},
        {"left screen unplugged: on the primary", {-1800, 20, 1600, 1000}, {main}, {0, 20, 1600, 1000}},
        {"far away: on the primary", {9000, 9000, 800, 600}, {main, left}, {1760, 800, 800, 600}},
        {"hangs over the right edge: moved in", {2000, 100, 1600, 1000}, {main}, {960, 100, 1600, 1000}},
        {"above the top: title bar brought back", {100, -300, 800, 600}, {main}, {100, 0, 800, 600}},
        {"larger than the screen: shrunk", {50, 50, 1600, 1000}, {small}, {0, 0, 1366, 728}},
        {"across two screens, wholly visible", {-1000, 100, 1600, 900}, {main, left}, {-1000, 100, 1600, 900}},
        {"across two screens, below the left one", {-1000, 100, 1600, 1000}, {main, left}, {-1600, 50, 1600, 1000}},
        {"no screens known: unchanged", {-5000, 0, 800, 600}, {}, {-5000, 0, 800, 600}},
    };
    for (const Case& c : cases) EXPECT_EQ(clamp_to_screens(c.saved, c.screens), c.expected) << c.what;
}
