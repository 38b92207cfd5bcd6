#include "session/ContextMenus.h"
#include "session/LeadTimeLadder.h"
#include "session/MetricsEditing.h"
#include "session/TextFieldSetup.h"
#include "session/Palette.h"
#include "persistence/DocumentJson.h"
#include "support/GestureMap.h"
#include "support/TestSupport.h"
#include "view/Constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <tuple>

using namespace quom;

namespace {

// The gesture map with a rhomb and a sum box besides, and dialogs that
// answer with new texts.
struct UndoMap : test::Map {
    int rhomb = 0, sum = 0;

    UndoMap() {
        rhomb = tool.create_rhomb("raute_material", 1300, 150);
        sum = tool.create_meander_sum(700, 900);
        tool.hooks.canvas_screen_rect = [] { return Rect{0, 0, 1600, 1000}; };
        tool.hooks.ask_box_fields = [](const BoxFieldsDialogRequest& r) {
            BoxFieldsDialogAnswer a;
            for (std::size_t i = 0; i < r.rows.size(); ++i) a.texts.push_back("Neu " + std::to_string(i));
            return std::optional(a);
        };
        tool.hooks.ask_text_dialog = [](const TextDialogRequest& r) {
            return std::optional(TextDialogAnswer(r.rows.size(), "Neuer Text"));
        };
        tool.hooks.ask_symbol = [](const SymbolPickerRequest&) { return std::optional<std::string>("push_info_02"); };
        double_click(centre(shape(a)));  // texts for "Text löschen"
        tool.reset_history();  // building the map is no step
    }

