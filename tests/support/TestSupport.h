#pragma once

#include <QTemporaryDir>

#include <string>

namespace quom::test {

// A temporary directory that also becomes $APPDATA for the test's lifetime,
// so no test touches the real user data file.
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

}  // namespace quom::test
