#include "platform/Platform.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quom {

ScreenRect place_window(const Platform& platform, const ScreenRect& window) {
    ScreenRect placed = window;
    const std::optional<ScreenRect> area = platform.pointer_screen_area();
    if (!area) return placed;
    // The far edge first, so that a window too large for the screen ends
    // up with its top-left corner on it.
    auto fit = [](int pos, int size, int lo, int extent) {
        pos = std::min(pos, lo + extent - size);
        return std::max(pos, lo);
    };
    placed.x = fit(window.x, window.width, area->x, area->width);
    placed.y = fit(window.y, window.height, area->y, area->height);
    return placed;
}

std::string resource_path(const Platform& platform, const std::string& relative_path) {
    return QDir(QString::fromStdString(platform.resource_dir()))
        .filePath(QString::fromStdString(relative_path))
        .toStdString();
}

std::string get_user_data_path() {
    QString base = qEnvironmentVariable("APPDATA");
    if (base.isEmpty()) base = QDir::homePath();
    QDir dir(QDir(base).filePath(QStringLiteral("QUOM-Wertstrom-Tool")));
    dir.mkpath(QStringLiteral("."));
    return dir.filePath(QStringLiteral("QUOM-Benutzerdaten.json")).toStdString();
}

std::string resource_dir_for(const std::string& program_dir, const std::string& build_dir) {
    const QDir program(QString::fromStdString(program_dir));
    const auto has_resources = [](const QString& dir) { return QFileInfo::exists(QDir(dir).filePath(QStringLiteral("Symbole"))); };
    if (has_resources(program.path())) return program_dir;
    const QString installed = QDir::cleanPath(program.filePath(QStringLiteral("../share/quom-wertstrom-tool")));
    if (has_resources(installed)) return installed.toStdString();
    // Test programs live in the build tree but not beside its resources. An
    // installed program never reads from the tree it was built in, even when
    // that still exists on this machine.
    const QString build = QDir::cleanPath(QString::fromStdString(build_dir));
    const QString here = QDir::cleanPath(program.path());
    if (here == build || here.startsWith(build + QLatin1Char('/'))) return build_dir;
    return installed.toStdString();
}

std::string default_resource_dir() {
    if (!QCoreApplication::instance()) return QUOM_BUILD_RESOURCE_DIR;
    return resource_dir_for(QCoreApplication::applicationDirPath().toStdString(), QUOM_BUILD_RESOURCE_DIR);
}

}  // namespace quom
