// Every file the program writes, it opens again and writes again to the
// same text: generated maps, and the same maps after edits at the limits a
// user can reach (long texts, many fields, elements at and past the edges of
// the world, the largest world).
#include "fields/FieldMerge.h"
#include "fields/FieldValues.h"
#include "persistence/FileFormat.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"
#include "view/WorldLimits.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <regex>

using namespace quom;

namespace {

// A file that cannot be opened gives an empty string, in which the search for an edit's text
// fails, so a missing file shows up as a failed check.
std::string read_file(const std::string& path) {
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
}

// The writing time differs between two writes. A marker fixed to a flow also
// names the flow's drawing item id, which a reopened diagram numbers anew;
// its persistent id, written beside it, is what the reader uses.
std::string comparable(const std::string& text) {
    // The match takes in the line break before the entry and the comma after it, so the whole line
    // goes and its neighbours still join up. Two spaces of indentation limit it to the top level
    // of the file.
    static const std::regex created("\n  \"meta_created_at\": \"[^\"]*\",");
    // Group 1 holds everything up to the number, so only the digits are replaced: an id of 57
    // becomes <item>. Targets of any other type do not match, and their ids are still compared.
    static const std::regex flow_item("(\"fixated_target_type\": \"connection\",\n\\s*\"fixated_target_id\": )\\d+");
    return std::regex_replace(std::regex_replace(text, created, ""), flow_item, "$1<item>");
}

// The key must name an existing box, because the looked-up pointer is used without a check.
void set_box_text(ValueStreamTool& tool, BoxId key, const std::string& field_id, const std::string& text) {
    BoxData& b = *tool.editor.box(key);
    b.field_values.insert_or_assign(field_id, text);
    // The legacy data is derived from the field values, so it is rebuilt after they change;
    // otherwise it would still carry the old text into the file.
    b.data = build_legacy_data_from_field_values(tool.fields, b.type, b.field_values);
    tool.update_box_canvas_geometry(key);
    tool.redraw_moved();  // as the box dialog does: docked ends follow its height
}

// Without a box of that type the result is a default id. The edits below pass it straight on, so
// they rely on the generated map having a "produktion" box.
BoxId first_box_of(ValueStreamTool& tool, const std::string& type) {
    for (BoxId k : box_ids(tool.model))
        if (tool.model.find_box(k)->type == type) return k;
    return BoxId{};
}

// Every element moved by (dx, dy), or onto x / y when `to` is set, as a
// group move leaves the records.
void move_all(ValueStreamTool& tool, std::optional<double> to_x, std::optional<double> to_y) {
    // An empty target leaves that axis alone. With a target set, every element gets the same
    // coordinate, so they all end up on one spot.
    auto place = [&](double& x, std::optional<double> to) {
        if (to) x = *to;
    };
    // A two-point element is moved whole: its second point keeps its offset.
    auto place_pair = [&](double& a, double& b, std::optional<double> to) {
        if (!to) return;
        // The second point is shifted first, while a still holds its old value. With a = 100, b =
        // 340 and a target of 0, b becomes 240 and a becomes 0; in the other order the shift would
        // be zero and the offset lost.
        b += *to - a;
        a = *to;
    };
    for (BoxId k : box_ids(tool.model)) {
        BoxData& b = *tool.editor.box(k);
        place(b.log_x, to_x);
        place(b.log_y, to_y);
    }
    for (int k : ids_of(tool.model.rhombs)) {
        RhombData& r = *tool.editor.rhomb(k);
        place(r.dict_rhomb_log_x, to_x);
        place(r.dict_rhomb_log_y, to_y);
    }
    for (ConnectorId k : connector_ids(tool.model)) {
        ConnectorData& c = *tool.editor.connector(k);
        place_pair(c.start.log_x, c.end.log_x, to_x);
        place_pair(c.start.log_y, c.end.log_y, to_y);
    }
    for (FrameId k : typed_ids(tool.model.frames)) {
        FrameData& f = *tool.editor.frame(k);
        place(f.log_x, to_x);
        place(f.log_y, to_y);
    }
    for (int k : ids_of(tool.model.meanders)) {
        MeanderData& m = *tool.editor.meander(k);
        place_pair(m.dict_meander_log_x1, m.dict_meander_log_x2, to_x);
        place_pair(m.dict_meander_log_y1, m.dict_meander_log_y2, to_y);
    }
    for (int k : ids_of(tool.model.meander_sums)) {
        MeanderSumData& m = *tool.editor.meander_sum(k);
        place(m.log_x, to_x);
        place(m.log_y, to_y);
    }
    // Only the y of a swimlane is set; to_x does not apply to it.
    for (SwimlaneId k : typed_ids(tool.model.swimlanes)) place(tool.editor.swimlane(k)->dict_swimlane_log_y, to_y);
    // The loops write to the records directly, so the drawing is renewed once, after the last of
    // them.
    tool.redraw_every_element();
}

// One row of the test's table: apply runs on a freshly generated map before its first save, and
// name appears in the trace of a failed check.
struct Edit {
    const char* name;
    // A std::function takes both the lambdas without captures and the one that refers to
    // long_text, which has to outlive the table.
    std::function<void(ValueStreamTool&)> apply;
    // Text the first file must contain, so the edit is known to be in it.
    std::string written;
};

}  // namespace

