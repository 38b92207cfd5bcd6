#pragma once

#include "document/Document.h"

// A small diagram of every element kind, for tests of what reads documents.
namespace quom::test {

// One element of every kind: a production box with a marker fixed to it, a
// rhomb, a material flow from the box to the rhomb with an information flow
// docked on its upper port, a frame, a swimlane, two meanders and their sum.
inline Document small_map() {
    Document d;
    BoxData box{.id = 1, .type = "produktion", .log_x = 100, .log_y = 100, .log_width = 200, .log_height = 100};
    box.field_values.insert_or_assign("prozessname_produktion", "Montage");
    box.field_values.insert_or_assign("mittlere_zykluszeit", "62 s");
    box.data.insert_or_assign("Prozessname Produktion", "Montage");
    box.data.insert_or_assign("mittlere Zykluszeit", "62 s");
    d.boxes.push_back(box);
    d.boxes.push_back({.id = 2, .type = "engpass", .log_x = 86, .log_y = 86, .log_radius_circlebox = 20,
                       .is_marker_fixated = true, .fixated_target_type = "box", .fixated_target_id = 1,
                       .fixpoint_key = "NW"});
    d.rhombs.push_back({3, "raute_material", 500, 200, 40, "lager", "Lager"});
    ConnectorData flow{.id = 1, .type = "pushmaterialconnector", .symbol_key = "lkw",
                       .start = {300, 180, PortRef{{ElementKind::Box, 1}, 1}},
                       .end = {460, 200, PortRef{{ElementKind::Rhomb, 3}, 0}},
                       .top_text = "Bedingung", .fifo_text = "mit/ohne FIFO", .menge_text = "T&B-Mengen",
                       .haeufigkeit_text = "Häufigkeit", .start_box_id = 1, .start_port_index = 1};
    d.connectors.push_back(flow);
    d.connectors.push_back({.id = 2, .type = "pushinfoconnector", .symbol_key = "unklar_gelb",
                            .start = {380, 100, std::nullopt},
                            .end = {380, 145, PortRef{{ElementKind::Connection, 1}, 0}}});
    d.frames.push_back({1, 40, 40, 700, 400, "Werk 1"});
    d.swimlanes.push_back({1, 0, 0, 60, 480, "Fertigung"});
    d.meanders.push_back({1, "meander_up", 100, 600, 300, 600, "2 Tage"});
    d.meanders.push_back({2, "meander_down", 300, 600, 500, 600, "62 s"});
    MeanderSumData sum{.id = 1, .log_x = 600, .log_y = 560, .log_width = 200, .log_height = 80,
                       .title = "DLZ-Meander Summen"};
    sum.fields = {{"left_top", "2"}, {"left_bottom", "62"}, {"mid", ""}, {"right_top", ""}, {"right_bottom", ""}};
    sum.auto_top_meander_ids = {1};
    sum.auto_bottom_meander_ids = {2};
    sum.display_top_mode = sum.display_bottom_mode = "auto";
    d.meander_sums.push_back(sum);
    d.box_field_order_by_type.insert_or_assign("produktion",
                                               std::vector<std::string>{"prozessname_produktion", "mittlere_zykluszeit"});
    d.field_visibility_rules.insert_or_assign("produktion", FieldTextMap{{"mittlere_zykluszeit", "immer"}});
    return d;
}

}  // namespace quom::test
