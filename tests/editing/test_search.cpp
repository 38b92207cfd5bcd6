/*
 * Checks the text search on the canvas: which drawn texts take the selection colour, how their old
 * colours come back, and how the hits are counted and walked through. A typed word goes into
 * search_text_var, on_search_text_changed() recolours the matching items and fills the list of
 * hits, and go_to_search_hit() then moves current_hit through that list. Tests that expect a full
 * restore record all fills before the first word is typed, because that map is their baseline.
 */
#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/TestSupport.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace quom;

namespace {

// One drawing with "Lager" in a box value, a connector label, a rhomb, a frame, a meander and a
// swimlane. The spellings differ on purpose: "LAGER" needs case to be ignored, and
// "Fertigwarenlager" needs a match inside a longer word.
struct Search : ::testing::Test {
    // Members are built in this order and destroyed in reverse, so the app data and the platform
    // exist before the tool and outlive it.
    test::TempAppData appdata;
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    std::vector<bool> ui_states;  // what the toggle and field were told to show

    BoxId prod{};
    FrameId frame{};
    ConnectorId line{};
    int rhomb = 0, meander = 0;
    SwimlaneId lane{};

    Search() {
        tool.canvas.set_viewport_size(1600, 1000);
        tool.hooks.search_ui_changed = [this](bool active) { ui_states.push_back(active); };
        tool.create_box("produktion", 100, 100);
        prod = BoxId{tool.model.boxes.back().id};
        set_field(prod, 1, "Teile ins Lager bringen");
        line = tool.create_connector("pushmaterialconnector", 600, 400, 1000, 400);
        tool.connector_reset_state();
        tool.set_shown_text(conn().fifo_text, conn_view().fifo_label, "LAGER");
        rhomb = tool.create_rhomb("raute_material", 600, 120);
        tool.canvas.set_text(rhomb_label(), "Lagerbestand");
        tool.create_frame(100, 700);
        frame = typed_ids(tool.model.frames).back();
        tool.canvas.set_text(frame_text(), "Fertigwarenlager");
        meander = tool.create_meander("meander_up", 800, 900);
        tool.canvas.set_text(meander_text(), "Lager 2");
        lane = tool.create_swimlane(40, 1200);
        // The word goes into the model only. The lane is drawn through text_image, which the
        // search is expected to pass over, so this sixth "Lager" must not raise the number of hits
        // above five.
        tool.editor.swimlane(lane)->dict_swimlane_text = "Lager";
    }

    // Writes the value under the field's id and under its name, so both maps of the box agree,
    // then lays the box out so that the canvas text shows it. Without the last step a search would
    // still meet the old text.
    void set_field(BoxId rect, std::size_t index, const std::string& value) {
        const auto defs = get_box_field_definitions(tool.fields, "produktion");
        BoxData& b = *tool.editor.box(rect);
        b.field_values.insert_or_assign(defs[index].field_id, value);
        b.data.insert_or_assign(defs[index].field_name, value);
        tool.update_box_canvas_geometry(rect);
    }
    ConnectorData& conn() { return *tool.editor.connector(line); }
    // Like the other accessors here, this looks the object up at each call and dereferences it
    // without a check, so the element must still exist in the model or the views.
    const ConnectorView& conn_view() { return *tool.connector_view(line); }
    ItemId rhomb_label() { return tool.views.rhomb(rhomb)->label; }
    ItemId frame_text() { return tool.views.frame(frame)->text; }
    ItemId meander_text() { return tool.views.meander(meander)->text; }
    // The value text of a box's field with this text.
    std::optional<ItemId> value_item(BoxId rect, const std::string& text) {
        for (auto [label, value] : tool.box_view(rect)->field_items)
            if (tool.canvas.text(value) == text) return value;
        return std::nullopt;
    }
    std::string fill(ItemId id) { return tool.canvas.options(id)->fill; }
    // The handler takes no argument and reads search_text_var, so the text has to be stored before
    // the call.
    void type(const std::string& text) {
        tool.search.search_text_var = text;
        tool.on_search_text_changed();
    }
    // Every fill of the drawing, to check that a search leaves no trace.
    std::map<ItemId, std::string> fills() {
        // Keyed by item id, so comparing two of these maps also notices an item that was added or
        // removed in between.
        std::map<ItemId, std::string> out;
        for (ItemId id : tool.canvas.find_all()) out[id] = fill(id);
        return out;
    }
};

}  // namespace

