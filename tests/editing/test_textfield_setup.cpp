/*
 * Checks the setup of text fields per box type, from the rows of the dialog to the boxes and the
 * user's file. A dialog model is built from the merged field definitions, sorted for display,
 * changed row by row, and handed to textfields_dialog_ok(), which applies it to the diagram and
 * saves the user fields. Some tests work on rows made by hand and check the rules for order,
 * moving and visibility alone; the others go through the tool and look at drawn labels, stored
 * values and the saved JSON.
 */
#include "session/TextFieldSetup.h"
#include "fields/FieldMerge.h"
#include "fields/UserDataFile.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quom;

namespace {

// A row counts as active when it is standard or belongs to the diagram (state); with the user flag
// alone it is inactive. Visibility keeps its default "immer", and is_first stays unset until
// refresh_first_row_flags() or the display sort sets it.
TextFieldDialogRow row(const std::string& id, const std::string& name, bool user, bool state,
                       bool standard = false) {
    TextFieldDialogRow r;
    r.field_id = id;
    r.field_name = name;
    r.source_standard = standard;
    r.is_builtin = standard;
    r.source_user = user;
    r.source_state = state;
    return r;
}

std::vector<std::string> ids(const TextFieldDialogRows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.field_id);
    return out;
}

struct TextFieldSetup : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};

    TextFieldSetup() { tool.canvas.set_viewport_size(1600, 1000); }

    BoxId box(const std::string& type, double x, double y) { return test::add_box(tool, type, x, y); }
    // The rows as the dialog shows them: built from the tool's present definitions, then sorted.
    // Each call gives a new copy, so changes count only once they are passed to
    // textfields_dialog_ok().
    TextFieldDialogModel model() {
        TextFieldDialogModel m = tool.build_textfield_dialog_model();
        sort_dialog_rows_for_display(m);
        return m;
    }
    // The pointer leads into the model's own list, so adding or sorting rows can make it invalid;
    // the tests look a row up again by id.
    TextFieldDialogRow* find(TextFieldDialogModel& m, const std::string& type, const std::string& id) {
        for (auto& r : m[type])
            if (r.field_id == id) return &r;
        return nullptr;
    }
    // Lists drawn fields in their order on the box. A field hidden by its visibility has no entry,
    // and back() is the last one shown.
    std::vector<std::string> shown_labels(BoxId rect) {
        std::vector<std::string> out;
        for (auto [label, value] : tool.box_view(rect)->field_items) out.push_back(tool.canvas.text(label));
        return out;
    }
    // A diagram field added with "+" and "OK", renamed.
    std::string add_field(const std::string& type, const std::string& name, bool user = true) {
        TextFieldDialogModel m = model();
        const std::string id = add_dialog_field(m, type);
        find(m, type, id)->field_name = name;
        find(m, type, id)->source_user = user;
        tool.textfields_dialog_ok(m);
        return id;
    }
    // Reads the file anew at each call, so it shows what was really saved and not what the tool
    // holds in memory.
    nlohmann::ordered_json user_file_definitions() { return read_user_data_file().user_box_field_definitions; }
};

}  // namespace

TEST_F(TextFieldSetup, FreshStartListsEveryStandardFieldWithTheFirstRowFixed) {
    const TextFieldDialogModel m = model();
    for (const auto& [type, defs] : built_in_box_field_definitions()) {
        const TextFieldDialogRows& rows = m.at(type);
        ASSERT_EQ(rows.size(), defs.size()) << type;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].field_id, defs[i].field_id);
            EXPECT_TRUE(rows[i].is_builtin && rows[i].source_standard);
            // Exactly the first row of each type is flagged. It stays at the top and can be moved
            // neither up nor down.
            EXPECT_EQ(rows[i].is_first, i == 0);
            EXPECT_FALSE(rows[i].is_new_field);
            EXPECT_EQ(rows[i].visibility, "immer");
        }
        if (!rows.empty()) {
            EXPECT_FALSE(can_move_dialog_row_up(rows, 0));
            EXPECT_FALSE(can_move_dialog_row_down(rows, 0));
        }
    }
    EXPECT_EQ(bulk_visibility_value(m), "immer");
}

