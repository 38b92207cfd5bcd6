/*
 * Runs the element edit dialogs of ValueStreamTool without opening a window. Tests build a small
 * diagram, set the answer a dialog hook will give, then call an edit method or send a double click
 * through the canvas handler. The hook keeps a copy of the request, so a test can look first at
 * what the dialog was offered and then at what the answer changed in the model, the visibility
 * rules and the canvas items. Other tests call the helper functions for titles, rules, positions,
 * symbol keys and previews directly. An answer stays set until the test replaces or resets it, so
 * the order of setting answers and opening dialogs matters.
 */
#include "session/ElementDialogs.h"
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "view/ConnectorLabels.h"
#include "session/ValueStreamTool.h"
#include "support/DiagramBuilders.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quom;

namespace {

// Every dialog hook records what it was asked and answers from a script;
// an empty script answers "Abbrechen".
struct Dialogs : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    // Members are constructed in declaration order, so platform has to stand above tool, which is
    // built from it.
    ValueStreamTool tool{platform};

    // Grows in step with positions: entry i of both lists belongs to the same dialog.
    std::vector<std::string> opened;  // titles, in order
    std::vector<DialogPosition> positions;
    // The request members are empty until their hook has run. They keep the last request, so a
    // test that wants to know whether a dialog opened again has to reset the member first.
    std::optional<TextDialogRequest> text_request;
    std::optional<BoxFieldsDialogRequest> box_request;
    std::optional<ConnectionLabelsRequest> labels_request;
    std::optional<SymbolPickerRequest> symbol_request;
    // The hooks read the answer members at the moment they are called, so a test can change an
    // answer between two dialogs without installing the hook again.
    std::optional<TextDialogAnswer> text_answer;
    std::optional<BoxFieldsDialogAnswer> box_answer;
    std::optional<ConnectionLabelsAnswer> labels_answer;
    std::optional<std::string> symbol_answer;

    Dialogs() {
        tool.canvas.set_viewport_size(1600, 1000);
        // The hooks capture this and are stored in tool, which is a member of the same fixture, so
        // the captured pointer stays valid for as long as tool can call them.
        tool.hooks.ask_text_dialog = [this](const TextDialogRequest& r) {
            note(r.title, r.position);
            text_request = r;
            return text_answer;
        };
        tool.hooks.ask_box_fields = [this](const BoxFieldsDialogRequest& r) {
            note(r.title, r.position);
            box_request = r;
            return box_answer;
        };
        tool.hooks.ask_connection_labels = [this](const ConnectionLabelsRequest& r) {
            note(r.title, r.position);
            labels_request = r;
            return labels_answer;
        };
        tool.hooks.ask_symbol = [this](const SymbolPickerRequest& r) {
            note(r.title, r.position);
            symbol_request = r;
            return symbol_answer;
        };
    }
    // All four hooks pass through here, so an empty opened list means that no dialog of any of the
    // four kinds was asked for.
    void note(const std::string& title, DialogPosition p) {
        opened.push_back(title);
        positions.push_back(p);
    }

    BoxId box(const std::string& type, double x, double y) { return test::add_box(tool, type, x, y); }
    ConnectorId connector(const std::string& type, double x1, double y1, double x2, double y2) {
        return test::add_connector(tool, type, x1, y1, x2, y2);
    }
    std::string text(ItemId id) { return tool.canvas.text(id); }
    std::vector<std::string> row_labels(const std::vector<DialogRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.label);
        return out;
    }
    // Clicks the centre of the item's bounding box. The box is in canvas coordinates and the event
    // wants them relative to the view, so the view offset is subtracted: a centre at 150 with a
    // view offset of 50 is sent as 100. The root coordinates are independent of the item and only
    // decide where the dialog goes.
    void double_click_on(ItemId item, double x_root = 300, double y_root = 200) {
        // The bounding box is dereferenced unchecked, so the item must exist on the canvas.
        const Rect b = *tool.canvas.bbox(item);
        const double cx = (b.x1 + b.x2) / 2, cy = (b.y1 + b.y2) / 2;
        tool.on_canvas_double_click({.x = cx - tool.canvas.view_x(),
                                      .y = cy - tool.canvas.view_y(),
                                      .x_root = x_root,
                                      .y_root = y_root});
    }
    std::string rule(const std::string& type, const std::string& id) {
        return field_visibility_rule(tool.fields, type, id);
    }
};

}  // namespace

