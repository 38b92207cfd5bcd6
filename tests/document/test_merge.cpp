// The three-way merge by persistent id: what combines, what conflicts, ids
// both sides took, and a result whose links hold.
#include "document/Compare.h"
#include "document/Merge.h"
#include "document/SmallMap.h"
#include "persistence/DocumentJson.h"
#include "persistence/FileFormat.h"
#include "platform/ScriptedPlatform.h"
#include "support/MapGenerator.h"
#include "support/TestSupport.h"
#include "session/ValueStreamTool.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quom;
using quom::test::small_map;

namespace {

// Returns nullptr when no box has the id. The pointer goes into d.boxes, so it must not be kept
// across an insertion or removal there.
BoxData* box(Document& d, int id) {
    for (BoxData& b : d.boxes)
        if (b.id == id) return &b;
    return nullptr;
}
ConnectorData* flow(Document& d, int id) {
    for (ConnectorData& c : d.connectors)
        if (c.id == id) return &c;
    return nullptr;
}

// Moves an element as the editor does: the ends docked on it and the
// markers fixed to it go along, and the ends docked on a flow's ports follow
// its middle.
void move_ends_on(Document& d, ElementRef owner, double dx, double dy);
// Moving one end of a flow shifts its middle by half as much, and the ends docked on the flow
// follow that middle. Moving box 1 by +40 takes the start of connection 1 from 300 to 340, and the
// end of connection 2 docked on it from 380 to 400. If both ends sit on the moved element, this
// runs twice and the two halves add up to the full step.
void move_flow_end(Document& d, ConnectorEnd& e, int flow_id, double dx, double dy) {
    e.log_x += dx, e.log_y += dy;
    move_ends_on(d, {ElementKind::Connection, flow_id}, dx / 2, dy / 2);
}
// Calls itself through move_flow_end and through fixed markers, with no record of what it has
// already moved. The docking therefore has to be free of cycles: a flow docked on itself, directly
// or by way of others, would recurse without end.
void move_ends_on(Document& d, ElementRef owner, double dx, double dy) {
    for (ConnectorData& c : d.connectors)
        for (ConnectorEnd* e : {&c.start, &c.end})
            if (e->port && e->port->owner == owner) move_flow_end(d, *e, c.id, dx, dy);
    // A marker fixed to a flow names it in fixated_target_persistent_id, while one fixed to a box
    // or rhomb uses fixated_target_id. Comparing the wrong field would leave the marker behind.
    for (BoxData& m : d.boxes)
        if (m.is_marker_fixated && m.fixated_target_type == std::string(kind_name(owner.kind)) &&
            (owner.kind == ElementKind::Connection ? m.fixated_target_persistent_id == owner.id
                                                   : m.fixated_target_id == owner.id)) {
            m.log_x += dx, m.log_y += dy;
            // A marker is itself a box, so flows may be docked on it and have to follow as well.
            move_ends_on(d, {ElementKind::Box, m.id}, dx, dy);
        }
}
// The box must exist, as the lookup is dereferenced unchecked. Its own position changes first,
// then everything that hangs on it.
void move_box(Document& d, int id, double dx, double dy) {
    BoxData& b = *box(d, id);
    b.log_x += dx, b.log_y += dy;
    move_ends_on(d, {ElementKind::Box, id}, dx, dy);
}
// Works on the first rhomb of the document, which is rhomb 3 in the small map.
void move_rhomb(Document& d, double dx, double dy) {
    d.rhombs[0].dict_rhomb_log_x += dx, d.rhombs[0].dict_rhomb_log_y += dy;
    move_ends_on(d, {ElementKind::Rhomb, d.rhombs[0].dict_rhomb_id}, dx, dy);
}
// Deleting a box as the editor does: its fixed markers go with it, ends
// docked on it stay where they are, free.
void delete_box(Document& d, int id) {
    std::erase_if(d.boxes, [&](const BoxData& b) {
        return b.id == id || (b.is_marker_fixated && b.fixated_target_type == std::string("box") && b.fixated_target_id == id);
    });
    for (ConnectorData& c : d.connectors) {
        // A docked box end is recorded in three places: the port, the box id and the port index.
        // All three are cleared together so that none still names the deleted box, while the
        // coordinates stay untouched.
        if (c.start.port && c.start.port->owner == ElementRef{ElementKind::Box, id}) c.start.port.reset(), c.start_box_id.reset(), c.start_port_index.reset();
        if (c.end.port && c.end.port->owner == ElementRef{ElementKind::Box, id}) c.end.port.reset(), c.end_box_id.reset(), c.end_port_index.reset();
    }
}

// What the reader needs of links: every docked end names a port that
// exists, every fixed marker a target that exists, every sum box meanders
// that exist. Returns the first broken link.
std::string broken_link(const Document& d) {
    // Looks a target up by kind and id. Kinds other than box, rhomb and connection count as
    // missing, so a port or marker that names one is reported as broken.
    auto has = [&](ElementRef r) {
        switch (r.kind) {
        case ElementKind::Box: return std::any_of(d.boxes.begin(), d.boxes.end(), [&](const BoxData& b) { return b.id == r.id; });
        case ElementKind::Rhomb:
            return std::any_of(d.rhombs.begin(), d.rhombs.end(), [&](const RhombData& x) { return x.dict_rhomb_id == r.id; });
        case ElementKind::Connection:
            return std::any_of(d.connectors.begin(), d.connectors.end(), [&](const ConnectorData& c) { return c.id == r.id; });
        default: return false;
        }
    };
    for (const ConnectorData& c : d.connectors)
        for (const ConnectorEnd* e : {&c.start, &c.end})
            if (e->port && !has(e->port->owner)) return "connection " + std::to_string(c.id);
    for (const BoxData& m : d.boxes) {
        if (!m.is_marker_fixated) continue;
        const bool flow = m.fixated_target_type == std::string("connection");
        // A target type that is neither connection nor rhomb is looked up as a box, and an absent
        // id becomes 0. A marker flagged as fixed but without a target is thus reported, unless an
        // element with id 0 exists.
        const ElementRef target{flow ? ElementKind::Connection
                                     : m.fixated_target_type == std::string("rhomb") ? ElementKind::Rhomb : ElementKind::Box,
                                static_cast<int>(flow ? m.fixated_target_persistent_id.value_or(0) : m.fixated_target_id.value_or(0))};
        if (!has(target)) return "box " + std::to_string(m.id);
    }
    // Both id lists are checked, since deleting or renumbering a meander can leave a stale id in
    // either one.
    for (const MeanderSumData& s : d.meander_sums)
        for (const auto* ids : {&s.auto_top_meander_ids, &s.auto_bottom_meander_ids})
            for (int id : *ids)
                if (std::none_of(d.meanders.begin(), d.meanders.end(), [&](const MeanderData& m) { return m.dict_meander_id == id; }))
                    return "meander_sum " + std::to_string(s.id);
    // An empty string means every link holds, which is what the tests compare against.
    return {};
}

// Ends each difference with a newline, so a whole comparison can be matched against one literal
// and a failure prints it in full. No differences give an empty string.
std::string lines(const Comparison& c) {
    std::string s;
    for (const std::string& l : comparison_lines(c)) s += l + "\n";
    return s;
}
std::string conflicts(const MergeResult& r) {
    std::string s;
    for (const MergeConflict& c : r.conflicts) s += conflict_line(c) + "\n";
    return s;
}

}  // namespace