TEST_F(TextFieldSetup, ModelOrdersActiveFieldsThenInactiveUserFieldsByName) {
    // "aa" is defined twice and the later name, "apfel neu", counts. "dia" is also defined in the
    // diagram, whose name "Im Wertstrom" wins over the user's.
    tool.fields.user_box_field_definitions["logistik"] = {
        {.field_id = "zz", .field_name = "zebra"},
        {.field_id = "aa", .field_name = "Apfel"},
        {.field_id = "dia", .field_name = "Im Wertstrom (Benutzer)"},
        {.field_id = "aa", .field_name = "apfel neu"},
    };
    tool.fields.state_box_field_definitions["logistik"] = {{.field_id = "dia", .field_name = "Im Wertstrom"}};
    // Names only two fields and leaves out the primary one, which must lead all the same; fields
    // not named follow after these two.
    tool.fields.box_field_order_by_type["logistik"] = {"dia", "mitarbeiteranzahl"};
    tool.fields.field_visibility_rules["logistik"]["dia"] = "editieren";
    // The sources were changed directly, so they must be merged before a model is built from them.
    merge_box_field_definitions_from_sources(tool.fields);

    const TextFieldDialogModel m = model();
    const TextFieldDialogRows& rows = m.at("logistik");
    const std::vector<std::string> got = ids(rows);
    // Ten built-in fields, "dia", "aa" and "zz" make 13, as the repeated "aa" counts once. The 11
    // active rows take indexes 0 to 10, which puts "aa" at 11.
    ASSERT_EQ(got.size(), 13u);
    EXPECT_EQ((std::vector<std::string>(got.begin(), got.begin() + 3)),
              (std::vector<std::string>{"prozessname_logistik", "dia", "mitarbeiteranzahl"}));
    EXPECT_EQ((std::vector<std::string>(got.end() - 2, got.end())), (std::vector<std::string>{"aa", "zz"}));
    EXPECT_EQ(rows[1].field_name, "Im Wertstrom");
    EXPECT_TRUE(rows[1].source_user && rows[1].source_state && !rows[1].is_builtin);
    EXPECT_EQ(rows[1].visibility, "editieren");
    EXPECT_EQ(rows[11].field_name, "apfel neu");
    EXPECT_TRUE(is_inactive_user_row(rows, 11));
    // One row with "editieren" among rows with "immer" is enough to lose the common value.
    EXPECT_EQ(bulk_visibility_value(m), "individual");
}

TEST_F(TextFieldSetup, AddingTwiceGivesNumberedIdsAndOnlyTheLastIsMarkedNew) {
    TextFieldDialogModel m = model();
    // An inactive row that is already there: the added fields are active, so the sort must put
    // them in front of it.
    m["produktion"].push_back(row("inaktiv", "Alt", true, false));
    const std::string first = add_dialog_field(m, "produktion");
    const std::string second = add_dialog_field(m, "produktion");
    add_dialog_field(m, "logistik");  // same id in another type, a field of its own
    sort_dialog_rows_for_display(m);
    EXPECT_EQ(first, "neues_textfeld");
    // The number is added because the plain id is taken in this type. Ids need to differ only
    // within a type, so "logistik" gets the plain one again.
    EXPECT_EQ(second, "neues_textfeld_2");
    EXPECT_EQ(find(m, "logistik", "neues_textfeld")->field_name, "Neues Textfeld");

    const TextFieldDialogRows& rows = m.at("produktion");
    const std::vector<std::string> got = ids(rows);
    EXPECT_EQ((std::vector<std::string>(got.end() - 3, got.end())),
              (std::vector<std::string>{"neues_textfeld", "neues_textfeld_2", "inaktiv"}));
    for (const char* id : {"neues_textfeld", "neues_textfeld_2"}) {
        const TextFieldDialogRow* r = find(m, "produktion", id);
        EXPECT_EQ(r->field_name, "Neues Textfeld");
        EXPECT_TRUE(r->source_user && r->source_state && !r->source_standard);
        EXPECT_FALSE(r->is_new_field && std::string(id) == "neues_textfeld");
    }
    int marked = 0;
    for (const auto& [type, rs] : m)
        for (const auto& r : rs) marked += r.is_new_field;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(find(m, "logistik", "neues_textfeld")->is_new_field);
}