// The elements lie apart from each other, so that the centre of one item is not covered by another
// element. The answers stay unset: each dialog is cancelled and the item ids collected in the
// table remain valid through the loop.
TEST_F(Dialogs, DoubleClickOpensTheDialogOfTheItemHitAtTheRightOfThePointer) {
    const BoxId prod = box("produktion", 100, 100);
    const int rhomb = tool.create_rhomb("raute_material", 600, 120);
    const ConnectorId push = connector("pushmaterialconnector", 900, 400, 1300, 400);
    tool.create_frame(100, 700);
    // The id of the new frame is read from the end of the model's list, which works because
    // nothing else adds a frame in between.
    const FrameId frame = typed_ids(tool.model.frames).back();
    const SwimlaneId lane = tool.create_swimlane(40, 1200);
    const int meander = tool.create_meander("meander_up", 800, 900);
    // The references are taken after the last element was created, so no later insertion into the
    // model can move the records they point to.
    const RhombData& r = *tool.model.find_rhomb(rhomb);
    const ConnectorData& c = *tool.model.find_connector(push);

    struct Case {
        const char* what;
        ItemId item;
        const char* title;  // nullptr: nothing opens
    };
    const Case cases[] = {
        {"box shape", test::rect_of(tool, prod), "Kästchen-Textfelder bearbeiten – Produktion"},
        {"box field text", tool.box_view(prod)->field_items.front().second,
         "Kästchen-Textfelder bearbeiten – Produktion"},
        {"rhomb label", tool.views.rhomb(r.dict_rhomb_id)->label, "Rauten-Textfeld bearbeiten"},
        {"rhomb symbol", tool.views.rhomb(r.dict_rhomb_id)->symbol, "Rauten-Symbol auswählen"},
        {"connector symbol", *tool.views.connector(ConnectorId{c.id})->symbol, "Verbinder-Symbol auswählen"},
        {"connector label", *tool.views.connector(ConnectorId{c.id})->fifo_label, "Verbinder-Textfelder bearbeiten"},
        {"connector end dot", tool.views.connector(ConnectorId{c.id})->start_dot, nullptr},
        {"frame text", tool.views.frame(frame)->text, "Rahmen-Beschriftung bearbeiten"},
        {"swimlane", tool.views.swimlane(lane)->rect, "Swimlane-Beschriftung bearbeiten"},
        {"meander text", tool.views.meander(meander)->text,
         "Meander-Beschriftung (= Zeiten) bearbeiten"},
    };
    for (const Case& k : cases) {
        // Cleared for each case, so that a size of 1 below means exactly one dialog for this click
        // and not one left from the case before.
        opened.clear();
        positions.clear();
        double_click_on(k.item, 300, 200);
        if (!k.title) {
            EXPECT_TRUE(opened.empty()) << k.what;
            continue;
        }
        // Fatal on purpose: the next lines read element 0 of both lists, which must exist.
        ASSERT_EQ(opened.size(), 1u) << k.what;
        EXPECT_EQ(opened[0], k.title) << k.what;
        // The dialog opens 25 pixels to the right of the pointer and at the same height: root x
        // 300 gives 325, root y 200 stays 200.
        EXPECT_EQ(positions[0].x, 325) << k.what;
        EXPECT_EQ(positions[0].y, 200) << k.what;
    }
    // Empty space opens nothing.
    opened.clear();
    tool.on_canvas_double_click({.x = 1500, .y = 20, .x_root = 1, .y_root = 1});
    EXPECT_TRUE(opened.empty());
}

// Truncation goes towards zero. 325.9 becomes 325 where rounding would give 326, and -0.5 becomes
// 0 where rounding down would give -1.
TEST_F(Dialogs, DialogPositionsAreTruncatedToWholePixels) {
    EXPECT_EQ(dialog_position(325.9, 200.2).x, 325);
    EXPECT_EQ(dialog_position(325.9, 200.2).y, 200);
    EXPECT_EQ(dialog_position(-0.5, 7.99).x, 0);
    EXPECT_EQ(dialog_position(-0.5, 7.99).y, 7);
}

TEST_F(Dialogs, BoxDialogListsTheFieldsNotHiddenForSetupWithTheirValues) {
    const BoxId rect = box("produktion", 100, 100);
    const auto defs = get_box_field_definitions(tool.fields, "produktion");
    // The rule "einrichten" takes this one field out of the dialog, so the rows after it move up
    // by one: row 3 belongs to defs[4].
    tool.fields.field_visibility_rules["produktion"][defs[3].field_id] = "einrichten";
    // Values are stored under the field id, while the dialog row is labelled with the field name
    // and a colon.
    tool.editor.box(rect)->field_values.insert_or_assign(defs[1].field_id, "Montage");
    tool.edit_box_fields(rect, 10, 10);

    ASSERT_TRUE(box_request);
    EXPECT_EQ(box_request->title, "Kästchen-Textfelder bearbeiten – Produktion");
    ASSERT_EQ(box_request->rows.size(), defs.size() - 1);
    EXPECT_EQ(box_request->rows[0].label, "Prozessname Produktion:");
    EXPECT_EQ(box_request->rows[0].text, "???");
    EXPECT_EQ(box_request->rows[1].text, "Montage");
    EXPECT_EQ(box_request->rows[3].label, defs[4].field_name + ":");
    // The hidden field does not disturb the bulk choice: with "einrichten" counted among the
    // rules, the result would be mixed and not "immer".
    EXPECT_EQ(box_request->bulk_visibility, "immer");
}