    void double_click(std::pair<double, double> at) {
        tool.on_canvas_button_press({.x = at.first, .y = at.second});
        tool.on_canvas_button_release({.x = at.first, .y = at.second});
        tool.on_canvas_double_click({.x = at.first, .y = at.second});
        tool.on_canvas_button_release({.x = at.first, .y = at.second});
    }
    void drag_by(std::pair<double, double> from, double dx, double dy) {
        drag({from, {from.first + dx / 2, from.second + dy / 2}, {from.first + dx, from.second + dy}});
    }
    void drag_to(std::pair<double, double> from, std::pair<double, double> to) { drag({from, to}); }
    // The diagram as saved, and the world's size, which files do not hold.
    std::string text() {
        return to_json(tool.document(), {}).dump(1) + "\nWelt " + std::to_string(tool.world.canvas_width_log) + " x " +
               std::to_string(tool.world.canvas_height_log);
    }
};

// Every item as text, without its id: what a fresh view of the same document
// must show too. Selection and the active connector are not the document's.
std::vector<std::string> view_of(ValueStreamTool& tool) {
    tool.clear_selection();
    tool.connector_reset_state();
    std::vector<std::string> out;
    for (ItemId id : tool.canvas.find_all()) {
        const Item& it = *tool.canvas.item(id);
        std::ostringstream s;
        s << int(it.kind);
        for (double c : it.coords) s << ' ' << std::lround(c * 100);
        std::vector<std::string> tags = tool.canvas.tags(id);
        std::sort(tags.begin(), tags.end());
        for (const auto& t : tags)
            if (t.find("_id=") == std::string::npos) s << " #" << t;  // such tags name item ids
        const ItemOptions& o = it.options;
        s << " f" << o.fill << " o" << o.outline << " w" << o.width << " t" << o.text << " h" << o.hidden;
        out.push_back(s.str());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> fresh_view(ValueStreamTool& tool) {
    ScriptedPlatform platform;
    ValueStreamTool fresh(platform);
    fresh.canvas.set_viewport_size(1600, 1000);
    EXPECT_TRUE(fresh.load_state(to_json(tool.document(), {})));
    // In the same world, which files do not store.
    fresh.world.canvas_width_log = tool.world.canvas_width_log;
    fresh.world.canvas_height_log = tool.world.canvas_height_log;
    fresh.redraw_after_world_change();
    return view_of(fresh);
}

// The first differing line of two views, for a readable failure.
std::string view_difference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    if (only_a.empty() && only_b.empty()) return {};
    return "drawn: " + (only_a.empty() ? std::string("-") : only_a.front()) +
           "\nfresh: " + (only_b.empty() ? std::string("-") : only_b.front());
}

// The first line where two saved texts differ, with its number.
std::string text_difference(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    std::string la, lb;
    for (int n = 1;; ++n) {
        const bool ea = !std::getline(sa, la), eb = !std::getline(sb, lb);
        if (ea && eb) return {};
        if (ea || eb || la != lb) return "line " + std::to_string(n) + ": " + la + " | " + lb;
    }
}

struct UndoCase {
    std::string name;
    std::function<void(UndoMap&)> act;
    std::string label;  // the step's name; empty: not checked
};

std::vector<UndoCase> undo_cases() {
    std::vector<UndoCase> cases = {
        {"problem box from the palette, with its box connector",
         [](UndoMap& t) {
             const auto& buttons = palette_buttons();
             for (int i = 0; i < int(buttons.size()); ++i)
                 if (get_element_type_from_button(buttons[std::size_t(i)].text) == std::string("problem")) {
                     t.tool.on_element_drag_start(i, 10, 10);
                     t.tool.on_global_drag_move(600, 560);
                     t.tool.on_global_drag_end(600, 560);
                 }
         },
         "Kästchen einfügen"},
        // A box alone is drawn in place; with a flow the drawing is rebuilt.
        // (Not the box with the fixed marker: the pasted marker would be
        // selected, and deselecting outlines a circlebox as a box.)
        {"paste a box", [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.single)});
             t.tool.copy_selection();
             t.tool.paste_clipboard();
         }, "Einfügen"},
        {"paste a box with a flow docked on it at the pointer", [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.b), t.conn_view(t.docked_flow).line});
             t.tool.copy_selection();
             t.tool.paste_clipboard(std::pair{1000.0, 1400.0});
         }, "Einfügen"},
        {"cut a box", [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.a)});
             t.tool.cut_selection();
         }, "Ausschneiden"},
        {"box drag", [](UndoMap& t) { t.drag_by(t.centre(t.shape(t.single)), 120, 60); }, "Verschieben"},
        {"group drag",
         [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.c), t.shape(t.d)});
             t.drag_by(t.centre(t.shape(t.c)), -100, 80);
         },
         "Verschieben"},
        {"rhomb drag",
         [](UndoMap& t) { t.drag_by(t.centre(t.tool.views.rhomb(t.rhomb)->poly), 60, 200); }, ""},
        {"marker fixed to a box", [](UndoMap& t) { t.drag_to(t.centre(t.shape(t.free_marker)), {720, 90}); }, "Marker fixieren"},
        {"fixed marker released", [](UndoMap& t) { t.drag_to(t.centre(t.shape(t.fixed_marker)), {700, 600}); }, "Marker lösen"},
        {"docked end moved to another port",
         [](UndoMap& t) { t.drag_to(t.centre(t.conn_view(t.docked_flow).end_dot), t.centre(t.box_shown(t.c).ports[0])); },
         "Verbinder andocken"},
        {"free end docked",
         [](UndoMap& t) { t.drag_to(t.centre(t.conn_view(t.free_flow).end_dot), t.centre(t.box_shown(t.c).ports[2])); },
         "Verbinder andocken"},
        {"connector middle", [](UndoMap& t) { t.drag_by(t.centre(t.conn_view(t.free_flow).mid_circle), 80, -60); }, ""},
        {"frame resize", [](UndoMap& t) { t.drag_by(t.centre(t.tool.views.frame(t.frame)->handles[3]), 80, 40); },
         "Größe ändern"},
        {"swimlane resize",
         [](UndoMap& t) { t.drag_by(t.centre(t.tool.views.swimlane(t.lane)->handle), 0, 120); },
         "Größe ändern"},
        {"meander resize",
         [](UndoMap& t) {
             t.drag_by(t.centre(t.tool.views.meander(t.meander)->handle_end), 100, 0);
         },
         ""},
        {"sum box move",
         [](UndoMap& t) { t.drag_by(t.centre(t.tool.views.meander_sum(t.sum)->frame_rect), 100, -100); }, ""},
        {"box dialog", [](UndoMap& t) { t.double_click(t.centre(t.shape(t.single))); }, "Text bearbeiten"},
        {"frame text dialog",
         [](UndoMap& t) { t.double_click(t.centre(t.tool.views.frame(t.frame)->text)); }, ""},
        {"connector symbol",
         [](UndoMap& t) { t.double_click(t.centre(*t.conn_view(t.free_flow).symbol)); }, ""},
        {"sum window OK",
         [](UndoMap& t) {
             t.tool.edit_text_field_meander_sum(t.sum);
             MeanderSumEntries e = t.tool.sums.opened_values;
             e.title = "Summe Linie 3";
             e.manual_top = "12";
             e.display_top_mode = "manual";
             t.tool.meander_sum_window_ok(e);
         },
         "DLZ-Summen bearbeiten"},
        {"delete a box with docked flows and a fixed marker",
         [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.a)});
             t.tool.delete_selection();
         },
         "Löschen"},
        {"duplicate",
         [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.single), t.conn_view(t.free_flow).line});
             t.tool.duplicate_context_or_selection();
         },
         "Duplizieren"},
        {"align top",
         [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.a), t.shape(t.c)});
             t.tool.align_selected_boxes_top();
         },
         "Oben ausrichten"},
        {"arrow keys", [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.a)});
             t.tool.move_selection_by_grid(1, 0);
             t.tool.move_selection_by_grid(0, 5);
             t.tool.move_selection_by_grid(1, 0);
         },
         "Verschieben"},
        {"text-field setup OK",
         [](UndoMap& t) {
             TextFieldDialogModel m = t.tool.build_textfield_dialog_model();
             const std::string id = add_dialog_field(m, "produktion");
             for (auto& row : m["produktion"])
                 if (row.field_id == id) {
                     row.field_name = "Rüstzeit neu";
                     row.source_user = false;
                 }
             t.tool.textfields_dialog_ok(m);
         },
         "Kästchen-Textfelder einrichten"},
        {"metrics basis set",
         [](UndoMap& t) { set_metrics_basis(t.tool, MetricsBasis{9600, 20, 2, 25200}); },
         "Kennzahlen-Grundlagen ändern"},
        {"lead-time ladder", [](UndoMap& t) { generate_lead_time_ladder(t.tool); }, "Zeitleiste aus Kästchen erzeugen"},
        // Texts and symbols of each kind, and one delete of every kind.
        {"rhomb dialog", [](UndoMap& t) { t.double_click(t.centre(t.tool.views.rhomb(t.rhomb)->label)); }, ""},
        {"meander text", [](UndoMap& t) { t.double_click(t.centre(t.tool.views.meander(t.meander)->text)); }, ""},
        {"connector labels", [](UndoMap& t) {
             t.tool.hooks.ask_connection_labels = [](const ConnectionLabelsRequest&) {
                 return std::optional(ConnectionLabelsAnswer{{"Tagesbedarf", "FIFO", "", "täglich"}});
             };
             t.double_click(t.centre(t.conn_view(t.docked_flow).line));
         }, ""},
        {"delete one element of every kind",
         [](UndoMap& t) {
             t.tool.set_selection({t.shape(t.b), t.shape(t.free_marker), t.tool.views.rhomb(t.rhomb)->poly,
                                    t.conn_view(t.free_flow).line, t.tool.views.frame(t.frame)->rect,
                                    t.tool.views.swimlane(t.lane)->rect, t.tool.views.meander(t.meander)->horizontal_line,
                                    t.tool.views.meander_sum(t.sum)->frame_rect});
             t.tool.delete_selection();
         },
         "Löschen"},
    };
    for (auto [side, expand] :
         {std::pair{"links", &ValueStreamTool::expand_world_left}, std::pair{"rechts", &ValueStreamTool::expand_world_right},
          std::pair{"oben", &ValueStreamTool::expand_world_top}, std::pair{"unten", &ValueStreamTool::expand_world_bottom}})
        cases.push_back({std::string("world ") + side, [expand](UndoMap& t) { (t.tool.*expand)(400); },
                         std::string("Bereich nach ") + side + " erweitern"});
    // Every context menu entry on an element of its menu.
    for (const ContextMenuDef& menu : context_menus())
        for (const ContextMenuEntry& entry : menu.entries) {
            if (!entry.text) continue;
            const std::string name = menu.name;
            cases.push_back({name + ": " + entry.text,
                             [name, entry](UndoMap& t) {
                                 ElementKey ref;
                                 if (name == "box_menu") ref = {ElementKind::Box, raw(t.a)};
                                 else if (name == "circlebox_menu") ref = {ElementKind::Box, raw(t.fixed_marker)};
                                 else if (name == "rhomb_menu") ref = {ElementKind::Rhomb, t.rhomb};
                                 else if (name == "conn_menu") ref = {ElementKind::Connection, raw(t.docked_flow)};
                                 else if (name == "frame_menu") ref = {ElementKind::Frame, raw(t.frame)};
                                 else if (name == "swimlane_menu") ref = {ElementKind::Swimlane, raw(t.lane)};
                                 else if (name == "meander_menu") ref = {ElementKind::Meander, t.meander};
                                 else ref = {ElementKind::MeanderSum, t.sum};
                                 t.tool.set_context_element(ref);
                                 if (entry.operation == &ValueStreamTool::conn_edit_texts)
                                     t.tool.hooks.ask_connection_labels = [](const ConnectionLabelsRequest&) {
                                         return std::optional(ConnectionLabelsAnswer{{"Tagesbedarf"}});
                                     };
                                 t.tool.run_context_entry(entry);
                             },
                             entry.text});
        }
    return cases;
}

