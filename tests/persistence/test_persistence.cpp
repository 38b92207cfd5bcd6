/*
 * Drives saving and opening of whole diagrams through the tool: round trips, older and odd files,
 * refused files, failed saves and the dialogs around them. A test builds a diagram with the
 * helpers or takes a fixture file, opens it with open_path and then reads the model, the canvas or
 * a newly saved file. Dialogs go through the scripted platform, so answers have to be queued
 * before the call that asks, and what was shown is read back afterwards.
 */
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "persistence/FileFormat.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace quom;

namespace {

std::string read_file(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

struct Files : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    Files() { tool.canvas.set_viewport_size(1600, 1000); }

    BoxId box(const std::string& type, double x, double y) { return test::add_box(tool, type, x, y); }
    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        return test::add_connector(tool, type, x1, y1, x2, y2);
    }
    // Joins one end of a connector, "start" or "end", to a port given by its canvas item. The link
    // is registered and its fields are set before the end is moved onto the port.
    void dock(ConnectorId line, const std::string& end, ItemId port) {
        tool.connector_register_end_at_port(line, side_named(end), port);
        tool.connector_set_end_port_fields(line, side_named(end), port);
        tool.connector_paint_port_used(port);
        tool.move_connection_end_to_port(line, side_named(end), port);
    }
    // Fixes a new marker to a point of a box, rhomb or connector. The target has to exist already
    // and offer a point under key, because the result of find is dereferenced.
    ItemId fix_marker(const std::string& type, const std::string& target_type, long long target_id,
                      const std::string& key) {
        BoxId m = *tool.create_circlebox(type, 2000, 2000);
        BoxData& r = *tool.editor.box(m);
        r.is_marker_fixated = true;
        r.fixated_target_type = target_type;
        r.fixated_target_id = target_id;
        // A connector target is stored under its persistent id as well; parsed() keeps that one
        // for comparison and drops the item id.
        if (target_type == "connection") r.fixated_target_persistent_id = static_cast<int>(target_id);
        r.fixpoint_key = key;
        FixationPoint* p = tool.fixation.find(FixationKey{target_type, target_id, key});
        tool.fixation.occupy(*p, m);
        tool.editor.follow(element_ref(m));  // onto its point
        tool.redraw_moved();
        return test::rect_of(tool, m);
    }
    // Queues the path first, since save_state_as takes it from the dialog; with no answer queued
    // the dialog counts as cancelled.
    std::string save_as(const std::string& name) {
        const std::string path = appdata.file(name);
        platform.file_answers.push_back(path);
        EXPECT_TRUE(tool.save_state_as());
        return path;
    }
    // Reads a saved file into a form in which two saves can be compared, without the time and name
    // of writing. A box without a fixated_target_type yields null from value(), which differs from
    // "connection", so its target id stays in the comparison.
    ordered_json parsed(const std::string& path) {
        auto j = ordered_json::parse(read_file(path));
        j.erase("meta_created_at");
        j.erase("meta_file_name");
        // A connector target's item id means nothing across a load; its
        // persistent id is what counts.
        for (auto& b : j["boxes"])
            if (b.value("fixated_target_type", ordered_json()) == "connection") b.erase("fixated_target_id");
        return j;
    }
    // Gives null when no box has the id. The pointer leads into the model's own list, so look the
    // box up again after another file is opened.
    const BoxData* box_by_id(int id) {
        for (const auto& b : tool.model.boxes)
            if (b.id == id) return &b;
        return nullptr;
    }
};

}  // namespace