// Types without a display name of their own appear under their raw type string, and an empty type
// leaves the title ending after the dash and the space.
TEST_F(Dialogs, BoxDialogTitleShowsTheDisplayNameOfTheType) {
    const std::pair<const char*, const char*> cases[] = {
        {"produktion", "Produktion"},
        {"kundelieferant", "Kunde/Lieferant"},
        {"ueberschrift", "Wertstrom-Überschrift"},
        {"hinweis", "Hinweis/Frage"},
        {"eigener_typ", "eigener_typ"},
        {"", ""},
    };
    for (auto [type, shown] : cases)
        EXPECT_EQ(box_dialog_title(type), std::string("Kästchen-Textfelder bearbeiten – ") + shown) << type;
}

// The first id of the list is the primary field. The others must agree on one rule for the dialog
// to open with it; if they differ, it opens with "individual".
TEST_F(Dialogs, BulkChoiceOpensFromTheRulesOfTheNonPrimaryListedFields) {
    struct Case {
        std::vector<std::string> rules;  // rules of fields a, b, c
        const char* initial;
    };
    const Case cases[] = {
        {{"immer", "immer", "immer"}, "immer"},
        {{"immer", "wenn_gefüllt", "wenn_gefüllt"}, "wenn_gefüllt"},
        {{"editieren", "editieren", "editieren"}, "editieren"},
        // The primary field's own rule does not count.
        {{"editieren", "immer", "immer"}, "immer"},
        {{"immer", "immer", "editieren"}, "individual"},
        // A value from an older program counts as "immer" in this dialog.
        {{"immer", "sichtbar_alt", "immer"}, "immer"},
        {{"immer", "", "immer"}, "immer"},
    };
    for (const Case& c : cases) {
        // Example: with a "immer", b "immer" and c "editieren", a is left out, b and c differ, and
        // the choice is "individual".
        FieldTextMap rules{{"a", c.rules[0]}, {"b", c.rules[1]}, {"c", c.rules[2]}};
        EXPECT_EQ(box_dialog_initial_bulk_visibility(rules, {"a", "b", "c"}), c.initial)
            << c.rules[0] << "," << c.rules[1] << "," << c.rules[2];
    }
    // No non-primary field listed, or a missing rule.
    EXPECT_EQ(box_dialog_initial_bulk_visibility({}, {"a"}), "individual");
    // A missing rule is not the same as an empty one: c has no entry here and the result is
    // "individual", while a stored empty string counted as "immer" in the table above.
    EXPECT_EQ(box_dialog_initial_bulk_visibility({{"b", "editieren"}}, {"a", "b", "c"}), "individual");
    // Listed: a missing rule and the three shown values; not: "einrichten"
    // and values not among the four (an empty one too).
    EXPECT_TRUE(is_listed_in_box_dialog({}, "x"));
    for (const char* shown : {"immer", "wenn_gefüllt", "editieren"})
        EXPECT_TRUE(is_listed_in_box_dialog({{"x", shown}}, "x")) << shown;
    // The comparison is exact, including upper and lower case, so "Immer" is not recognised as
    // "immer" and the field is left out.
    for (const char* hidden : {"einrichten", "sichtbar_alt", "", "Immer"})
        EXPECT_FALSE(is_listed_in_box_dialog({{"x", hidden}}, "x")) << hidden;
}

