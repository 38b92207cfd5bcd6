/*
 * Sets up a ready-made diagram for gesture tests and the means to drive and check it. The
 * constructor builds the elements through the tool and keeps their ids. A test then typically
 * takes the saved text, sends mouse events with drag, and compares the text afterwards or checks
 * that no gesture state is left over. Positions are fixed canvas coordinates, so moving an element
 * here also affects tests that press at those points.
 */
#pragma once

#include "fields/FieldMerge.h"
#include "platform/ScriptedPlatform.h"
#include "support/DiagramBuilders.h"
#include "session/ValueStreamTool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quom::test {

// A map with one element of every kind a gesture can grab: boxes joined by a
// docked flow, a marker fixed to a box and a free one, a free flow, a frame,
// a swimlane and a meander, all apart from each other.
struct Map {
    // Members are initialised in the order they are declared, so the platform has to stand before
    // the tool that takes it.
    ScriptedPlatform platform;
    ValueStreamTool tool{platform};
    BoxId a{}, b{}, c{}, d{}, single{}, fixed_marker{}, free_marker{};
    FrameId frame{};
    ConnectorId docked_flow{}, free_flow{};
    SwimlaneId lane{};
    int meander = 0;
    int menus = 0;

    Map() {
        tool.canvas.set_viewport_size(1600, 1000);
        // Only the first field is shown, so every box is 100 units high.
        for (const char* type : {"produktion", "logistik"}) {
            // The loop starts at 1 to leave the first field visible. The rules are set before any
            // box is created, so the boxes get their height from them.
            auto defs = get_box_field_definitions(tool.fields, type);
            for (size_t i = 1; i < defs.size(); ++i) tool.fields.field_visibility_rules[type][defs[i].field_id] = "editieren";
        }
        // The hook keeps a pointer to this object, so a copied or moved Map would still count
        // menus in the old one.
        tool.hooks.popup_context_menu = [this](const std::string&, double, double) { ++menus; };
        a = add_box(tool, "produktion", 100, 100);
        b = add_box(tool, "produktion", 500, 100);
        c = add_box(tool, "produktion", 900, 400);
        d = add_box(tool, "produktion", 1200, 400);
        single = add_box(tool, "logistik", 100, 400);
        // Created directly rather than through add_connector, whose reset would drop the selected
        // end that the snap calls work on.
        docked_flow = tool.create_connector("pushmaterialconnector", 320, 140, 480, 140);
        tool.connector_snap_selected_end_to_port(box_shown(b).ports[3]);
        tool.connector_snap_selected_end_to_port(box_shown(a).ports[1]);
        free_flow = add_connector(tool, "pushinfoconnector", 600, 700, 840, 700);
        tool.create_frame(100, 700);
        // The new frame is the last in the list, so its id has to be read before another is added.
        frame = typed_ids(tool.model.frames).back();
        lane = tool.create_swimlane(20, 1000);
        meander = tool.create_meander("meander_up", 900, 800);
        tool.create_circlebox("schrittmacher", 400, 300);
        fixed_marker = BoxId{tool.model.boxes.back().id};
        drag({{400, 300}, {320, 90}});  // onto the top right fixation point of a
        tool.create_circlebox("engpass", 1400, 800);
        free_marker = BoxId{tool.model.boxes.back().id};
    }

    // The lookups run anew on each call, so they show the state after a gesture. The id must still
    // exist, as the pointer is not checked.
    const BoxData& box(BoxId rect) { return *tool.model.find_box(rect); }
    const BoxView& box_shown(BoxId rect) { return *tool.box_view(rect); }
    ItemId shape(BoxId id) { return tool.box_view(id)->rect; }
    const ConnectorData& conn(ConnectorId line) { return *tool.model.find_connector(line); }
    const ConnectorView& conn_view(ConnectorId line) { return *tool.connector_view(line); }
    std::pair<double, double> centre(ItemId item) {
        const Rect r = *tool.canvas.bbox(item);
        return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    }
    std::string saved() {
        auto state = tool.get_state();
        // The writing time would make two otherwise equal states differ.
        state.erase("meta_created_at");
        return state.dump(1);
    }
    // The first line where the saved diagram differs from `before`, or nothing.
    std::string changed_since(const std::string& before) {
        const std::string now = saved();
        std::size_t at = 0;
        while (at < now.size() && at < before.size() && now[at] == before[at]) ++at;
        // The texts are equal only if both end here; one that merely begins like the other counts
        // as different.
        if (at == now.size() && at == before.size()) return {};
        const std::size_t line = before.rfind('\n', at) + 1;
        return now.substr(line, now.find('\n', at) - line);
    }
    // The path needs at least one point. A single point makes a click: press and release with no
    // motion between them.
    void drag(std::vector<std::pair<double, double>> path) {
        tool.on_canvas_button_press({.x = path[0].first, .y = path[0].second});
        for (size_t i = 1; i < path.size(); ++i) tool.on_canvas_motion({.x = path[i].first, .y = path[i].second});
        tool.on_canvas_button_release({.x = path.back().first, .y = path.back().second});
    }
    // The flags are checked one by one, so a failure names the one left set, and what tells after
    // which step.
    void expect_idle(const std::string& what) {
        EXPECT_TRUE(tool.fixation.fixation_debug_item_ids.empty()) << what;
        EXPECT_TRUE(tool.ui.meander_alignment_guide_ids.empty()) << what;
        EXPECT_FALSE(tool.ui.group_drag_active) << what;
        EXPECT_FALSE(tool.ui.dragging) << what;
        EXPECT_FALSE(tool.connector_ui.dot_drag_active || tool.connector_ui.mid_drag_active) << what;
        EXPECT_FALSE(tool.connector_ui.pending_dot_press || tool.connector_ui.pending_mid_press) << what;
        EXPECT_FALSE(tool.gesture_in_progress()) << what;
    }
};

}  // namespace quom::test