TEST_F(Search, TypingColoursEverySearchableTextThatContainsTheWordIgnoringCase) {
    const auto before = fills();
    type("lager");
    struct Case {
        const char* what;
        ItemId item;
        bool red;
    };
    // Built after the word is typed, so the ids name the items that are on the canvas at the time
    // of the check.
    const Case cases[] = {
        {"box value", *value_item(prod, "Teile ins Lager bringen"), true},
        {"box value without the word", *value_item(prod, "???"), false},
        {"connector label", *conn_view().fifo_label, true},
        {"connector label without the word", *conn_view().top_label, false},
        {"rhomb label", rhomb_label(), true},
        {"frame text", frame_text(), true},
        {"meander text", meander_text(), true},
        {"swimlane image", tool.views.swimlane(lane)->text_image, false},
    };
    for (const Case& c : cases) EXPECT_EQ(fill(c.item) == COLOR_SELECTION, c.red) << c.what;
    EXPECT_TRUE(ui_states.back());

    // Field names are searched too.
    type("ziel (was");
    // The unclosed bracket in the word shows that it is matched as plain text and not as a
    // pattern. Element 1 is the second field, and first is its label.
    EXPECT_EQ(fill(tool.box_view(prod)->field_items[1].first), COLOR_SELECTION);
    // Going straight from one word to the next must also give the old hits their colour back.
    EXPECT_NE(fill(*conn_view().fifo_label), COLOR_SELECTION);

    // Emptying the field, or leaving only blanks, restores every colour.
    for (const char* text : {"", "   "}) {
        // Each round searches again first, so that the blank text has something to undo.
        type("lager");
        type(text);
        EXPECT_EQ(fills(), before) << '"' << text << '"';
        EXPECT_FALSE(ui_states.back());
        EXPECT_FALSE(tool.search.search_highlight_active);
    }
}

TEST_F(Search, UpperCaseUmlautsMatchTheirLowerCaseForm) {
    tool.canvas.set_text(frame_text(), "Ärger im Übergang");
    // The blanks around the word must be dropped. An umlaut takes two bytes in UTF-8, so lowering
    // single bytes would not turn "Ä" into "ä".
    type("  ÄRGER ");
    EXPECT_EQ(fill(frame_text()), COLOR_SELECTION);
    type("übergang");
    EXPECT_EQ(fill(frame_text()), COLOR_SELECTION);
}

TEST_F(Search, EscapeKeepsTheTextReturnAndTheToggleColourAgain) {
    const auto before = fills();
    const std::string label_colour = fill(*conn_view().fifo_label);
    type("lager");
    ASSERT_EQ(fill(meander_text()), COLOR_SELECTION);

    // Stopping gives back the colours but keeps both the field's text and the highlight text,
    // which is what lets the next start colour the same hits without new typing.
    tool.stop_text_search();
    EXPECT_EQ(fills(), before);
    EXPECT_EQ(fill(*conn_view().fifo_label), label_colour);
    EXPECT_EQ(fill(meander_text()), COLOR_TEXT_1);
    EXPECT_EQ(tool.search.search_text_var, "lager");
    EXPECT_EQ(tool.search.search_highlight_text, "lager");
    EXPECT_FALSE(ui_states.back());

    tool.start_text_search();
    EXPECT_EQ(fill(meander_text()), COLOR_SELECTION);
    EXPECT_TRUE(ui_states.back());

    tool.toggle_text_search();
    EXPECT_EQ(fills(), before);
    tool.toggle_text_search();
    EXPECT_EQ(fill(meander_text()), COLOR_SELECTION);

    // With an empty field the toggle only switches off.
    tool.search.search_text_var = " ";
    // The variable was set without calling the handler, so the search for "lager" is still on
    // here. This toggle ends it and empties the highlight text; the next one finds a blank field
    // and must not start anything.
    tool.toggle_text_search();
    EXPECT_EQ(fills(), before);
    EXPECT_EQ(tool.search.search_highlight_text, "");
    tool.toggle_text_search();
    EXPECT_FALSE(tool.search.search_highlight_active);
    EXPECT_FALSE(ui_states.back());
}