// Saves, opens, saves again and compares the two files, so a member lost or altered by reading
// shows as a difference. Checks on single links follow, because two files with the same wrong link
// would compare equal.
TEST_F(Files, EveryKindAndLinkSurvivesASaveAndOpenRoundTrip) {
    BoxId a = box("produktion", 100, 100);
    BoxId b = box("logistik", 700, 100);
    int rhomb = tool.create_rhomb("raute_material", 500, 600);
    ConnectorId flow = connector("pushmaterialconnector", 300, 140, 700, 140);
    dock(flow, "start", tool.box_view(a)->ports[1]);
    dock(flow, "end", tool.box_view(b)->ports[3]);
    ConnectorId info = connector("pullinfoconnector", 100, 900, 300, 900);
    dock(info, "end", tool.connector_view(flow)->conn_ports[1]);
    ConnectorId to_rhomb = connector("pullmaterialconnector", 900, 600, 1100, 600);
    dock(to_rhomb, "start", tool.views.rhomb(rhomb)->ports[1]);
    fix_marker("engpass", "box", tool.model.find_box(a)->id, "NE");
    fix_marker("schrittmacher", "rhomb", rhomb, "SW");
    fix_marker("wartezeit", "connection", raw(flow), "W");
    tool.create_frame(1200, 100);
    tool.create_swimlane(0, 1400);
    const int m1 = tool.create_meander("meander_up", 200, 1800);
    tool.create_meander("meander_down", 400, 1800);
    const int sum = tool.create_meander_sum(800, 1800);
    tool.editor.meander_sum(sum)->auto_top_meander_ids = {m1};
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    tool.fields.field_visibility_rules["produktion"]["ziel_was_wozu"] = "wenn_gefüllt";
    BoxData& first_box = *tool.editor.box(a);
    *first_box.field_values.get("prozessname_produktion") = "Montage Größe ä";
    // Writing through the pointer above changes field_values alone, so data is rebuilt from it
    // here; otherwise the file would hold the two in disagreement.
    first_box.data = build_legacy_data_from_field_values(tool.fields, "produktion", first_box.field_values);
    tool.zoom(0.1);

    const std::string first = save_as("karte.quom");
    EXPECT_EQ(tool.shell.label_file, "karte.quom");
    const std::string text = read_file(first);
    EXPECT_NE(text.find("Montage Größe ä"), std::string::npos);  // written unescaped
    EXPECT_NE(text.find("\n  \"version\": 4"), std::string::npos);

    ASSERT_TRUE(tool.open_path(first));
    EXPECT_EQ(tool.shell.zoom_label, "110 %");
    const std::string second = save_as("karte2.quom");
    EXPECT_EQ(parsed(first), parsed(second));

    // Links resolved again: box ports, the lower connector port, a rhomb corner.
    const ordered_json j = parsed(second);
    const auto& conns = j["connections"];
    // Box ids start at 1 and this box was created first, hence the 1; port index 1 is the ports[1]
    // the flow was docked on.
    EXPECT_EQ(conns[0]["start_box_id"], 1);
    EXPECT_EQ(conns[0]["start_port_index"], 1);
    EXPECT_EQ(conns[1]["end_conn_id"], conns[0]["id"]);
    EXPECT_EQ(conns[1]["end_conn_port_index"], 1);
    EXPECT_EQ(conns[2]["start_rhomb_id"], rhomb);
    EXPECT_EQ(conns[2]["start_rhomb_port_index"], 1);
    int fixed = 0;
    for (const auto& bx : tool.model.boxes) fixed += bx.is_marker_fixated;
    EXPECT_EQ(fixed, 3);
    for (const auto& bx : tool.model.boxes) {
        if (bx.type == "wartezeit") {
            EXPECT_EQ(bx.fixated_target_id, raw(connector_ids(tool.model)[0]));
        }
    }
}

