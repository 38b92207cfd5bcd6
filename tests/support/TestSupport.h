#pragma once

#include <QTemporaryDir>

#include <string>

namespace quom::test {

// A temporary directory that also becomes $APPDATA and the home of the
// user's QSettings for the test's lifetime, so no test touches the real user
// data file or settings.
class TempAppData {
public:
    TempAppData();
    ~TempAppData();
    std::string path() const { return dir_.path().toStdString(); }
    std::string file(const std::string& name) const;

private:
    QTemporaryDir dir_;
    QByteArray old_;
    bool had_old_ = false;
};

std::string fixture_path(const std::string& name);

// Points the user's QSettings at a temporary directory for the whole test
// program (test mains call it first); TempAppData narrows it per test.
void keep_settings_away_from_user();

}  // namespace quom::test