struct Undo : ::testing::Test {
    test::TempAppData appdata;
};

}  // namespace

// Each action is one step: undo gives back the diagram as it was, redo the
// diagram after the action, and the drawing area shows what a fresh view of
// the document shows, after each.
TEST_F(Undo, EveryActionIsOneStepThatUndoAndRedoRestoreExactly) {
    for (const UndoCase& c : undo_cases()) {
        SCOPED_TRACE(c.name);
        UndoMap t;
        const std::string before = t.text();
        c.act(t);
        const std::string after = t.text();
        ASSERT_TRUE(after != before) << "the action changed nothing";
        ASSERT_EQ(t.tool.history.undo_count(), 1u);
        if (!c.label.empty()) {
            EXPECT_EQ(t.tool.undo_menu_text(), "Rückgängig: " + c.label);
        }
        EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");
        // Only a new field setup rebuilds the drawing; any other step keeps
        // the items of what it does not touch (a rebuild makes every item anew).
        const bool rebuilds = t.tool.history.next_undo()->fields_after.has_value();
        auto drawn_in_place = [&](const std::vector<ItemId>& items) {
            return std::any_of(items.begin(), items.end(), [&](ItemId id) { return t.tool.canvas.exists(id); });
        };

        std::vector<ItemId> items = t.tool.canvas.find_all();
        t.tool.undo();
        EXPECT_EQ(text_difference(t.text(), before), "");
        EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");
        EXPECT_EQ(t.tool.undo_menu_text(), "Rückgängig");
        EXPECT_EQ(t.tool.redo_menu_text(), "Wiederholen: " + t.tool.history.next_redo()->label);
        EXPECT_EQ(drawn_in_place(items), !rebuilds) << "undo";

        items = t.tool.canvas.find_all();
        t.tool.redo();
        EXPECT_EQ(text_difference(t.text(), after), "");
        EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");
        EXPECT_EQ(t.tool.redo_menu_text(), "Wiederholen");
        EXPECT_EQ(drawn_in_place(items), !rebuilds) << "redo";
    }
}

