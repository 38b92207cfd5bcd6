#include "support/TestSupport.h"

#include <QDir>

namespace quom::test {

TempAppData::TempAppData() {
    had_old_ = qEnvironmentVariableIsSet("APPDATA");
    old_ = qgetenv("APPDATA");
    qputenv("APPDATA", dir_.path().toUtf8());
}

TempAppData::~TempAppData() {
    if (had_old_) qputenv("APPDATA", old_);
    else qunsetenv("APPDATA");
}

std::string TempAppData::file(const std::string& name) const {
    return QDir(dir_.path()).filePath(QString::fromStdString(name)).toStdString();
}

std::string fixture_path(const std::string& name) {
    return std::string(QUOM_FIXTURE_DIR) + "/" + name;
}

}  // namespace quom::test