// Each case edits the small map on our side and on theirs, and names what
// the merge must give: the differences of the result from the base, and the
// conflicts.
TEST(Merge, CombinesWhatDiffersAndKeepsOursWhereBothChangedOnePart) {
    // The two functions each edit their own copy of the base. The result lines are measured from
    // the base and not from our side, so they show what came in from both.
    struct Case {
        const char* name;
        std::function<void(Document&)> ours, theirs;
        std::string result;     // comparison lines of the result against the base
        std::string conflicts;  // conflict lines
    };
    // Positions of docked ends are expected to follow their owners. When box 1 goes up 20 and
    // rhomb 3 down 20, connection 1 takes its start from us and its end from them; its middle
    // shifts by -10 and +10, so connection 2 has no line. The metrics basis counts as one part: 2
    // shifts against 3 puts the whole basis in conflict, not just that number.
    const Case cases[] = {
        {"disjoint changes",
         [](Document& d) { move_box(d, 1, 40, 0); },
         [](Document& d) {
             d.rhombs[0].dict_rhomb_label_text = "Supermarkt";
             d.meanders[0].dict_meander_text = "3 Tage";
         },
         "> box 1 moved (+40, 0)\n"
         "> box 2 moved (+40, 0)\n"
         "~ rhomb 3: text \"dict_rhomb_label_text\" \"Lager\" → \"Supermarkt\"\n"
         "~ connection 1: start (300, 180) → (340, 180)\n"
         "~ connection 2: end (380, 145) → (400, 145)\n"
         "~ meander 1: text \"dict_meander_text\" \"2 Tage\" → \"3 Tage\"\n",
         ""},
        {"one element, different parts",
         [](Document& d) {
             // The rhomb's move also changes the end of connection 1, from 460 to 480, while their
             // side changes that flow's text. Both have to appear on one connection line, and
             // connection 2 follows by half, from 380 to 390.
             move_rhomb(d, 20, 0);
             box(d, 1)->field_values.insert_or_assign("mittlere_zykluszeit", "45 s");
         },
         [](Document& d) {
             d.rhombs[0].dict_rhomb_symbol_key = "supermarkt";
             box(d, 1)->field_values.insert_or_assign("prozessname_produktion", "Endmontage");
             flow(d, 1)->top_text = "Kanban";
         },
         "~ box 1: field \"prozessname_produktion\" \"Montage\" → \"Endmontage\"; field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n"
         "~ rhomb 3: moved (+20, 0); symbol \"lager\" → \"supermarkt\"\n"
         "~ connection 1: end (460, 200) → (480, 200); text \"top_text\" \"Bedingung\" → \"Kanban\"\n"
         "~ connection 2: end (380, 145) → (390, 145)\n",
         ""},
        {"flows docked on both ends moved from either side",
         [](Document& d) { move_box(d, 1, 0, -20); },
         [](Document& d) { move_rhomb(d, 0, 20); },
         "> box 1 moved (0, -20)\n"
         "> box 2 moved (0, -20)\n"
         "> rhomb 3 moved (0, +20)\n"
         "~ connection 1: start (300, 180) → (300, 160); end (460, 200) → (460, 220)\n",
         ""},
        {"same part, same change",
         [](Document& d) { move_box(d, 1, 40, 0); },
         [](Document& d) { move_box(d, 1, 40, 0); },
         "> box 1 moved (+40, 0)\n"
         "> box 2 moved (+40, 0)\n"
         "~ connection 1: start (300, 180) → (340, 180)\n"
         "~ connection 2: end (380, 145) → (400, 145)\n",
         ""},
        {"same part, different change",
         [](Document& d) {
             d.frames[0].title = "Werk Nord";
             box(d, 1)->field_values.insert_or_assign("mittlere_zykluszeit", "45 s");
         },
         [](Document& d) {
             d.frames[0].title = "Werk Süd";
             box(d, 1)->field_values.insert_or_assign("mittlere_zykluszeit", "50 s");
             // Only their side touches meander 2, so this change must come in although other
             // elements of the same merge are in conflict.
             d.meanders[1].dict_meander_text = "70 s";
         },
         "~ box 1: field \"mittlere_zykluszeit\" \"62 s\" → \"45 s\"\n"
         "~ frame 1: text \"title\" \"Werk 1\" → \"Werk Nord\"\n"
         "~ meander 2: text \"dict_meander_text\" \"62 s\" → \"70 s\"\n",
         "Konflikt: box 1 field \"mittlere_zykluszeit\": unsere \"45 s\", ihre \"50 s\"; unsere Fassung bleibt\n"
         "Konflikt: frame 1 title: unsere \"Werk Nord\", ihre \"Werk Süd\"; unsere Fassung bleibt\n"},
        {"both moved one box differently: ours throughout",
         [](Document& d) { move_box(d, 1, 40, 0); },
         [](Document& d) { move_box(d, 1, 80, 0); },
         "> box 1 moved (+40, 0)\n"
         "> box 2 moved (+40, 0)\n"
         "~ connection 1: start (300, 180) → (340, 180)\n"
         "~ connection 2: end (380, 145) → (400, 145)\n",
         "Konflikt: box 1 position: unsere (140, 100), ihre (180, 100); unsere Fassung bleibt\n"},
        {"deleted by them, changed by us",
         [](Document& d) { d.swimlanes[0].dict_swimlane_text = "Montage"; },
         [](Document& d) { d.swimlanes.clear(); },
         "~ swimlane 1: text \"dict_swimlane_text\" \"Fertigung\" → \"Montage\"\n",
         "Konflikt: swimlane 1: bei uns geändert, bei ihnen gelöscht; unsere Fassung bleibt\n"},
        {"deleted by us, changed by them",
         [](Document& d) { d.swimlanes.clear(); },
         [](Document& d) { d.swimlanes[0].dict_swimlane_text = "Montage"; },
         "- swimlane 1 \"Fertigung\"\n",
         "Konflikt: swimlane 1: bei uns gelöscht, bei ihnen geändert; unsere Fassung bleibt\n"},
        {"deleted on one side, untouched on the other",
         [](Document& d) { d.meanders.pop_back(); d.meander_sums[0].auto_bottom_meander_ids.clear(); },
         [](Document& d) { d.frames[0].log_width = 800; },
         "- meander 2 \"62 s\"\n"
         "~ frame 1: resized 700 × 400 → 800 × 400\n"
         "~ meander_sum 1: auto_bottom_meander_ids [2] → []\n",
         ""},
        {"a box deleted while the other side docked a new flow on it and re-fixed its marker",
         [](Document& d) {
             // Our new flow relies on a box that their side deletes. The flow must survive, but
             // its end may not go on naming box 1; broken_link checks that.
             d.connectors.push_back({.id = 3, .type = "pullinfoconnector", .start = {200, 0, std::nullopt},
                                     .end = {200, 100, PortRef{{ElementKind::Box, 1}, 0}}});
             BoxData& m = *box(d, 2);
             // The marker keeps 14 outside the corner of box 1, whose lower right is (300, 200),
             // hence (314, 214). From (86, 86) that makes the (+228, +128) in the expected lines.
             // As box 1 is gone from the result, the marker stays at our position but becomes
             // free.
             m.fixpoint_key = "SE", m.log_x = 314, m.log_y = 214;
         },
         [](Document& d) { delete_box(d, 1); },
         "- box 1 \"Montage\"\n"
         "+ connection 3\n"
         "~ box 2: moved (+228, +128); fixed box 1 NW → free\n"
         "~ connection 1: dock start box 1 port 1 → free\n",
         "Konflikt: box 2: bei uns geändert, bei ihnen gelöscht; unsere Fassung bleibt\n"},
        {"a new flow docked on a box the other side moved follows it",
         [](Document& d) {
             // The end is placed on the upper edge of box 1 as our side sees it, at y 100, while
             // their side has that box at y 140. Neither input holds both the new flow and the
             // moved box.
             d.connectors.push_back({.id = 3, .type = "pullinfoconnector", .start = {200, 0, std::nullopt},
                                     .end = {200, 100, PortRef{{ElementKind::Box, 1}, 0}}});
             // A new marker on the upper right corner, (300, 100), again 14 outside it. It reaches
             // box 1 by fixation instead of by a port, the second kind of link that has to cope
             // with the move.
             d.boxes.push_back({.id = 3, .type = "wartezeit", .log_x = 314, .log_y = 86, .log_radius_circlebox = 20,
                                .is_marker_fixated = true, .fixated_target_type = "box", .fixated_target_id = 1,
                                .fixpoint_key = "NE"});
         },
         [](Document& d) { move_box(d, 1, 0, 40); },
         "+ box 3\n"
         "+ connection 3\n"
         "> box 1 moved (0, +40)\n"
         "> box 2 moved (0, +40)\n"
         "~ connection 1: start (300, 180) → (300, 220)\n"
         "~ connection 2: end (380, 145) → (380, 165)\n",
         ""},
        {"two markers fixed to one point: ours stays fixed",
         [](Document& d) {
             d.boxes.push_back({.id = 3, .type = "wartezeit", .log_x = 314, .log_y = 86, .log_radius_circlebox = 20,
                                .is_marker_fixated = true, .fixated_target_type = "box", .fixated_target_id = 1,
                                .fixpoint_key = "NE"});
         },
         [](Document& d) {
             // Id 4 instead of 3 keeps renumbering out of this case. The clash is about the point
             // NE alone: both markers stay in the result, and the conflict names box 3 as the one
             // holding the point.
             d.boxes.push_back({.id = 4, .type = "prioritaet", .log_x = 314, .log_y = 86, .log_radius_circlebox = 20,
                                .is_marker_fixated = true, .fixated_target_type = "box", .fixated_target_id = 1,
                                .fixpoint_key = "NE"});
         },
         "+ box 3\n+ box 4\n",
         "Konflikt: box 4 fixation: unsere box 1 NE (box 3), ihre box 1 NE; unsere Fassung bleibt\n"},
        {"own fields added to one type on both sides are both kept",
         [](Document& d) {
             // Both sides store a list under the same key, "produktion". Taking one list whole
             // would lose the other side's field, so the expected result needs a merge by field_id
             // within the type.
             d.state_box_field_definitions.insert_or_assign(
                 "produktion", FieldDefinitionList{{.field_id = "ruestzeit", .field_name = "Rüstzeit", .order_index = 18}});
         },
         [](Document& d) {
             d.state_box_field_definitions.insert_or_assign(
                 "produktion", FieldDefinitionList{{.field_id = "schichten", .field_name = "Schichten", .order_index = 19}});
         },
         "~ fields produktion \"ruestzeit\": definition none → \"Rüstzeit\" (18)\n"
         "~ fields produktion \"schichten\": definition none → \"Schichten\" (19)\n",
         ""},
        {"the basis set on one side",
         [](Document& d) { d.meanders[0].dict_meander_text = "4 Tage"; },
         [](Document& d) { d.metrics_basis = MetricsBasis{9600, 20, 2, 25200}; },
         "~ meander 1: text \"dict_meander_text\" \"2 Tage\" → \"4 Tage\"\n"
         "~ metrics_basis none → {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, "
         "available_seconds_per_shift 25200}\n",
         ""},
        {"the basis set differently on both sides",
         [](Document& d) { d.metrics_basis = MetricsBasis{9600, 20, 2, 25200}; },
         [](Document& d) { d.metrics_basis = MetricsBasis{9600, 20, 3, 25200}; },
         "~ metrics_basis none → {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, "
         "available_seconds_per_shift 25200}\n",
         "Konflikt: Kennzahlen-Grundlagen: unsere {demand_pieces 9600, demand_period_days 20, shifts_per_day 2, "
         "available_seconds_per_shift 25200}, ihre {demand_pieces 9600, demand_period_days 20, shifts_per_day 3, "
         "available_seconds_per_shift 25200}; unsere Fassung bleibt\n"},
        {"field setup: different rules combine, one rule changed twice conflicts",
         [](Document& d) {
             // at() throws if the type has no rules, so this relies on the small map bringing some
             // for "produktion". The rule for mittlere_zykluszeit is changed on both sides and
             // ends in conflict; the one for oee is ours alone and has to go through beside it.
             d.field_visibility_rules.at("produktion").insert_or_assign("mittlere_zykluszeit", "editieren");
             d.field_visibility_rules.at("produktion").insert_or_assign("oee", "immer");
         },
         [](Document& d) {
             d.field_visibility_rules.at("produktion").insert_or_assign("mittlere_zykluszeit", "wenn_gefüllt");
             // The type logistik gets its rule and its field order from their side only, so both
             // are taken over without a conflict.
             d.field_visibility_rules.insert_or_assign("logistik", FieldTextMap{{"transportmittel", "einrichten"}});
             d.box_field_order_by_type.insert_or_assign("logistik", std::vector<std::string>{"transportmittel"});
         },
         "~ fields logistik: order none → [transportmittel]\n"
         "~ fields produktion \"mittlere_zykluszeit\": visibility \"immer\" → \"editieren\"\n"
         "~ fields produktion \"oee\": visibility none → \"immer\"\n"
         "~ fields logistik \"transportmittel\": visibility none → \"einrichten\"\n",
         "Konflikt: Feldeinrichtung visibility produktion mittlere_zykluszeit: unsere \"editieren\", ihre \"wenn_gefüllt\"; "
         "unsere Fassung bleibt\n"},
    };
    // The base stays const and is copied for each case, so edits from one case cannot leak into
    // the next.
    const Document base = small_map();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document ours = base, theirs = base;
        c.ours(ours);
        c.theirs(theirs);
        const MergeResult r = merge(base, ours, theirs);
        // Comparing with the base also exposes changes that neither side made, which a check of
        // single values would miss.
        EXPECT_EQ(lines(compare(base, r.document)), c.result);
        EXPECT_EQ(conflicts(r), c.conflicts);
        // Checked for the cases with conflicts too, where keeping one side's element and the other
        // side's deletion could leave a link without its target.
        EXPECT_EQ(broken_link(r.document), "");
        // Merging is symmetric where nothing conflicts.
        if (c.conflicts.empty()) {
            const MergeResult swapped = merge(base, theirs, ours);
            EXPECT_EQ(lines(compare(r.document, swapped.document)), "");
        }
        // Our side merged with an unchanged other side is ours.
        EXPECT_EQ(lines(compare(ours, merge(base, ours, base).document)), "");
    }
}