// The bulk choice is stored per type and not per box, so one answer changes the rules for both
// production boxes, while the texts go only to the box that was edited.
TEST_F(Dialogs, BoxDialogCancelChangesNothingAndOkAppliesTextsAndBulkToTheWholeType) {
    const BoxId first = box("produktion", 100, 100);
    const BoxId second = box("produktion", 500, 100);
    const BoxId other = box("logistik", 900, 100);
    const auto defs = get_box_field_definitions(tool.fields, "produktion");
    tool.fields.field_visibility_rules["produktion"][defs[5].field_id] = "einrichten";
    // A copy, taken after the one rule was changed by hand, so that the later comparisons show
    // only what the dialog did.
    const FieldVisibilityRules rules_before = tool.fields.field_visibility_rules;
    const std::size_t shown_before = tool.box_view(second)->field_items.size();

    // box_answer is still empty, so the hook returns no answer and the edit has to end without
    // touching rules or texts.
    tool.edit_box_fields(first, 0, 0);  // "Abbrechen", whatever was chosen in the dialog
    EXPECT_EQ(tool.fields.field_visibility_rules, rules_before);
    EXPECT_EQ(*tool.model.find_box(first)->field_values.get(defs[0].field_id), "???");

    std::vector<std::string> texts(defs.size() - 1, "???");
    texts[0] = "Fräsen";
    texts[1] = "  Teile ";
    box_answer = BoxFieldsDialogAnswer{texts, "wenn_gefüllt"};
    tool.edit_box_fields(first, 0, 0);

    const BoxData& b = *tool.model.find_box(first);
    EXPECT_EQ(*b.field_values.get(defs[0].field_id), "Fräsen");
    // Box texts are taken as typed, with the blanks at both ends.
    EXPECT_EQ(*b.field_values.get(defs[1].field_id), "  Teile ");
    // The box also holds its texts in data, under the field name instead of the id, and both
    // places have to agree after an edit.
    EXPECT_EQ(*b.data.get(defs[0].field_name), "Fräsen");
    // The bulk choice does not apply to the primary field, which keeps "immer" and so stays
    // visible in the drawing.
    EXPECT_EQ(rule("produktion", defs[0].field_id), "immer");
    EXPECT_EQ(rule("produktion", defs[5].field_id), "einrichten");
    // Starts at 1 to pass over the primary field and skips 5, the field that was not listed and
    // whose rule was checked just above.
    for (std::size_t i = 1; i < defs.size(); ++i)
        if (i != 5) {
            EXPECT_EQ(rule("produktion", defs[i].field_id), "wenn_gefüllt") << defs[i].field_id;
        }
    EXPECT_EQ(tool.fields.field_visibility_rules.at("logistik"), rules_before.at("logistik"));
    // The other production box was laid out again: only its primary field shows.
    EXPECT_LT(tool.box_view(second)->field_items.size(), shown_before);
    // This box still has no filled text besides its primary field, so the new rule hides the rest
    // although the box itself was not edited.
    EXPECT_EQ(tool.box_view(second)->field_items.size(), 1u);
    EXPECT_GT(tool.box_view(other)->field_items.size(), 1u);
    // The edited box shows its primary and its filled second field.
    EXPECT_EQ(tool.views.box(BoxId{b.id})->field_items.size(), 2u);
}

// An unknown stored rule leaves the field out of the dialog just as "einrichten" does. Rule and
// text of such a field must survive an edit, or opening an older diagram and pressing OK would
// lose them.
TEST_F(Dialogs, BoxDialogLeavesOutAFieldWithAnUnknownStoredRuleAndKeepsTheRule) {
    const BoxId rect = box("problem", 100, 100);
    const auto defs = get_box_field_definitions(tool.fields, "problem");
    ASSERT_GE(defs.size(), 3u);
    tool.fields.field_visibility_rules["problem"][defs[2].field_id] = "sichtbar_alt";
    tool.editor.box(rect)->field_values.insert_or_assign(defs[2].field_id, "alt");

    // The answer has one text fewer than the type has fields. Writing the texts by field index
    // instead of by listed row would put an "x" into the field left out and shift the rest.
    box_answer = BoxFieldsDialogAnswer{std::vector<std::string>(defs.size() - 1, "x"), "editieren"};
    tool.edit_box_fields(rect, 0, 0);
    ASSERT_TRUE(box_request);
    ASSERT_EQ(box_request->rows.size(), defs.size() - 1);
    for (const DialogRow& row : box_request->rows) EXPECT_NE(row.label, defs[2].field_name + ":");
    EXPECT_EQ(box_request->rows[2].label, defs[3].field_name + ":");
    // Neither the bulk choice nor the texts reach the field left out.
    EXPECT_EQ(rule("problem", defs[2].field_id), "sichtbar_alt");
    EXPECT_EQ(rule("problem", defs[1].field_id), "editieren");
    EXPECT_EQ(*tool.model.find_box(rect)->field_values.get(defs[2].field_id), "alt");
    EXPECT_EQ(*tool.model.find_box(rect)->field_values.get(defs[3].field_id), "x");
}