TEST_F(TextFieldSetup, RowsMoveOnlyAmongActiveRows) {
    TextFieldDialogModel m;
    // Index 0 is the fixed first row, 1 and 2 are active, and 3 is inactive because it has the
    // user flag alone.
    m["problem"] = {row("p", "Primär", false, false, true), row("a", "A", false, false, true),
                    row("b", "B", true, true), row("x", "X", true, false)};
    refresh_first_row_flags(m["problem"]);
    struct Case {
        bool up;
        std::size_t index;
        bool moves;
    };
    const Case cases[] = {
        {true, 0, false},  {true, 1, false},  // never above the first row
        {true, 3, false},                     // inactive rows stay where they are
        {true, 9, false},  {false, 9, false}, // past the end
        {false, 0, false}, {false, 2, false}, // not into the inactive group
        {false, 3, false},
    };
    for (const Case& c : cases) {
        // Each case works on a copy, so that a refused move can be compared with the untouched
        // model.
        TextFieldDialogModel copy = m;
        const bool moved = c.up ? move_dialog_row_up(copy, "problem", c.index) : move_dialog_row_down(copy, "problem", c.index);
        EXPECT_EQ(moved, c.moves) << c.up << " " << c.index;
        EXPECT_EQ(copy, m);
        // Index 9 is past the four rows and is tried on the move functions only.
        if (c.index < 4) {
            EXPECT_EQ(c.up ? can_move_dialog_row_up(m["problem"], c.index)
                           : can_move_dialog_row_down(m["problem"], c.index),
                      c.moves);
        }
    }
    // Swaps "b" with "a"; moving index 1 down afterwards swaps them back.
    EXPECT_TRUE(move_dialog_row_up(m, "problem", 2));
    EXPECT_EQ(ids(m["problem"]), (std::vector<std::string>{"p", "b", "a", "x"}));
    EXPECT_TRUE(move_dialog_row_down(m, "problem", 1));
    EXPECT_EQ(ids(m["problem"]), (std::vector<std::string>{"p", "a", "b", "x"}));
    EXPECT_FALSE(move_dialog_row_up(m, "nicht_da", 2));
}

TEST_F(TextFieldSetup, DisplaySortKeepsTheFlaggedFirstRowAndSortsInactiveRowsByName) {
    TextFieldDialogModel m;
    // The flagged row stands last here and must come to the front. "x" follows because it is
    // active, then the inactive "Alpha" and "beta" by name.
    m["hinweis"] = {row("b", "beta", true, false), row("x", "Xaver", true, true), row("a", "Alpha", true, false),
                    row("p", "Primär", false, false, true)};
    m["hinweis"][3].is_first = true;
    m["hinweis"][3].visibility = "editieren";
    m["info"] = {row("z", "zulu", true, false), row("y", "Yankee", true, false)};
    sort_dialog_rows_for_display(m);
    EXPECT_EQ(ids(m["hinweis"]), (std::vector<std::string>{"p", "x", "a", "b"}));
    // The sort also sets the first row back from "editieren" to "immer", since that row may not be
    // hidden.
    EXPECT_EQ(m["hinweis"][0].visibility, "immer");
    EXPECT_FALSE(m["hinweis"][1].is_first);
    // Without a flagged or active row the first inactive row leads.
    EXPECT_EQ(ids(m["info"]), (std::vector<std::string>{"z", "y"}));
    EXPECT_TRUE(m["info"][0].is_first && m["info"][0].source_standard);
}

TEST_F(TextFieldSetup, WidgetInputKeepsNamesThatWereEmptiedAndTheFirstRowAlwaysShows) {
    TextFieldDialogRows rows = {row("p", "Primär", false, false, true), row("u", "Benutzerfeld", true, true)};
    refresh_first_row_flags(rows);
    // A name of blanks only is refused and the old one stays. The last two arguments are the user
    // tick and the diagram tick, so here the user tick is taken away.
    take_dialog_row_input(rows, 1, "   ", "editieren", false, true);
    EXPECT_EQ(rows[1].field_name, "Benutzerfeld");
    EXPECT_EQ(rows[1].visibility, "editieren");
    EXPECT_FALSE(rows[1].source_user);
    // Blanks around a name are cut off, and an unknown visibility such as "kaputt" leaves the
    // earlier value in place.
    take_dialog_row_input(rows, 1, "  Neu  ", "kaputt", std::nullopt, std::nullopt);
    EXPECT_EQ(rows[1].field_name, "Neu");
    EXPECT_EQ(rows[1].visibility, "editieren");
    // The first row turns "einrichten" into "immer", whatever was chosen.
    take_dialog_row_input(rows, 0, "Primär", "einrichten", std::nullopt, std::nullopt);
    EXPECT_EQ(rows[0].visibility, "immer");
}

