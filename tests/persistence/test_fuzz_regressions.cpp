// Inputs the reader fuzzer found troublesome, kept as files: each must end
// in a restored diagram that saves and opens again, or in a refusal that
// tells the user and leaves the open diagram as it was.
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QDir>
#include <QFile>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

using namespace quom;

TEST(FuzzRegressions, EveryFoundInputIsRestoredOrRefusedWithoutChange) {
    const QDir dir(QString::fromStdString(test::fixture_path("persistence/fuzz")));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        test::TempAppData appdata;
        ScriptedPlatform platform;
        ValueStreamTool tool(platform);
        tool.canvas.set_viewport_size(800, 600);
        tool.create_box("produktion", 100, 100);
        tool.set_current_filename("/tmp/vorher.quom");
        const std::size_t items = tool.canvas.size();

        if (!tool.open_path(dir.filePath(name).toStdString())) {
            EXPECT_FALSE(platform.shown.empty());
            EXPECT_EQ(tool.model.boxes.size(), 1u);
            EXPECT_EQ(tool.canvas.size(), items);
            EXPECT_EQ(tool.shell.current_filename, "/tmp/vorher.quom");
            continue;
        }
        const std::string again = appdata.file("wieder.quom");
        ASSERT_TRUE(tool.write_diagram_file(again));
        platform.shown.clear();
        EXPECT_TRUE(tool.open_path(again)) << (platform.shown.empty() ? "" : platform.shown.back().text);
        // And writes the same text again: reopening changes nothing.
        const std::string third = appdata.file("nochmal.quom");
        ASSERT_TRUE(tool.write_diagram_file(third));
        auto text = [](const std::string& path) {
            QFile f(QString::fromStdString(path));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            auto state = nlohmann::ordered_json::parse(f.readAll().toStdString());
            state.erase("meta_created_at");
            state.erase("meta_file_name");
            return state.dump(1);
        };
        const std::string a = text(again), b = text(third);
        std::size_t at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
        EXPECT_EQ(a.size(), at) << "differs at: " << a.substr(a.rfind('\n', at) + 1, 120) << " | "
                                << b.substr(b.rfind('\n', at) + 1, 120);
        EXPECT_EQ(a.size(), b.size());
    }
}