// Three ways to end up without rows: the field of the type is hidden, the type has nothing to
// list, or the box id is unknown. In each of them the edit returns before it calls the hook.
TEST_F(Dialogs, BoxDialogOpensNotForTypesWithoutListedFields) {
    const BoxId hint = box("hinweis", 100, 100);
    // Hiding this field leaves the hint box without any row to show.
    tool.fields.field_visibility_rules["hinweis"]["hinweis_frage"] = "einrichten";
    tool.edit_box_fields(hint, 0, 0);
    tool.create_circlebox("knotenpunkt", 600, 600);
    tool.edit_box_fields(BoxId{tool.model.boxes.back().id}, 0, 0);
    tool.edit_box_fields(BoxId{999999}, 0, 0);
    EXPECT_TRUE(opened.empty());
}

// Material connectors offer four rows and information connectors two, without FIFO and quantities.
// The boxconnector has no labels, so its edit must not call the hook.
TEST_F(Dialogs, ConnectorDialogRowsFollowTheLabelsTheTypeHas) {
    struct Case {
        const char* type;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"pushmaterialconnector", {"Bedingung:", "FIFO:", "T&B-Mengen:", "Häufigkeit:"}},
        {"pullmaterialconnector", {"Bedingung:", "FIFO:", "T&B-Mengen:", "Häufigkeit:"}},
        {"pushinfoconnector", {"Bedingung:", "Häufigkeit:"}},
        {"pullinfoconnector", {"Bedingung:", "Häufigkeit:"}},
        {"boxconnector", {}},
    };
    double y = 100;
    for (const Case& c : cases) {
        // Without the reset the request of the previous connector would still be there, and the
        // boxconnector case would look as if a dialog had opened.
        labels_request.reset();
        const ConnectorId line = connector(c.type, 100, y, 500, y);
        // Moves the next connector to a height of its own, 200 further down: 100, 300, 500 and so
        // on.
        y += 200;
        tool.edit_connection_labels(line, 0, 0);
        if (c.labels.empty()) {
            EXPECT_FALSE(labels_request) << c.type;
            continue;
        }
        ASSERT_TRUE(labels_request) << c.type;
        EXPECT_EQ(labels_request->title, "Verbinder-Textfelder bearbeiten");
        EXPECT_EQ(row_labels(labels_request->rows), c.labels) << c.type;
    }
    // A type that is not known still gets captions; the first one is then "Text oben:" instead of
    // "Bedingung:".
    EXPECT_EQ(connection_label_captions("sonderverbinder")[0], "Text oben:");
}