// Both sides added a box under id 12, with flows docked on it and, on their
// side, a marker fixed to it and a meander that their sum box adds up: their
// box, flow and meander take new ids, and every link goes with them.
TEST(Merge, ElementsBothSidesAddedUnderOneIdAreBothKeptTheirsRenumberedWithTheirLinks) {
    const Document base = small_map();
    Document ours = base, theirs = base;
    BoxData ours_box{.id = 12, .type = "produktion", .log_x = 400, .log_y = 400, .log_width = 200, .log_height = 100};
    ours_box.field_values.insert_or_assign("prozessname_produktion", "Prüfen");
    ours.boxes.push_back(ours_box);
    // The coordinates fit the docks: (600, 480) is on the right edge of the new box, 80 below its
    // top, just as connection 1 leaves box 1 at (300, 180). The box id and port index repeat what
    // the port says.
    ours.connectors.push_back({.id = 5, .type = "pullmaterialconnector", .start = {600, 480, PortRef{{ElementKind::Box, 12}, 1}},
                               .end = {500, 240, PortRef{{ElementKind::Rhomb, 3}, 3}}, .start_box_id = 12, .start_port_index = 1});
    ours.meanders.push_back({3, "meander_up", 500, 600, 700, 600, "1 Tag"});

    // Same id as our box but another name and place, so the two cannot be taken for one addition.
    BoxData their_box{.id = 12, .type = "produktion", .log_x = 800, .log_y = 100, .log_width = 200, .log_height = 100};
    their_box.field_values.insert_or_assign("prozessname_produktion", "Lackieren");
    theirs.boxes.push_back(their_box);
    // Clashes with our flow 5 and is docked on two kinds of owner: box 1 from the base, whose id
    // must stay, and their box 12, whose id must change. Its middle is (500, 190), and flow 6
    // docks 45 above it at (500, 145), as connection 2 does on connection 1 in the base.
    theirs.connectors.push_back({.id = 5, .type = "pushmaterialconnector", .start = {200, 200, PortRef{{ElementKind::Box, 1}, 2}},
                                 .end = {800, 180, PortRef{{ElementKind::Box, 12}, 3}}, .start_box_id = 1,
                                 .start_port_index = 2, .end_box_id = 12, .end_port_index = 3});
    // A flow docked on their new flow's port, and a marker on their new box.
    theirs.connectors.push_back({.id = 6, .type = "pushinfoconnector", .start = {500, 0, std::nullopt},
                                 .end = {500, 145, PortRef{{ElementKind::Connection, 5}, 0}}});
    // Id 14 is taken on their side only, so the marker keeps it while its target is renumbered. It
    // also raises the highest box id in use, so the next free one is 15 and not 13.
    theirs.boxes.push_back({.id = 14, .type = "engpass", .log_x = 1014, .log_y = 86, .log_radius_circlebox = 20,
                            .is_marker_fixated = true, .fixated_target_type = "box", .fixated_target_id = 12,
                            .fixpoint_key = "NE"});
    theirs.meanders.push_back({3, "meander_down", 700, 600, 900, 600, "40 s"});
    // The 3 here means their meander, although our side has another one under the same id.
    theirs.meander_sums[0].auto_bottom_meander_ids = {2, 3};

    const MergeResult r = merge(base, ours, theirs);
    EXPECT_EQ(conflicts(r), "");
    // One entry each for the box, the flow and the meander. Flow 6 and marker 14 have no
    // counterpart on our side and are not listed.
    ASSERT_EQ(r.renumbered.size(), 3u);
    EXPECT_EQ(r.renumbered[0].kind, ElementKind::Box);
    EXPECT_EQ(r.renumbered[0].from, 12);
    EXPECT_EQ(r.renumbered[0].to, 15);  // past every box id of the three
    // Each kind is counted by itself: flow ids reach 6 on their side, so their flow 5 becomes 7,
    // and meander ids reach 3 on both sides, so their meander becomes 4.
    EXPECT_EQ(r.renumbered[1].to, 7);
    EXPECT_EQ(r.renumbered[2].to, 4);

    // A copy that is not const, because box() and flow() take a mutable document.
    Document d = r.document;
    ASSERT_NE(box(d, 12), nullptr);
    EXPECT_EQ(box(d, 12)->field_values.at("prozessname_produktion"), "Prüfen");
    ASSERT_NE(box(d, 15), nullptr);
    EXPECT_EQ(box(d, 15)->field_values.at("prozessname_produktion"), "Lackieren");
    EXPECT_EQ(box(d, 14)->fixated_target_id, 15);
    // Our flow must go on naming our box 12; renumbering may touch only links that came from their
    // side.
    EXPECT_EQ(flow(d, 5)->start.port, (PortRef{{ElementKind::Box, 12}, 1}));
    const ConnectorData& theirs_flow = *flow(d, 7);
    EXPECT_EQ(theirs_flow.type, "pushmaterialconnector");
    // Box 1 comes from the base, so this end keeps its id although the other end of the same flow
    // gets a new one.
    EXPECT_EQ(theirs_flow.start.port, (PortRef{{ElementKind::Box, 1}, 2}));
    EXPECT_EQ(theirs_flow.end.port, (PortRef{{ElementKind::Box, 15}, 3}));
    EXPECT_EQ(theirs_flow.end_box_id, 15);
    // Their flow 6 pointed at flow 5, which now also exists as our flow. The owner becomes 7, and
    // the port index stays as it was.
    EXPECT_EQ(flow(d, 6)->end.port, (PortRef{{ElementKind::Connection, 7}, 0}));
    EXPECT_EQ(d.meanders.size(), 4u);
    // Index 3 follows the base's meanders 1 and 2 and our new 3, so their addition comes last.
    EXPECT_EQ(d.meanders[3].dict_meander_id, 4);
    EXPECT_EQ(d.meanders[3].dict_meander_text, "40 s");
    // {2, 3} turns into {2, 4}. An unchanged 3 would still pass broken_link, but it would add up
    // our "1 Tag" instead of their "40 s".
    EXPECT_EQ(d.meander_sums[0].auto_bottom_meander_ids, (std::vector<int>{2, 4}));
    // Ours first, in our order; their additions after.
    std::vector<int> ids;
    for (const BoxData& b : d.boxes) ids.push_back(b.id);
    // Additions keep the order of their own file and are not sorted by id: their box, now 15, was
    // added before marker 14.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 12, 15, 14}));
    EXPECT_EQ(broken_link(d), "");

    // The same addition on both sides is one element.
    Document same = ours;
    // Id 12 is again present on both sides, but with equal content. Renumbering therefore has to
    // depend on a difference in content and not on the shared id alone.
    const MergeResult alike = merge(base, ours, same);
    EXPECT_TRUE(alike.renumbered.empty());
    EXPECT_EQ(lines(compare(ours, alike.document)), "");
}