TEST_F(Search, RelaidOutBoxesAndEditedTextsAreColouredAgain) {
    type("lager");
    // A drag step lays the box out anew; the motion handler refreshes the search.
    tool.on_canvas_button_press({.x = 150, .y = 105});
    // The pointer moves by 100 in both directions, so the box goes from x = 100 to 200.
    tool.on_canvas_motion({.x = 250, .y = 205});
    tool.on_canvas_button_release({.x = 250, .y = 205});
    // Stops the test if the drag did not move the box, since the colour check below would then say
    // nothing about a new layout.
    ASSERT_EQ(tool.model.find_box(prod)->log_x, 200);
    EXPECT_EQ(fill(*value_item(prod, "Teile ins Lager bringen")), COLOR_SELECTION);

    // Editing through a dialog refreshes the search on "OK".
    tool.hooks.ask_text_dialog = [](const TextDialogRequest&) { return TextDialogAnswer{"Kein Treffer"}; };
    tool.edit_rhomb_label(rhomb, 0, 0);
    EXPECT_EQ(fill(rhomb_label()), COLOR_TEXT_2);
    tool.hooks.ask_box_fields = [](const BoxFieldsDialogRequest& r) {
        std::vector<std::string> texts;
        for (const auto& row : r.rows) texts.push_back(row.text);
        // Replaces a different field from the one holding "Teile ins Lager bringen", so both
        // values must be hits after "OK".
        texts[2] = "Hochregallager";
        return BoxFieldsDialogAnswer{texts, std::nullopt};
    };
    tool.edit_box_fields(prod, 0, 0);
    EXPECT_EQ(fill(*value_item(prod, "Hochregallager")), COLOR_SELECTION);
    EXPECT_EQ(fill(*value_item(prod, "Teile ins Lager bringen")), COLOR_SELECTION);

    // With the search off, a refresh after moves colours nothing.
    tool.stop_text_search();
    tool.refresh_search_after_geometry_update();
    EXPECT_NE(fill(*value_item(prod, "Hochregallager")), COLOR_SELECTION);
}

TEST_F(Search, ClearingSkipsTextsThatAreGone) {
    type("lager");
    // The search has stored an original fill for this item. Clearing must skip it and still
    // restore the others.
    tool.canvas.delete_item(frame_text());
    type("");
    EXPECT_TRUE(tool.search.search_highlight_original_fills.empty());
    EXPECT_EQ(fill(meander_text()), COLOR_TEXT_1);
    const auto items = tool.collect_searchable_canvas_text_items();
    // frame_text() takes the id from the view and not from the canvas, so it can still name the
    // deleted item.
    EXPECT_EQ(std::count(items.begin(), items.end(), frame_text()), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), rhomb_label()), 1);
}