// Labels never filled are hints: the dialog opens them empty with the hint
// shown grey, the drawing shows the hint grey, and an emptied label is a
// hint again (so there is always something to double-click).
TEST_F(Dialogs, ConnectorDialogTakesEntriesOrEmptiesEveryLabelWhenTicked) {
    const ConnectorId line = connector("pushmaterialconnector", 100, 300, 600, 300);
    const ConnectorView& v = *tool.views.connector(line);
    // The ids are copied once and used after several edits, so an edit has to change the existing
    // text items and not replace them. The optionals can be dereferenced because a push material
    // connector has all four labels.
    const ItemId labels[] = {*v.top_label, *v.fifo_label, *v.menge_label, *v.haeufigkeit_label};
    const char* hints[] = {"Bedingung", "mit/ohne FIFO", "T&B-Mengen", "Häufigkeit"};
    // Checks text and colour together, since a label counts as a hint only if it shows the hint
    // text in the hint colour.
    auto expect_hints = [&](std::initializer_list<int> which) {
        for (int i : which) {
            EXPECT_EQ(text(labels[i]), hints[i]) << i;
            EXPECT_EQ(tool.canvas.options(labels[i])->fill, COLOR_LABEL_HINT) << i;
        }
    };
    // The entries are in row order: top, FIFO, quantity, frequency. The false is the tick for
    // emptying the labels. The last entry is empty, so that label has to remain a hint.
    labels_answer = ConnectionLabelsAnswer{{"Bedarf", "mit FIFO", " 10 ", ""}, false};
    tool.edit_connection_labels(line, 0, 0);
    ASSERT_TRUE(labels_request);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(labels_request->rows[i].text, "") << i;
        EXPECT_EQ(labels_request->rows[i].hint, hints[i]) << i;
    }
    EXPECT_EQ(text(labels[0]), "Bedarf");
    EXPECT_EQ(tool.canvas.options(labels[0])->fill, COLOR_TEXT_2);
    EXPECT_EQ(text(labels[2]), " 10 ");
    expect_hints({3});
    EXPECT_EQ(tool.model.find_connector(line)->fifo_text, "mit FIFO");  // the record, which files save
    // The hint is only drawn. The record keeps an empty string, so that a hint cannot be mistaken
    // for a text the user entered.
    EXPECT_EQ(tool.model.find_connector(line)->haeufigkeit_text, "");

    // Opened again: the filled texts, and the hint for the empty one.
    labels_answer = ConnectionLabelsAnswer{{"neu", "neu", "neu", "neu"}, true};
    // With the tick set, the typed entries do not count: "neu" must not appear anywhere, and all
    // four labels go back to their hints.
    tool.edit_connection_labels(line, 0, 0);
    // The request is filled before the answer is applied, so it still shows the texts from the
    // first edit although this edit empties them.
    EXPECT_EQ(labels_request->rows[0].text, "Bedarf");
    EXPECT_EQ(labels_request->rows[3].text, "");
    expect_hints({0, 1, 2, 3});
    const ConnectorData& cleared = *tool.model.find_connector(line);
    for (const std::string* t : {&cleared.top_text, &cleared.fifo_text, &cleared.menge_text, &cleared.haeufigkeit_text})
        EXPECT_EQ(*t, "");

    // Cleared, the labels still open their dialog from a double click on
    // a label or on the line.
    labels_answer = ConnectionLabelsAnswer{{"wieder", "", "", ""}, false};
    const Rect hint = *tool.canvas.bbox(labels[0]);
    labels_request.reset();
    tool.on_canvas_double_click({.x = (hint.x1 + hint.x2) / 2, .y = (hint.y1 + hint.y2) / 2});
    ASSERT_TRUE(labels_request);
    EXPECT_EQ(text(labels[0]), "wieder");
    labels_request.reset();
    // The connector runs from (100, 300) to (600, 300), so this point lies on the line itself,
    // near its start.
    tool.on_canvas_double_click({.x = 150, .y = 300});
    EXPECT_TRUE(labels_request);

    // From here on the dialog is cancelled. A text set outside the dialog must then stay in place.
    labels_answer.reset();
    ConnectorData& live = *tool.editor.connector(line);
    // Takes both the record's text and the canvas item, so that the stored and the drawn text
    // change together.
    tool.set_shown_text(live.top_text, tool.views.connector(ConnectorId{live.id})->top_label, "bleibt");
    tool.edit_connection_labels(line, 0, 0);
    EXPECT_EQ(text(*tool.views.connector(ConnectorId{live.id})->top_label), "bleibt");
}

TEST_F(Dialogs, SimpleTextDialogsShowAndWriteTheirItemText) {
    const int rhomb = tool.create_rhomb("raute_information", 300, 300);
    tool.create_frame(100, 700);
    const FrameId frame = typed_ids(tool.model.frames).back();
    const int meander = tool.create_meander("meander_down", 800, 900);
    struct Case {
        // Opens the dialog of one element kind, so that the loop can treat rhomb, frame and
        // meander alike. The functions refer to the local ids, which outlive the table.
        std::function<void()> open;
        ItemId item;
        const char* label;
        const char* initial;
    };
    const Case cases[] = {
        {[&] { tool.edit_rhomb_label(rhomb, 0, 0); }, tool.views.rhomb(rhomb)->label,
         "Name/Menge:", "Name/Menge"},
        {[&] { tool.edit_frame_text(frame, 0, 0); }, tool.views.frame(frame)->text, "Text:", nullptr},
        {[&] { tool.edit_meander_text(meander, 0, 0); }, tool.views.meander(meander)->text,
         "Durchlaufzeit:", "Durchlaufzeit"},
    };
    for (const Case& c : cases) {
        const std::string before = text(c.item);
        // The frame has no expected start text in the table; for it only the text read from the
        // canvas is compared.
        if (c.initial) {
            EXPECT_EQ(before, c.initial);
        }
        // The previous case left an answer behind. It has to go, so that the first opening is a
        // cancelled one.
        text_answer.reset();
        c.open();
        ASSERT_TRUE(text_request);
        ASSERT_EQ(text_request->rows.size(), 1u);
        EXPECT_EQ(text_request->rows[0].label, c.label);
        EXPECT_EQ(text_request->rows[0].text, before);
        EXPECT_EQ(text(c.item), before);  // "Abbrechen"
        text_answer = TextDialogAnswer{"  Lager Nord "};
        c.open();
        EXPECT_EQ(text(c.item), "  Lager Nord ") << c.label;  // taken as typed
    }
    // A rhomb without its label item and unknown ids open nothing.
    opened.clear();
    // The view still holds the id of the deleted label, so the edit has to check whether the item
    // exists and not only whether the rhomb does.
    tool.canvas.delete_item(tool.views.rhomb(rhomb)->label);
    tool.edit_rhomb_label(rhomb, 0, 0);
    tool.edit_frame_text(FrameId{424242}, 0, 0);
    tool.edit_meander_text(4242, 0, 0);
    tool.edit_swimlane_text(SwimlaneId{4242}, 0, 0);
    EXPECT_TRUE(opened.empty());
}

