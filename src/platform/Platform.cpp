#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quom {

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

std::string default_resource_dir() {
    if (QCoreApplication::instance()) {
        QString beside = QCoreApplication::applicationDirPath();
        if (QFileInfo::exists(QDir(beside).filePath(QStringLiteral("Symbole"))))
            return beside.toStdString();
    }
    return QUOM_BUILD_RESOURCE_DIR;
}

}  // namespace quom