// Undo keeps element ids: a deleted box comes back under its id with its
// flows docked on the same ports, and new elements after an undo do not reuse
// ids of steps that can no longer be redone.
TEST_F(Undo, DeleteAndUndoKeepIdsAndDockedEnds) {
    UndoMap t;
    const Document before = t.tool.document();
    t.tool.set_selection({t.shape(t.a)});
    t.tool.delete_selection();
    t.tool.undo();
    const Document now = t.tool.document();
    EXPECT_TRUE(now.same_content(before));
    const auto docked = std::count_if(now.connectors.begin(), now.connectors.end(), [&](const ConnectorData& c) {
        return c.start.port && c.start.port->owner == ElementRef{ElementKind::Box, t.tool.document().boxes[0].id};
    });
    EXPECT_EQ(docked, 1);
    // Put back in place: the other elements keep their drawn items.
    EXPECT_TRUE(t.tool.model.contains(t.docked_flow) && t.tool.model.contains(t.b));
    EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");

    // A new action drops the redo step.
    ASSERT_TRUE(t.tool.history.can_redo());
    t.tool.expand_world_right(400);
    EXPECT_FALSE(t.tool.history.can_redo());
    EXPECT_EQ(t.tool.history.undo_count(), 1u);
}

// What is not a step: selection, zoom, a press without a move, a cancelled
// gesture; opening a file and a new diagram start an empty history.
TEST_F(Undo, ViewChangesAndCancelledGesturesLeaveNoStep) {
    UndoMap t;
    t.tool.set_selection({t.shape(t.a), t.shape(t.c)});
    t.tool.zoom_via_button(0.1);
    t.tool.on_canvas_button_press({.x = 5, .y = 5});
    t.tool.on_canvas_button_release({.x = 5, .y = 5});
    const auto [x, y] = t.centre(t.shape(t.single));
    t.tool.on_canvas_button_press({.x = x, .y = y});
    t.tool.on_canvas_motion({.x = x + 80, .y = y + 40});
    t.tool.on_escape();
    t.tool.on_canvas_button_release({.x = x + 80, .y = y + 40});
    EXPECT_FALSE(t.tool.history.can_undo());

    t.drag_by(t.centre(t.shape(t.single)), 100, 0);
    ASSERT_TRUE(t.tool.history.can_undo());
    const std::string path = appdata.file("karte.quom");
    ASSERT_TRUE(t.tool.write_diagram_file(path));
    ASSERT_TRUE(t.tool.open_path(path));
    EXPECT_FALSE(t.tool.history.can_undo());
    t.drag_by(t.centre(t.shape(box_ids(t.tool.model).front())), 100, 0);
    ASSERT_TRUE(t.tool.history.can_undo());
    t.platform.answers.push_back(Answer::No);
    t.tool.new_valuestream();
    EXPECT_FALSE(t.tool.history.can_undo());
}