// The sum is not asked to recalculate after the edit; changing the meander text has to trigger it.
// Texts use a decimal comma, and a meander still showing its start text adds nothing.
TEST_F(Dialogs, MeanderTextChangeRecalculatesTheSumsThatContainIt) {
    const int meander = tool.create_meander("meander_up", 100, 200);
    const int other = tool.create_meander("meander_up", 400, 200);
    tool.set_shown_text(tool.editor.meander(other)->dict_meander_text, tool.views.meander(other)->text, "2");
    const int sum = tool.create_meander_sum(600, 600);
    tool.editor.meander_sum(sum)->auto_top_meander_ids = {meander, other};
    // Putting the ids into the record does not calculate anything, so the starting value has to be
    // worked out explicitly.
    tool.recalculate_meander_sum_auto_value(sum, "auto_top");
    EXPECT_EQ(tool.model.find_meander_sum(sum)->auto_top_value, "2,0");

    text_answer = TextDialogAnswer{"3,5"};
    tool.edit_meander_text(meander, 0, 0);
    // 3,5 from the edited meander plus 2 from the other one gives 5,5.
    EXPECT_EQ(tool.model.find_meander_sum(sum)->auto_top_value, "5,5");
}

// Unlike the other text dialogs, this one trims its entry, and a text of nothing but blanks counts
// as no entry.
TEST_F(Dialogs, SwimlaneTextIsTrimmedBlanksKeepTheOldTextAndTheImageIsRenderedAgain) {
    const SwimlaneId lane = tool.create_swimlane(40, 400);
    // A reference to the live record, so the later checks see each edit without looking the
    // swimlane up again.
    const SwimlaneData& sl = *tool.model.find_swimlane(lane);
    const std::string original = sl.dict_swimlane_text;

    text_answer = TextDialogAnswer{"    "};
    tool.edit_swimlane_text(lane, 0, 0);
    EXPECT_EQ(text_request->rows[0].text, original);
    EXPECT_EQ(sl.dict_swimlane_text, original);

    // The cache key of a QImage identifies its content, so a different key after the edit shows
    // that the image was made anew and not just kept.
    const qint64 image_before = tool.views.swimlane(typed_id(sl))->shown_image.cacheKey();
    text_answer = TextDialogAnswer{"  Montage  "};
    tool.edit_swimlane_text(lane, 0, 0);
    EXPECT_EQ(sl.dict_swimlane_text, "Montage");
    EXPECT_NE(tool.views.swimlane(typed_id(sl))->shown_image.cacheKey(), image_before);
    // Rendering is not enough: the canvas item has to carry the same new image, or the drawing
    // would go on showing the old text.
    EXPECT_EQ(tool.canvas.options(tool.views.swimlane(typed_id(sl))->text_image)->image.cacheKey(), tool.views.swimlane(typed_id(sl))->shown_image.cacheKey());

    // A swimlane that lost its image item gets a new one at its top-left corner.
    tool.canvas.delete_item(tool.views.swimlane(typed_id(sl))->text_image);
    text_answer = TextDialogAnswer{"Logistik"};
    tool.edit_swimlane_text(lane, 0, 0);
    const Item* image = tool.canvas.item(tool.views.swimlane(typed_id(sl))->text_image);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, ItemKind::Image);
    // The new item needs the same tags as the lost one, because tags are how canvas items are
    // found as part of a swimlane.
    EXPECT_EQ(tool.canvas.tags(image->id), (std::vector<std::string>{"swimlane", "swimlane_" + std::to_string(raw(lane)), "swimlane_textimage"}));
    EXPECT_EQ(image->coords, (std::vector<double>{sl.dict_swimlane_log_x, sl.dict_swimlane_log_y}));
}