namespace {

struct MergeFiles : ::testing::Test {
    test::TempAppData appdata;
    ScriptedPlatform platform;
    QTemporaryDir dir;

    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    // Gives an empty string if the file cannot be opened. In the test below, without_time then
    // throws, since it finds no time entry, so a missing file cannot pass as two equal texts.
    static std::string read(const std::string& p) {
        QFile f(QString::fromStdString(p));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
};

}  // namespace

// A generated map edited on two sides, merged and written: the program opens
// the file and writes it again to the same text, with every docked end and
// fixed marker as the merge left them.
TEST_F(MergeFiles, TheMergedFileReopensAndResavesToTheSameText) {
    Document base;
    {
        // The tool ends with this block; base is a value and keeps the map afterwards.
        ValueStreamTool tool(platform);
        bench::generate_map(tool, 300, 11);
        base = tool.document();
    }
    std::vector<int> rectangles;  // markers are moved by what they are fixed to
    // A width above 0 leaves out circleboxes, which have a radius instead. Boxes without field
    // values are left out because the test writes to the first entry of one of them.
    for (const BoxData& b : base.boxes)
        if (b.log_width > 0 && !b.field_values.empty()) rectangles.push_back(b.id);
    // Entries 1 to 3 are used below, one for each edit, so the two sides change different boxes
    // and no conflict is expected.
    ASSERT_GT(rectangles.size(), 3u);
    Document ours = base, theirs = base;
    move_box(ours, rectangles[1], 40, 20);
    // A field by id and by name, as the box dialog sets it.
    box(ours, rectangles[2])->field_values.begin()->second = "unsere";
    box(ours, rectangles[2])->data.begin()->second = "unsere";
    move_box(theirs, rectangles[3], -20, 0);
    theirs.rhombs[0].dict_rhomb_label_text = "ihre";
    // One past the highest box id of the base is free on both sides, and giving it to both new
    // boxes forces the clash.
    int next = 0;
    for (const BoxData& b : base.boxes) next = std::max(next, b.id);
    ++next;
    for (Document* side : {&ours, &theirs}) {
        // A copy of the first box, so its height fits its texts.
        BoxData b = base.boxes[0];
        b.id = next;
        b.log_x = 20000;
        // The different heights make the two additions differ. At the same place they would be
        // equal copies under one id, and nothing would be renumbered.
        b.log_y = side == &ours ? 200 : 600;
        side->boxes.push_back(b);
    }
    const MergeResult r = merge(base, ours, theirs);
    EXPECT_EQ(conflicts(r), "");
    EXPECT_EQ(r.renumbered.size(), 1u);

    ValueStreamTool tool(platform);
    const std::string merged_path = path("merged.quom");
    // The metadata comes from the tool that writes the file again later, with the path as file
    // name, so that apart from the creation time the two saves have no reason to differ.
    DocumentMeta meta = tool.document_meta();
    meta.file_name = merged_path;
    // save_document returns a value on failure, so an empty result means the file was written.
    ASSERT_FALSE(save_document(r.document, meta, merged_path).has_value());
    // Read now, because the tool writes to the same path further down and replaces this text.
    const std::string written = read(merged_path);
    ASSERT_TRUE(tool.open_path(merged_path));
    // Compares the content before the text: a difference here arose in writing or opening the
    // file, while one found only below comes from the second write.
    const Comparison reopened = compare(r.document, tool.document());
    EXPECT_TRUE(reopened.empty()) << lines(reopened);
    ASSERT_TRUE(tool.write_diagram_file(merged_path));
    // Cuts from the key up to the line end and leaves the newline. The key has to be in the text,
    // since erase throws when given a position past the end.
    auto without_time = [](std::string text) {
        const auto at = text.find("\"meta_created_at\"");
        return text.erase(at, text.find('\n', at) - at);
    };
    const std::string again = without_time(read(merged_path));
    const std::string first = without_time(written);
    EXPECT_EQ(again.size(), first.size());
    // Walks to the first differing character. Together with equal sizes, reaching the end of the
    // first text means both are identical; otherwise the message shows 400 characters of each,
    // starting up to 200 before the difference, instead of two whole files.
    std::size_t at = 0;
    while (at < again.size() && at < first.size() && again[at] == first[at]) ++at;
    EXPECT_EQ(at, first.size()) << first.substr(at > 200 ? at - 200 : 0, 400) << "\n----\n" << again.substr(at > 200 ? at - 200 : 0, 400);
}