TEST_F(TextFieldSetup, BulkValueIsTheCommonValueOfAllRowsButFirstRows) {
    TextFieldDialogModel m;
    m["a"] = {row("p", "P", false, false, true), row("x", "X", false, false, true)};
    m["b"] = {row("q", "Q", false, false, true), row("y", "Y", true, false)};
    refresh_first_row_flags(m["a"]);
    refresh_first_row_flags(m["b"]);
    EXPECT_EQ(bulk_visibility_value(m), "immer");
    m["a"][0].visibility = "einrichten";  // a first row does not count
    EXPECT_EQ(bulk_visibility_value(m), "immer");
    // Now "x" says "immer" and "y" says "einrichten", so the rows that count no longer agree.
    m["b"][1].visibility = "einrichten";
    EXPECT_EQ(bulk_visibility_value(m), "individual");
    apply_bulk_visibility(m, "wenn_gefüllt");
    EXPECT_EQ(bulk_visibility_value(m), "wenn_gefüllt");
    // The bulk change passes over first rows, so the value set by hand above is still there.
    EXPECT_EQ(m["a"][0].visibility, "einrichten");
    // "individual" only reports that values differ. Applying it changes nothing, so the common
    // value from before remains.
    apply_bulk_visibility(m, "individual");
    EXPECT_EQ(bulk_visibility_value(m), "wenn_gefüllt");
    // With no rows there is no common value either.
    EXPECT_EQ(bulk_visibility_value(TextFieldDialogModel{}), "individual");
}

TEST_F(TextFieldSetup, AnAddedFieldIsSavedForTheUserAndShowsInEveryNewBoxOfItsType) {
    // Created before the field exists, to show that "OK" also brings it into boxes already drawn.
    const BoxId old_box = box("produktion", 100, 100);
    const std::string id = add_field("produktion", "Taktzeit");

    const auto saved = user_file_definitions();
    // Must hold before the lookups below, because operator[] on a const JSON object may not be
    // used with an absent key.
    ASSERT_TRUE(saved.contains("produktion"));
    ASSERT_EQ(saved["produktion"].size(), 1u);
    EXPECT_EQ(saved["produktion"][0]["field_id"], id);
    EXPECT_EQ(saved["produktion"][0]["field_name"], "Taktzeit");
    EXPECT_EQ(saved["produktion"][0]["source_user"], true);
    // No temporary file may be left beside the user's file after saving.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(get_user_data_path() + ".tmp")));

    const BoxId fresh = box("produktion", 500, 100);
    EXPECT_EQ(shown_labels(fresh).back(), "Taktzeit");
    EXPECT_EQ(shown_labels(old_box).back(), "Taktzeit");
    EXPECT_EQ(*tool.model.find_box(fresh)->field_values.get(id), "???");
    // Fields belong to one type: "logistik" keeps its ten.
    EXPECT_EQ(get_box_field_definitions(tool.fields, "logistik").size(), 10u);

    // A new program start finds it as a user field, not yet in its diagram.
    ValueStreamTool next{platform};
    const TextFieldDialogModel m = next.build_textfield_dialog_model();
    EXPECT_EQ(m.at("produktion").back().field_id, id);
    EXPECT_TRUE(is_inactive_user_row(m.at("produktion"), m.at("produktion").size() - 1));
}

TEST_F(TextFieldSetup, RenamingADiagramFieldKeepsItsValues) {
    const BoxId rect = box("logistik", 100, 100);
    const std::string id = add_field("logistik", "Stapler", false);
    // Written under the id only. The entry under the new name in data, checked below, must
    // therefore come from applying the dialog.
    tool.editor.box(rect)->field_values.insert_or_assign(id, "2 Stück");
    TextFieldDialogModel m = model();
    find(m, "logistik", id)->field_name = "Gabelstapler";
    tool.textfields_dialog_ok(m);
    EXPECT_EQ(*tool.model.find_box(rect)->field_values.get(id), "2 Stück");
    EXPECT_EQ(*tool.model.find_box(rect)->data.get("Gabelstapler"), "2 Stück");
    // data is keyed by name, so a rename has to drop the old key; field_values is keyed by id and
    // keeps its entry.
    EXPECT_FALSE(tool.model.find_box(rect)->data.contains("Stapler"));
    EXPECT_EQ(shown_labels(rect).back(), "Gabelstapler");
    EXPECT_TRUE(user_file_definitions()["logistik"].empty());
}