// Many steps are kept, and each undo walks back exactly one.
TEST_F(Undo, HistoryKeepsAThousandStepsAndWalksBackInOrder) {
    History history;
    EditState state;
    state.document.boxes.push_back({.id = 1, .type = "produktion"});
    const EditState start = state;
    for (int i = 0; i < 1200; ++i) {
        EditState next = state;
        next.document.boxes[0].log_x += 20;
        if (i % 100 == 0) next.document.rhombs.push_back({.dict_rhomb_id = i + 1});
        ChangeSet c = diff(state, next);
        c.label = "Verschieben";
        history.push(std::move(c));
        state = next;
    }
    EXPECT_EQ(history.undo_count(), 1200u);
    while (history.can_undo()) apply(state, history.take_undo(), false);
    EXPECT_TRUE(state.document.same_content(start.document));
    while (history.can_redo()) apply(state, history.take_redo(), true);
    EXPECT_EQ(state.document.boxes[0].log_x, 24000);
    EXPECT_EQ(state.document.rhombs.size(), 12u);
}

// Elements removed and added at scattered places of the file order (first,
// last, neighbours, beyond the old end) come back in the same order.
TEST_F(Undo, ListChangesKeepTheFileOrderBothWays) {
    auto state_of = [](std::vector<int> ids) {
        EditState s;
        for (int id : ids) s.document.boxes.push_back({.id = id, .type = "produktion", .log_x = id * 10.0});
        return s;
    };
    auto ids = [](const EditState& s) {
        std::vector<int> out;
        for (const BoxData& b : s.document.boxes) out.push_back(b.id);
        return out;
    };
    const std::vector<std::pair<std::vector<int>, std::vector<int>>> cases = {
        {{1, 2, 3, 4, 5, 6}, {2, 3, 5}},              // first, neighbours and last removed
        {{2, 3, 5}, {1, 2, 3, 4, 5, 6, 7, 8}},        // inserted before, between and after
        {{1, 2, 3}, {9, 1, 8, 3, 7}},                 // removed and added in one step
        {{1, 2, 3}, {}},                              // everything
        {{}, {4, 5}},                                 // into an empty list
    };
    for (const auto& [a, b] : cases) {
        const EditState before = state_of(a), after = state_of(b);
        const ChangeSet c = diff(before, after);
        EditState s = before;
        apply(s, c, true);
        EXPECT_EQ(ids(s), b);
        EXPECT_TRUE(s.document.same_content(after.document));
        apply(s, c, false);
        EXPECT_EQ(ids(s), a);
        EXPECT_TRUE(s.document.same_content(before.document));
    }
}