// Each list starts with the "unklar" symbol of its colour, followed by the numbered ones: 19 keys
// are one "unklar" key plus push_material_00 to push_material_17. A rhomb type that is not known
// gets only the two "unklar" keys.
TEST_F(Dialogs, SymbolPickersOfferTheKeysOfTheElementType) {
    struct Case {
        std::vector<std::string> keys;
        std::size_t count;
        const char* first;
        const char* last;
    };
    const Case cases[] = {
        {rhomb_symbol_keys("raute_material"), 9, "unklar_blau", "rhomb_material_07"},
        {rhomb_symbol_keys("raute_information"), 5, "unklar_gelb", "rhomb_information_03"},
        {rhomb_symbol_keys("raute_sonst"), 2, "unklar_blau", "unklar_gelb"},
        {connection_symbol_keys("pushmaterialconnector"), 19, "unklar_blau", "push_material_17"},
        {connection_symbol_keys("pullmaterialconnector"), 19, "unklar_blau", "pull_material_17"},
        {connection_symbol_keys("pushinfoconnector"), 18, "unklar_gelb", "push_info_16"},
        {connection_symbol_keys("pullinfoconnector"), 18, "unklar_gelb", "pull_info_16"},
        {connection_symbol_keys("boxconnector"), 2, "unklar_grau", "verbinder"},
    };
    for (const Case& c : cases) {
        // Fatal, since front and back of an empty list must not be read.
        ASSERT_EQ(c.keys.size(), c.count) << c.first;
        EXPECT_EQ(c.keys.front(), c.first);
        EXPECT_EQ(c.keys.back(), c.last);
    }
    EXPECT_EQ(connection_symbol_keys("pushmaterialconnector")[1], "push_material_00");
}

TEST_F(Dialogs, SymbolPickerShowsPreviewsAndAClickStoresTheKey) {
    const ConnectorId line = connector("pushmaterialconnector", 100, 300, 600, 300);
    symbol_answer = "push_material_04";
    tool.edit_connection_symbol(line, 0, 0);
    ASSERT_TRUE(symbol_request);
    ASSERT_EQ(symbol_request->choices.size(), 19u);
    for (const SymbolChoice& c : symbol_request->choices) {
        EXPECT_EQ(c.preview.width(), 64) << c.key;
        EXPECT_EQ(c.preview.height(), 64) << c.key;
    }
    const ConnectorData& c = *tool.model.find_connector(line);
    EXPECT_EQ(c.symbol_key, "push_material_04");
    // Equal cache keys mean that the drawing shares the image returned for this key and size. Two
    // separately scaled images would have different keys even with the same pixels.
    EXPECT_EQ(shown_image(*tool.canvas.options(*tool.views.connector(ConnectorId{c.id})->symbol)).cacheKey(),
              tool.get_scaled_symbol_image("push_material_04", CONNECTOR_CIRCLE_RADIUS * SYMBOL_SIZE_FACTOR).cacheKey());

    const int rhomb = tool.create_rhomb("raute_material", 900, 300);
    symbol_answer.reset();  // closed by its frame
    tool.edit_rhomb_symbol(rhomb, 0, 0);
    // The closed picker gave no answer, so the rhomb keeps the symbol key it was created with.
    EXPECT_EQ(tool.model.find_rhomb(rhomb)->dict_rhomb_symbol_key, "unklar_blau");
    symbol_answer = "rhomb_material_01";
    tool.edit_rhomb_symbol(rhomb, 0, 0);
    EXPECT_EQ(tool.model.find_rhomb(rhomb)->dict_rhomb_symbol_key, "rhomb_material_01");
}

TEST_F(Dialogs, SymbolsWithoutAMasterImageAreNotOfferedAndNoneLeftOpensNothing) {
    QImage wide(256, 128, QImage::Format_RGBA8888);
    wide.fill(Qt::blue);
    // The preview keeps the proportions within 64 pixels: 256 by 128 is divided by 4 and becomes
    // 64 by 32.
    EXPECT_EQ(symbol_preview(wide).size(), QSize(64, 32));
    QImage thin(300, 2, QImage::Format_RGBA8888);
    thin.fill(Qt::blue);
    // 300 by 2 scaled to a width of 64 would be less than half a pixel high. The height is held at
    // 1, because an image with no height would be null.
    EXPECT_EQ(symbol_preview(thin).size(), QSize(64, 1));
    EXPECT_TRUE(symbol_preview(QImage()).isNull());

    QTemporaryDir empty;
    SymbolImages none;
    none.load(empty.path().toStdString());
    EXPECT_TRUE(symbol_choices(none, connection_symbol_keys("pushinfoconnector")).empty());
    // Only the key that has an image is offered; the unknown one is dropped without an error.
    EXPECT_EQ(symbol_choices(tool.symbols, {"unklar_gelb", "kein_symbol"}).size(), 1u);

    const ConnectorId line = connector("pushinfoconnector", 100, 300, 600, 300);
    // Loading from the empty directory takes away the images the tool had. The connector was
    // created before that, so only the picker has to cope with having no choices.
    tool.symbols.load(empty.path().toStdString());
    tool.edit_connection_symbol(line, 0, 0);
    EXPECT_TRUE(opened.empty());
}
