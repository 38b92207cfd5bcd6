#pragma once

#include "session/TextfieldTables.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <string>

namespace quom::test {

// Diagram files of the export tests, beside these sources.
inline std::string export_data(const std::string& name) {
    // From the fixture directory's absolute path: __FILE__ may be relative
    // to the build directory (a compiler cache rewrites it), and ctest runs
    // the tests elsewhere.
    return (std::filesystem::path(QUOM_FIXTURE_DIR).parent_path() / "export" / "data" / name).string();
}

// A tool with its own user data directory and a scratch directory for output.
struct ExportFixture : ::testing::Test {
    TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    QTemporaryDir out;

    ExportFixture() { tool.canvas.set_viewport_size(1600, 1000); }

    void open(const std::string& name) { ASSERT_TRUE(tool.open_path(export_data(name))) << name; }
    std::string out_file(const std::string& name) const { return out.filePath(QString::fromStdString(name)).toStdString(); }
};

inline const TextfieldTable* find_table(const std::vector<TextfieldTable>& tables, const std::string& key) {
    for (const TextfieldTable& t : tables)
        if (t.type_key == key) return &t;
    return nullptr;
}

}  // namespace quom::test