// One box and a known file name are put in place first. Both must be unchanged after a refusal, so
// an open that cleared the diagram before judging the file would be noticed.
TEST_F(Files, RefusedFilesChangeNothingAndSayWhy) {
    box("produktion", 100, 100);
    tool.set_current_filename("/tmp/vorher.quom");
    // kind is the sort of dialog, so a case tells a notice ("info") from an error; text has to
    // occur somewhere in the message and need not be the whole of it.
    struct Case { const char* fixture; const char* kind; const char* text; };
    const Case cases[] = {
        {"no_version.quom", "info", "Die JSON-Speicher-Version 1 wird nicht mehr unterstützt."},
        {"version_99.quom", "error", "Unbekannte JSON-Speicher-Version: 99"},
        {"missing_required_member.quom", "error", "Rahmen 7: Das Feld \"log_height\""},
        {"wrong_types.quom", "error", "Kästchen: Das Feld \"id\""},
        // A meander's end left of its start, or less than 80 units right of it.
        {"meander_end_left_of_start.quom", "error", "Meander 4: Das Feld \"dict_meander_log_x2\""},
        {"meander_too_narrow.quom", "error", "Meander 2: Das Feld \"dict_meander_log_x2\""},
        // The version is read as the loader uses it, and the checks follow it.
        {"version_float_far_rhomb.quom", "error", "Raute: Das Feld \"dict_rhomb_log_x\""},
        {"version_3_0_negative_rhomb.quom", "error", "Raute 1: Das Feld \"dict_rhomb_log_size\""},
        {"version_4_5.quom", "error", "Unbekannte JSON-Speicher-Version: 4.5\nDiese Datei"},
    };
    for (const Case& c : cases) {
        platform.shown.clear();
        EXPECT_FALSE(tool.open_path(test::fixture_path(std::string("persistence/") + c.fixture))) << c.fixture;
        ASSERT_NE(platform.last(c.kind), nullptr) << c.fixture;
        EXPECT_NE(platform.last(c.kind)->text.find(c.text), std::string::npos) << platform.last(c.kind)->text;
        EXPECT_EQ(tool.model.boxes.size(), 1u) << c.fixture;
        EXPECT_EQ(tool.shell.current_filename, "/tmp/vorher.quom");
    }
    platform.shown.clear();
    const std::string broken = appdata.file("kaputt.quom");
    QFile f(QString::fromStdString(broken));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"version\": 4, \"boxes\": [");
    // Closed by hand because f is still in scope when the file is opened; without it the text
    // might still sit in the buffer.
    f.close();
    EXPECT_FALSE(tool.open_path(broken));
    EXPECT_EQ(platform.last("error")->title, "Fehler");
    EXPECT_EQ(tool.model.boxes.size(), 1u);
}

// Bounds a crafted file cannot pass: it is refused at once, naming what it
// holds too much of; a file at the bound opens.
TEST_F(Files, FilesBeyondTheDiagramsBoundsAreRefusedAtOnce) {
    // Joins n copies of item with commas and leaves the brackets to the caller: list(3, "1") gives
    // 1,1,1.
    auto list = [](std::size_t n, const std::string& item) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item;
        return out;
    };
    // Numbers the keys so that they differ; equal keys would fold into one member when parsed and
    // the count would be lost. keys(2, "[]") gives "k0":[],"k1":[].
    auto keys = [](std::size_t n, const std::string& value) {
        std::string out;
        for (std::size_t i = 0; i < n; ++i) out += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + value;
        return out;
    };
    auto file = [](const std::string& members) { return "{\"version\":4,\"zoom_level\":1.0," + members + "}"; };
    // Left without its closing brace so that a case can add the member under test; sum below
    // already ends in a comma, box_head does not.
    const std::string box_head = "{\"id\":1,\"type\":\"produktion\",\"log_x\":100,\"log_y\":100";
    const std::string sum = "{\"id\":1,\"log_x\":0,\"log_y\":0,\"log_width\":200,\"log_height\":80,";
    struct Case {
        std::string name, text, refusal;  // empty refusal: opens
    };
    // Two limits are tested from both sides: 1,001 box types are refused and 1,000 open, 10,001
    // values of a box are refused and 10,000 open. With several kinds, 50,000 frames and 50,001
    // meanders are each below 100,000 but make 100,001 together, so the total counts. A type name
    // of 5,000 characters must appear cut to 60 and an ellipsis.
    const Case cases[] = {
        {"elements", file("\"frames\":[" + list(100001, "{}") + "]"),
         "Sie enthält 100.001 Elemente; höchstens 100.000 sind möglich."},
        {"elements of several kinds", file("\"frames\":[" + list(50000, "{}") + "],\"meanders\":[" + list(50001, "{}") + "]"),
         "Sie enthält 100.001 Elemente"},
        {"box types", file("\"box_field_order_by_type\":{" + keys(1001, "[]") + "}"),
         "Das Feld \"box_field_order_by_type\" nennt 1.001 Kästchentypen; höchstens 1.000 sind möglich."},
        {"box types at the bound", file("\"field_visibility_rules\":{" + keys(1000, "{}") + "}"), ""},
        {"fields of a type", file("\"box_field_order_by_type\":{\"produktion\":[" + list(10001, "\"f\"") + "]}"),
         "Das Feld \"box_field_order_by_type\" nennt für den Kästchentyp \"produktion\" 10.001 Textfelder; höchstens "
         "10.000 sind möglich."},
        {"a long type name is cut",
         file("\"field_visibility_rules\":{\"" + std::string(5000, 'x') + "\":{" + keys(10001, "\"immer\"") + "}}"),
         "für den Kästchentyp \"" + std::string(60, 'x') + "…\" 10.001 Textfelder"},
        {"values of a box", file("\"boxes\":[" + box_head + ",\"field_values\":{" + keys(10001, "\"\"") + "}}]"),
         "Kästchen 1: Das Feld \"field_values\" enthält 10.001 Einträge; höchstens 10.000 sind möglich."},
        {"values of a box at the bound", file("\"boxes\":[" + box_head + ",\"data\":{" + keys(10000, "\"\"") + "}}]"), ""},
        {"meanders of a sum", file("\"meander_sums\":[" + sum + "\"auto_top_meander_ids\":[" + list(100001, "1") + "]}]"),
         "DLZ-Summen-Box 1: Das Feld \"auto_top_meander_ids\" enthält 100.001 Einträge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set up anew for each case, because one that opens replaces the diagram and the name that
        // the refusal checks rely on.
        tool.clear_diagram();
        box("produktion", 100, 100);
        tool.set_current_filename("/tmp/vorher.quom");
        platform.shown.clear();
        const std::string path = appdata.file("grenze.quom");
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.data(), static_cast<qint64>(c.text.size()));
        f.close();
        const bool opened = tool.open_path(path);
        if (c.refusal.empty()) {
            EXPECT_TRUE(opened);
            // The opened file has rightly replaced the box and the name, so the checks below do
            // not apply.
            continue;
        }
        EXPECT_FALSE(opened);
        ASSERT_NE(platform.last("error"), nullptr);
        EXPECT_NE(platform.last("error")->text.find(c.refusal), std::string::npos) << platform.last("error")->text;
        EXPECT_EQ(tool.model.boxes.size(), 1u);
        EXPECT_EQ(tool.shell.current_filename, "/tmp/vorher.quom");
    }
}