TEST_F(TextFieldSetup, BulkSetupHidesEveryFieldButThePrimaryOnes) {
    const BoxId prod = box("produktion", 100, 100);
    const BoxId hint = box("hinweis", 500, 100);
    TextFieldDialogModel m = model();
    apply_bulk_visibility(m, "einrichten");
    tool.textfields_dialog_ok(m);
    for (const auto& [type, rules] : tool.fields.field_visibility_rules) {
        const auto defs = get_box_field_definitions(tool.fields, type);
        for (std::size_t i = 0; i < defs.size(); ++i)
            EXPECT_EQ(*rules.get(defs[i].field_id), i == 0 ? "immer" : "einrichten") << type << defs[i].field_id;
    }
    // Only the primary field is still drawn in each box.
    EXPECT_EQ(tool.box_view(prod)->field_items.size(), 1u);
    EXPECT_EQ(tool.box_view(hint)->field_items.size(), 1u);
    EXPECT_EQ(tool.model.find_box(prod)->log_height, 100);
}

TEST_F(TextFieldSetup, UntickingTheDiagramTickMakesAUserFieldInactiveAndDropsItsValues) {
    const BoxId rect = box("steuerung", 100, 100);
    const std::string id = add_field("steuerung", "Rückmeldung");
    // Stays active throughout, so the box still shows a user field after the other one is taken
    // out.
    add_field("steuerung", "anderes Feld");
    tool.editor.box(rect)->field_values.insert_or_assign(id, "per Telefon");

    TextFieldDialogModel m = model();
    // Takes the field out of the diagram but leaves the user flag, so the definition stays in the
    // user's file, which still holds two.
    find(m, "steuerung", id)->source_state = false;
    tool.textfields_dialog_ok(m);
    EXPECT_FALSE(tool.model.find_box(rect)->field_values.contains(id));
    EXPECT_NE(shown_labels(rect).back(), "Rückmeldung");
    EXPECT_EQ(user_file_definitions()["steuerung"].size(), 2u);

    const TextFieldDialogModel reopened = model();
    const TextFieldDialogRows& rows = reopened.at("steuerung");
    // The field has moved behind all active rows, including "anderes Feld".
    EXPECT_EQ(rows.back().field_id, id);
    EXPECT_TRUE(is_inactive_user_row(rows, rows.size() - 1));

    // Ticking it again later starts empty.
    TextFieldDialogModel again = model();
    find(again, "steuerung", id)->source_state = true;
    tool.textfields_dialog_ok(again);
    // "per Telefon" was dropped when the field became inactive, so the field comes back with the
    // placeholder and not with its old value.
    EXPECT_EQ(*tool.model.find_box(rect)->field_values.get(id), "???");
}

TEST_F(TextFieldSetup, AnUnwritableUserFileShowsTheErrorButTheFieldStillApplies) {
    {
        // The inner block closes the file, and so writes its content out, before the tool reads
        // the same path.
        QFile file(QString::fromStdString(get_user_data_path()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ kein json");
    }
    const BoxId rect = box("problem", 100, 100);
    add_field("problem", "Ursache");
    // The failed save is reported once and does not stop the field from being applied to the
    // diagram.
    ASSERT_EQ(platform.count("error"), 1);
    EXPECT_EQ(platform.last("error")->text, "Benutzerdaten konnten nicht gespeichert werden.");
    EXPECT_EQ(shown_labels(rect).back(), "Ursache");
    QFile file(QString::fromStdString(get_user_data_path()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The unreadable file is left as it was and not overwritten with the new field alone.
    EXPECT_EQ(file.readAll(), "{ kein json");
}

// A type holds at most as many fields as a file may name: the reader's bound.
TEST_F(TextFieldSetup, NoFieldIsAddedBeyondTheBoundOfAType) {
    TextFieldDialogModel m = model();
    TextFieldDialogRows& rows = m["produktion"];
    // Stops one below the bound, so exactly one more field fits. Using the current size in the id
    // keeps the ids distinct, as in "f12" for the row at index 12.
    while (rows.size() < MAX_FIELDS_PER_BOX_TYPE - 1)
        rows.push_back(row("f" + std::to_string(rows.size()), "F", true, true));
    EXPECT_FALSE(add_dialog_field(m, "produktion").empty());
    const TextFieldDialogModel full = m;
    // A refused field gives an empty id and must leave the model unchanged, which the copy taken
    // before the call shows.
    EXPECT_EQ(add_dialog_field(m, "produktion"), "");
    EXPECT_TRUE(m == full);
    // The bound counts for each type by itself, so a full "produktion" does not block "logistik".
    EXPECT_FALSE(add_dialog_field(m, "logistik").empty());
}