// Putting the boxes in a given order: ids listed twice keep their first
// place, unknown ones are skipped, unlisted ones follow in their old order.
TEST(BoxOrder, ReorderCases) {
    const std::vector<std::tuple<std::vector<int>, std::vector<int>, std::vector<int>>> cases = {
        {{1, 2, 3, 4}, {4, 3, 2, 1}, {4, 3, 2, 1}},
        {{1, 2, 3, 4}, {3, 1}, {3, 1, 2, 4}},
        {{1, 2, 3, 4}, {3, 99, 3, 1, 3}, {3, 1, 2, 4}},
        {{5, 7, 9}, {}, {5, 7, 9}},
    };
    for (const auto& [start, keys, expected] : cases) {
        Document d;
        for (int k : start) d.boxes.push_back(BoxData{.id = k, .log_x = k * 2.0});
        std::vector<BoxId> order;
        for (int k : keys) order.push_back(BoxId{k});
        d.reorder_boxes(order);
        EXPECT_EQ(ids_of(d.boxes), expected);
        for (int k : start) EXPECT_EQ(d.find_box(BoxId{k})->log_x, k * 2.0);
    }
}

// A move is taken back in place: the elements keep their drawn items (the
// diagram is not rebuilt), with docked flows and fixed markers along.
TEST_F(Undo, MovesAreUndoneInPlace) {
    UndoMap t;
    const std::string before = t.text();
    t.tool.set_selection({t.shape(t.a), t.shape(t.c)});
    t.drag_by(t.centre(t.shape(t.a)), 200, 160);
    const std::string after = t.text();
    ASSERT_TRUE(after != before);
    t.tool.undo();
    EXPECT_EQ(text_difference(t.text(), before), "");
    EXPECT_TRUE(t.tool.model.contains(t.a) && t.tool.model.contains(t.docked_flow) &&
                t.tool.model.contains(t.fixed_marker));
    EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");
    t.tool.redo();
    EXPECT_EQ(text_difference(t.text(), after), "");
    EXPECT_TRUE(t.tool.model.contains(t.a));
}

// A step that would take the diagram beyond the elements a file may hold is
// taken back whole, by whatever way it adds them; a step that removes some
// still goes through.
TEST_F(Undo, AStepBeyondTheElementBoundIsTakenBack) {
    UndoMap t;
    t.tool.max_elements = t.tool.document().element_count();
    const BoxId single_id = t.single;
    const std::string before = t.text();
    const auto steps = t.tool.history.undo_count();
    const std::vector<std::function<void()>> adding = {
        [&] {
            t.tool.set_selection({t.shape(t.single), t.conn_view(t.free_flow).line});
            t.tool.duplicate_context_or_selection();
        },
        [&] { undo_cases().front().act(t); },  // a problem box with its box connector
    };
    for (const auto& add : adding) {
        t.platform.shown.clear();
        add();
        EXPECT_EQ(text_difference(t.text(), before), "");
        EXPECT_EQ(t.tool.history.undo_count(), steps);
        ASSERT_NE(t.platform.last("warning"), nullptr);
        EXPECT_EQ(t.platform.last("warning")->text,
                  "Eine Darstellung kann höchstens " + german_count(t.tool.max_elements) +
                      " Elemente enthalten.\nDer Schritt wurde zurückgenommen.");
        EXPECT_EQ(view_difference(view_of(t.tool), fresh_view(t.tool)), "");
    }
    const std::size_t count = t.tool.document().element_count();
    t.tool.max_elements = count - 2;  // already beyond: removing is fine
    // Taking a step back rebuilt the drawing: the box is found by its id.
    for (const auto& box : t.tool.model.boxes)
        if (BoxId{box.id} == single_id) t.tool.set_selection({t.shape(BoxId{box.id})});
    t.tool.delete_selection();
    EXPECT_EQ(t.tool.document().element_count(), count - 1);
    t.tool.undo();
    EXPECT_EQ(t.tool.document().element_count(), count);
}