// Flows docked on flows, each on the next: every end is on its port once
// the file is open, however long the chain (once a port's owner is settled,
// the port is; not one link per pass of a bounded number).
TEST_F(Files, AChainOfFlowsDockedOnFlowsSettlesWhole) {
    // Flow i gets id i + 1 and ends on port 0 of the flow with id i + 2; the last has no such
    // link. Starts lie in rows of ten: i = 37 starts at 7 * 300 = 2100, 3 * 200 = 600. The stored
    // ends are 1, 1 throughout, so a right position can come only from the docking. As a port
    // moves with its flow, the chain settles from the last flow back to the first.
    const int n = 150;
    std::string flows;
    for (int i = 0; i < n; ++i)
        flows += std::string(i ? "," : "") + "{\"id\":" + std::to_string(i + 1) +
                 ",\"type\":\"pushmaterialconnector\",\"log_x1\":" + std::to_string((i % 10) * 300) +
                 ",\"log_y1\":" + std::to_string((i / 10) * 200) + ",\"log_x2\":1,\"log_y2\":1" +
                 (i + 1 < n ? ",\"end_conn_id\":" + std::to_string(i + 2) + ",\"end_conn_port_index\":0" : std::string()) + "}";
    const std::string text = "{\"version\":4,\"zoom_level\":1.0,\"connections\":[" + flows + "]}";
    const std::string path = appdata.file("kette.quom");
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.data(), static_cast<qint64>(text.size()));
    f.close();
    ASSERT_TRUE(tool.open_path(path));
    int docked = 0;
    for (const auto& c : tool.model.connectors) {
        if (!c.end.port) continue;
        ++docked;
        // The drawn centre is in canvas units at the current zoom; dividing by zoom_level gives
        // the logical units of log_x and log_y.
        const auto centre = test::drawn_port_centre(tool, *test::docked_port(tool, c.end.port));
        ASSERT_TRUE(centre);
        EXPECT_NEAR(c.end.log_x, centre->first / tool.world.zoom_level, 1e-6) << c.id;
        EXPECT_NEAR(c.end.log_y, centre->second / tool.world.zoom_level, 1e-6) << c.id;
    }
    // Guards the loop above, which skips ends without a port: 149 of the 150 flows must have been
    // checked.
    EXPECT_EQ(docked, n - 1);
}

