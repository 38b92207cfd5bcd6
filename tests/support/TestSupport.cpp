/*
 * Redirects settings and application data to temporary directories, for the whole program first
 * and for a single test while a TempAppData lives.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QSettings>

namespace quom::test {

namespace {

void settings_in(const QString& dir) {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
}

QString program_settings_dir() {
    static QTemporaryDir dir;
    return dir.path();
}

}  // namespace

void keep_settings_away_from_user() { settings_in(program_settings_dir()); }

TempAppData::TempAppData() {
    // qgetenv returns an empty value both for an unset and for an empty variable, so the
    // destructor needs this flag to restore the right one.
    had_old_ = qEnvironmentVariableIsSet("APPDATA");
    old_ = qgetenv("APPDATA");
    qputenv("APPDATA", dir_.path().toUtf8());
    settings_in(dir_.path());
}

TempAppData::~TempAppData() {
    if (had_old_) qputenv("APPDATA", old_);
    else qunsetenv("APPDATA");
    // dir_ is removed right after this body, so the settings must point elsewhere by then.
    keep_settings_away_from_user();
}

std::string TempAppData::file(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
}

std::string fixture_path(const std::string& name) {
    return std::string(QUOM_FIXTURE_DIR) + "/" + name;
}

}  // namespace quom::test