TEST_F(Search, HitsAreCountedAndF3GoesThroughThemInReadingOrderSelectingAndShowingEach) {
    EXPECT_EQ(tool.search_count_text(), "");
    type("lager");
    const std::vector<ItemId> hits = tool.search.hits;
    ASSERT_EQ(hits.size(), 5u);  // box value, flow label, rhomb, frame, meander; not the swimlane
    EXPECT_EQ(tool.search_count_text(), "5 Treffer");
    // Tops may go back by up to 2 units between neighbours: 400 followed by 398 passes, 400
    // followed by 397 does not.
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_LE(tool.canvas.bbox(hits[i - 1])->y1, tool.canvas.bbox(hits[i])->y1 + 2) << i;
    EXPECT_EQ(hits.front(), *value_item(prod, "Teile ins Lager bringen"));
    EXPECT_EQ(hits.back(), meander_text());

    // A small view, so that most hits lie outside it.
    tool.canvas.set_viewport_size(300, 200);
    // True only if the whole bounding box lies inside the 300 by 200 window at the current scroll
    // position; a partly shown hit fails.
    auto visible = [&](ItemId id) {
        const Rect b = *tool.canvas.bbox(id);
        return b.x1 >= tool.canvas.view_x() && b.x2 <= tool.canvas.view_x() + 300 && b.y1 >= tool.canvas.view_y() &&
               b.y2 <= tool.canvas.view_y() + 200;
    };
    std::vector<ItemId> visited;
    // One step more than there are hits: with five hits the indexes run 0, 1, 2, 3, 4 and then 0
    // again.
    for (std::size_t i = 0; i < hits.size() + 1; ++i) {
        tool.go_to_search_hit(true);
        const ItemId hit = tool.search.hits[static_cast<std::size_t>(tool.search.current_hit)];
        visited.push_back(hit);
        EXPECT_TRUE(visible(hit)) << i;
        // Its element is selected, and nothing else.
        const std::vector<ItemId> core = tool.get_element_core_items(hit);
        // Checked on its own, because the loop below would pass without a single comparison if
        // nothing were selected.
        EXPECT_FALSE(tool.ui.selected_items.empty()) << i;
        for (ItemId id : tool.ui.selected_items) EXPECT_NE(std::find(core.begin(), core.end(), id), core.end()) << i;
    }
    EXPECT_EQ(std::vector<ItemId>(visited.begin(), visited.end() - 1), hits);
    EXPECT_EQ(visited.back(), hits.front());  // round again
    // The shown number counts from 1 while current_hit counts from 0, so index 0 reads "1 von 5".
    EXPECT_EQ(tool.search_count_text(), "1 von 5 Treffern");
    tool.go_to_search_hit(false);  // Shift+F3: back over the start
    EXPECT_EQ(tool.search.hits[static_cast<std::size_t>(tool.search.current_hit)], hits.back());
    EXPECT_EQ(tool.search_count_text(), "5 von 5 Treffern");
    // The hits keep their colour; a text no box holds finds nothing.
    EXPECT_EQ(fill(meander_text()), COLOR_SELECTION);
    type("kein solcher text");
    EXPECT_EQ(tool.search_count_text(), "Kein Treffer");
    tool.go_to_search_hit(true);  // nothing to go to
    // -1 stands for no current hit, so current_hit may index the hits only after a step that found
    // one.
    EXPECT_EQ(tool.search.current_hit, -1);
}

TEST_F(Search, EnterStartsAStoppedSearchAtItsFirstHitAndEscapeClearsIt) {
    const auto before = fills();
    type("lager");
    tool.stop_text_search();
    // The stopped search is started again from the kept text and lands on index 0, not on the
    // second hit.
    tool.go_to_search_hit(true);
    EXPECT_TRUE(tool.search.search_highlight_active);
    EXPECT_EQ(tool.search.current_hit, 0);
    tool.clear_text_search();
    EXPECT_EQ(tool.search.search_text_var, "");
    EXPECT_FALSE(tool.search.search_highlight_active);
    EXPECT_TRUE(tool.search.hits.empty());
    EXPECT_EQ(tool.search_count_text(), "");
    // Going to the hit also selected its element. The selection is dropped first so that the
    // comparison concerns the search colours alone.
    tool.clear_selection();
    EXPECT_EQ(fills(), before);
}