// Opens one file after another in the same tool, so an open also has to clear what the one before
// left.
TEST_F(Files, OlderFilesAndOddValues) {
    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/version2_with_rhombs.quom")));
    EXPECT_TRUE(tool.model.rhombs.empty());
    ASSERT_NE(box_by_id(4), nullptr);
    EXPECT_EQ(*box_by_id(4)->field_values.get("prozessname_logistik"), "Wareneingang");
    EXPECT_EQ(tool.reg.next_box_id, 5);

    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/older_marker_keys.quom")));
    const BoxData* marker = box_by_id(2);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(marker->is_marker_fixated);
    EXPECT_EQ(marker->fixpoint_key, "SE");
    EXPECT_EQ(marker->log_x, 100 + 200 + 14);

    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/rules_by_field_name.quom")));
    EXPECT_EQ(field_visibility_rule(tool.fields, "produktion", "ziel_was_wozu"), "editieren");
    EXPECT_EQ(field_visibility_rule(tool.fields, "produktion", "schichtmodell"), "wenn_gefüllt");
    EXPECT_EQ(*box_by_id(1)->field_values.get("ziel_was_wozu"), "Montage");
    EXPECT_EQ(*box_by_id(1)->field_values.get("schichtmodell"), "3-Schicht");

    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/connector_on_later_connector.quom")));
    const ConnectorData& info = *tool.model.find_connector(connector_ids(tool.model)[0]);
    const ConnectorData& material = *tool.model.find_connector(connector_ids(tool.model)[1]);
    ASSERT_TRUE(info.end.port.has_value());
    // The first connector ends on the second, which comes later in the model, so the link can be
    // resolved only once both exist. The port must also be painted green, not just noted in the
    // data.
    EXPECT_EQ(*test::docked_port(tool, info.end.port), tool.views.connector(ConnectorId{material.id})->conn_ports[1]);
    EXPECT_EQ(tool.canvas.options(tool.views.connector(ConnectorId{material.id})->conn_ports[1])->fill, COLOR_DOTS_GREEN);

    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/odd_values.quom")));
    EXPECT_DOUBLE_EQ(tool.world.zoom_level, ZOOM_MIN);
    EXPECT_EQ(tool.model.boxes.size(), 2u);
    EXPECT_NE(box_by_id(3), nullptr);
    EXPECT_NE(box_by_id(4), nullptr);  // the repeated id got a fresh one
    EXPECT_FALSE(tool.canvas.has_tag(tool.views.box(BoxId{box_by_id(3)->id})->rect, "grid"));
    // The world grew so the far box is reachable.
    EXPECT_GE(tool.world.canvas_width_log, 5200);
    EXPECT_GE(tool.world.canvas_height_log, 3600);

    // The next file gets the world a fresh start gives it, not the grown one
    // (files do not store it), and so does a new diagram.
    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/version2_with_rhombs.quom")));
    EXPECT_EQ(tool.world.canvas_width_log, WorldState{}.canvas_width_log);
    EXPECT_EQ(tool.world.canvas_height_log, WorldState{}.canvas_height_log);
    // Widens the world first; otherwise the check after new_valuestream would pass without any
    // reset.
    tool.expand_world_right(4000);
    platform.answers.push_back(Answer::No);
    tool.new_valuestream();
    EXPECT_EQ(tool.world.canvas_width_log, WorldState{}.canvas_width_log);
}

TEST_F(Files, ALaterBoxTypeKeepsItsValuesAndAStoredHeightIsRecomputed) {
    ASSERT_TRUE(tool.open_path(test::fixture_path("persistence/later_box_type_and_tall_box.quom")));
    EXPECT_LT(box_by_id(2)->log_height, 1000);  // laid out from its text, whatever the file said
    const ordered_json saved = parsed(save_as("wieder.quom"));
    const ordered_json& later = saved["boxes"][0];
    EXPECT_EQ(later["type"], "zukunft");
    // Both forms must be in the saved box: data under Name and Menge, field_values with the same
    // values under the lower-case keys.
    EXPECT_EQ(later["data"], ordered_json::parse(R"({"Name": "abc", "Menge": "12"})"));
    EXPECT_EQ(later["field_values"], ordered_json::parse(R"({"name": "abc", "menge": "12"})"));
    EXPECT_EQ(saved["boxes"][1]["field_values"]["prozessname_produktion"], "Montage");
}