TEST(WriterReaderAgreement, WrittenFilesOpenAndWriteAgainToTheSameText) {
    // A break follows every 17th word, starting with the first. "Wort0" and its break fill six
    // characters, so the 80 characters from position 6 that the check looks for run from "Wort1"
    // into "Wort13", well before the next break after "Wort17".
    const std::string long_text = [] {
        std::string t;
        for (int i = 0; t.size() < 200000; ++i) t += "Wort" + std::to_string(i) + (i % 17 == 0 ? "\n" : " ");
        return t;
    }();
    const Edit edits[] = {
        {"generated map", [](ValueStreamTool&) {}, "\"boxes\""},
        {"a box field of 200,000 characters",
         [&](ValueStreamTool& t) { set_box_text(t, first_box_of(t, "produktion"), "prozessname_produktion", long_text); },
         long_text.substr(6, 80)},  // no line break: it is written escaped
        {"long labels of every other kind",
         [&](ValueStreamTool& t) {
             // The letter L needs no escaping in JSON, so the label can be searched for in the
             // file just as it is.
             const std::string label(50000, 'L');
             for (ConnectorId k : connector_ids(t.model)) {
                 ConnectorData& c = *t.editor.connector(k);
                 // Connectors whose view has no top label are skipped, as there is no item to show
                 // the text on.
                 if (t.views.connector(ConnectorId{c.id})->top_label) t.set_shown_text(c.top_text, t.views.connector(ConnectorId{c.id})->top_label, label);
             }
             for (FrameId k : typed_ids(t.model.frames)) {
                 FrameData& f = *t.editor.frame(k);
                 t.set_shown_text(f.title, t.views.frame(k)->text, label);
             }
             for (int k : ids_of(t.model.meanders)) {
                 MeanderData& m = *t.editor.meander(k);
                 t.set_shown_text(m.dict_meander_text, t.views.meander(m.dict_meander_id)->text, label);
                 t.refresh_meander_sum_auto_values_for_meander(k);  // as the meander dialog does
             }
             // Here only the record changes, with no item passed along as for the other kinds; the
             // redraw after the loop has to bring the drawing up to date.
             for (SwimlaneId k : typed_ids(t.model.swimlanes)) t.editor.swimlane(k)->dict_swimlane_text = label;
             t.redraw_every_element();
         },
         std::string(50000, 'L')},
        {"a box with 3,000 fields of the diagram's own",
         [](ValueStreamTool& t) {
             // This is a copy taken before the merge, because the synchronisation further down
             // needs the definitions as they were in order to tell what is new.
             const MergedBoxFieldDefinitions before = t.fields.box_field_definitions;
             // The subscript creates an empty list if the diagram has no fields of its own for
             // this type yet.
             FieldDefinitionList& own = t.fields.state_box_field_definitions["produktion"];
             for (int i = 0; i < 3000; ++i) {
                 FieldDefinition d;
                 d.field_id = "eigenes_feld_" + std::to_string(i);
                 d.field_name = "Eigenes Feld " + std::to_string(i);
                 d.is_primary = false;
                 d.order_index = 100 + i;
                 d.source = FIELD_SOURCE_STATE;
                 d.source_state = true;
                 own.push_back(d);
             }
             // Until this call the new fields stand only in the diagram's own list, not in the
             // merged definitions that the boxes are synchronised with.
             merge_box_field_definitions_from_sources(t.fields);
             // As the setup dialog does: every box gets the fields, every field a rule.
             std::vector<BoxData*> boxes;
             for (BoxId key : box_ids(t.model)) boxes.push_back(t.editor.box(key));
             synchronize_box_field_data_after_definition_change(t.fields, boxes, before);
             for (int i = 0; i < 3000; ++i)
                 t.fields.field_visibility_rules["produktion"].insert_or_assign("eigenes_feld_" + std::to_string(i),
                                                                                FIELD_VISIBILITY_IMMER);
             const BoxId box = first_box_of(t, "produktion");
             for (int i = 0; i < 3000; ++i)
                 t.editor.box(box)->field_values.insert_or_assign("eigenes_feld_" + std::to_string(i),
                                                                      "Wert " + std::to_string(i));
             // The value is the one already there; the call is made for its other steps, which
             // rebuild the legacy data from all 3,000 values and refresh the box's geometry.
             set_box_text(t, box, "eigenes_feld_0", "Wert 0");
             t.redraw_every_element();
         },
         "\"eigenes_feld_2999\": \"Wert 2999\""},
        {"every element at the world's top-left edge", [](ValueStreamTool& t) { move_all(t, 0.0, 0.0); },
         "\"log_x\": 0,"},
        {"every element at the far edge of the largest world",
         [](ValueStreamTool& t) {
             // The argument is the width still missing, so the world ends up exactly at its limit
             // whatever size the generated map has.
             t.expand_world_right(MAX_WORLD_SIZE - t.world.canvas_width_log);
             t.expand_world_bottom(MAX_WORLD_SIZE - t.world.canvas_height_log);
             // The limit is 1,000,000, so each position becomes 999,980, the number the first file
             // is searched for.
             move_all(t, MAX_WORLD_SIZE - 20, MAX_WORLD_SIZE - 20);
         },
         "\"log_x\": 999980,"},
        {"elements dragged out past the largest world",
         [](ValueStreamTool& t) {
             t.expand_world_right(MAX_WORLD_SIZE - t.world.canvas_width_log);
             // The x lies 3,000 units beyond the right edge and the y above the top edge. The half
             // unit also sends a number that is not whole through writer and reader.
             move_all(t, MAX_WORLD_SIZE + 3000, -2500.5);
         },
         "\"log_x\": 1003000,"},
        {"world enlarged to the left and the top",
         [](ValueStreamTool& t) {
             for (int i = 0; i < 5; ++i) {
                 t.expand_world_left();
                 t.expand_world_top();
             }
             // After five default steps on both axes, only the width is filled up to the limit.
             t.expand_world_left(MAX_WORLD_SIZE - t.world.canvas_width_log);
         },
         "\"version\": 4"},
    };

    for (const int elements : {60, 200}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.name) + ", map of " + std::to_string(elements));
            test::TempAppData appdata;
            // Declared before the tool that is built on it, so it is also destroyed after it.
            ScriptedPlatform platform;
            ValueStreamTool tool(platform);
            tool.canvas.set_viewport_size(1600, 1000);
            bench::generate_map(tool, elements, 7);
            edit.apply(tool);
            const std::string path = appdata.file("karte.quom");
            // The answer has to be queued before save_state_as asks for a path.
            platform.file_answers.push_back(path);
            // A failed ASSERT ends the whole test, including the remaining edits, while a failed
            // EXPECT lets the loop go on.
            ASSERT_TRUE(tool.save_state_as());
            const std::string first = read_file(path);
            EXPECT_NE(first.find(edit.written), std::string::npos);

            // Messages from the edit or the first save are dropped here, so the last check sees
            // only those from reopening and the second save.
            platform.shown.clear();
            ASSERT_TRUE(tool.open_path(path)) << (platform.shown.empty() ? "" : platform.shown.back().text);
            // This writes to the path just opened, which is why the first text was read
            // beforehand.
            tool.save_state();
            const std::string second = read_file(path);
            // Comparing inside EXPECT_TRUE keeps a failure from printing both texts, which can run
            // to hundreds of thousands of characters.
            EXPECT_TRUE(comparable(first) == comparable(second)) << "the second write differs";
            EXPECT_TRUE(platform.shown.empty()) << platform.shown.front().text;
        }
    }
}

TEST(WriterReaderAgreement, TheWorldStopsGrowingAtItsLargestSize) {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool(platform);
    // Growing exactly up to the limit is allowed and raises no message.
    tool.expand_world_right(MAX_WORLD_SIZE - tool.world.canvas_width_log);
    EXPECT_DOUBLE_EQ(tool.world.canvas_width_log, MAX_WORLD_SIZE);
    EXPECT_EQ(platform.count("info"), 0);
    // Right and left both add to the same width, so at the limit each call is refused with a
    // message of its own.
    tool.expand_world_right();
    tool.expand_world_left();
    EXPECT_DOUBLE_EQ(tool.world.canvas_width_log, MAX_WORLD_SIZE);
    // This has to be an ASSERT, because the next line dereferences the last message.
    ASSERT_EQ(platform.count("info"), 2);
    EXPECT_EQ(platform.last("info")->title, "Hinweis");
    tool.expand_world_bottom();  // the other axis still grows
    EXPECT_DOUBLE_EQ(tool.world.canvas_height_log, 3500);
}