TEST_F(Files, SaveFailuresAreReportedAndKeepThePreviousFile) {
    const std::string path = save_as("karte.quom");
    const std::string before = read_file(path);
    // The folders in this path do not exist, so writing fails although the dialog gave an answer.
    platform.file_answers.push_back(appdata.file("gibt/es/nicht/karte.quom"));
    EXPECT_FALSE(tool.save_state_as());
    ASSERT_NE(platform.last("error"), nullptr);
    EXPECT_EQ(platform.last("error")->title, "Fehler");
    EXPECT_EQ(read_file(path), before);

    // Cancelling the dialog writes nothing and keeps the name.
    tool.set_current_filename(path);
    // The queue of file answers is empty by now, which the scripted platform treats as a cancelled
    // dialog.
    EXPECT_FALSE(tool.save_state_as());
    EXPECT_EQ(tool.shell.current_filename, path);
}

TEST_F(Files, FirstSaveAsksForANameOpenPromptAndNewDiagram) {
    box("produktion", 100, 100);
    // No name is set yet, so a plain save goes through the dialog as well; no answer is queued, so
    // it ends there without writing.
    tool.save_state();
    ASSERT_EQ(platform.file_dialogs.size(), 1u);
    EXPECT_EQ(platform.file_dialogs[0].title, "Wertstrom-Zustand speichern");
    EXPECT_EQ(platform.file_dialogs[0].initial_file, "unbenannt");
    EXPECT_EQ(platform.file_dialogs[0].default_extension, ".quom");

    // An empty drawing area opens without a prompt.
    tool.clear_diagram();
    tool.open_file();
    EXPECT_EQ(platform.count("open_prompt"), 0);
    EXPECT_EQ(platform.count("open"), 1);

    box("produktion", 100, 100);
    tool.zoom(0.2);
    platform.answers = {Answer::No};
    tool.new_valuestream();
    EXPECT_TRUE(tool.model.boxes.empty());
    EXPECT_EQ(tool.reg.next_box_id, 1);
    EXPECT_EQ(tool.shell.label_file, "unbenannt.quom");
    // Starting anew empties the diagram, but the label must still read the 120% set by the zoom
    // above, here without the space it has after opening a file.
    EXPECT_EQ(tool.shell.zoom_label, "120%");
}

TEST_F(Files, AMisspeltSymbolKeyShowsNoSymbolOnConnectorAndRhombAndIsKept) {
    connector("pushmaterialconnector", 100, 100, 300, 100);
    tool.create_rhomb("raute_material", 500, 500);
    const std::string path = save_as("symbole.quom");
    ordered_json j = ordered_json::parse(read_file(path));
    j["connections"][0]["symbol_key"] = "push_materiall_01";
    j["rhombs"][0]["dict_rhomb_symbol_key"] = "unklar_blauu";
    {
        // The inner block ends the life of f, and closing it writes out the text, before open_path
        // reads the file.
        QFile f(QString::fromStdString(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::fromStdString(j.dump(2)));
    }
    ASSERT_TRUE(tool.open_path(path));
    const ConnectorData& c = *tool.model.find_connector(connector_ids(tool.model).front());
    // The connector still has its symbol item; it is the image that must be absent, hence the
    // check that the item exists before it is looked into.
    ASSERT_TRUE(tool.views.connector(ConnectorId{c.id})->symbol);
    EXPECT_FALSE(has_image(*tool.canvas.options(*tool.views.connector(ConnectorId{c.id})->symbol)));
    const RhombData& r = tool.model.rhombs.front();
    EXPECT_FALSE(has_image(*tool.canvas.options(tool.views.rhomb(r.dict_rhomb_id)->symbol)));
    // Zooming redraws both without bringing a symbol back.
    tool.zoom_via_button(0.5);
    EXPECT_FALSE(has_image(*tool.canvas.options(*tool.views.connector(ConnectorId{c.id})->symbol)));

    const ordered_json saved = ordered_json::parse(read_file(save_as("wieder.quom")));
    // The unknown key is written back unchanged, so showing no symbol does not alter the document.
    EXPECT_EQ(saved["connections"][0]["symbol_key"], "push_materiall_01");
    EXPECT_EQ(saved["rhombs"][0]["dict_rhomb_symbol_key"], "unklar_blauu");
}
