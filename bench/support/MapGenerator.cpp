/*
 * Fills a value stream diagram by calling the tool's create operations and then writing texts,
 * sizes and links into the model records, followed by a redraw. The helpers take positions in
 * logical units and multiply them by the zoom for the create calls, while sizes go into the model
 * unscaled. generate_map runs a Generator, which lays out one segment, measures it to plan a grid,
 * and repeats segments until the element budget is used up. Its random choices come from one
 * seeded engine, so the order of the draws is part of what decides the map.
 */
#include "support/MapGenerator.h"

#include "view/BoxTypes.h"
#include "fields/FieldValues.h"
#include "view/Constants.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace quom::bench {

// The new box is taken to be the last entry of the model's box list, so nothing may be appended
// between the create call and that read. At zoom 0.5 a logical x of 300 is passed on as canvas x
// 150.
BoxId add_box(ValueStreamTool& tool, const std::string& type, double x, double y,
               std::initializer_list<std::pair<const char*, std::string>> values) {
    tool.create_box(type, x * tool.world.zoom_level, y * tool.world.zoom_level);
    const BoxId rect = BoxId{tool.model.boxes.back().id};
    if (values.size() > 0) {
        BoxData& box = *tool.editor.box(rect);
        for (const auto& [id, text] : values) box.field_values[id] = text;
        // The legacy data is derived from the complete field_values, not just from the given ones,
        // so it is rebuilt after the loop and before the geometry update. Without values the whole
        // step is skipped and the box stays as create_box left it.
        box.data = build_legacy_data_from_field_values(tool.fields, type, box.field_values);
        tool.update_box_canvas_geometry(rect);
    }
    return rect;
}

// The snap acts on whichever end is selected at that moment, so the selection has to come first.
// The reset then closes the gesture, which lets callers dock the two ends of one flow with two
// independent calls.
void dock_end(ValueStreamTool& tool, ConnectorId line, const char* end, ItemId port) {
    tool.connector_select_end(line, side_named(end), ConnectorActivation::Dot);
    tool.connector_snap_selected_end_to_port(port);
    tool.connector_reset_state();
}

ConnectorId add_flow(ValueStreamTool& tool, const std::string& type, ItemId from_port, ItemId to_port,
                const std::string& symbol_key) {
    // These coordinates are placeholders and need no zoom factor, because both ends are moved onto
    // their ports right below.
    const ConnectorId line = tool.create_connector(type, 0, 0, 100, 100);
    tool.connector_reset_state();
    dock_end(tool, line, "start", from_port);
    dock_end(tool, line, "end", to_port);
    if (!symbol_key.empty()) {
        tool.editor.connector(line)->symbol_key = symbol_key;
        tool.update_connector_canvas_geometry(line);
    }
    return line;
}

ConnectorId add_flow_from_point(ValueStreamTool& tool, const std::string& type, double x, double y, ItemId to_port) {
    const double z = tool.world.zoom_level;
    // The end 40 logical units right of and below the start is only provisional and goes to the
    // port with dock_end. The start is never docked and stays at the given point, so it must be
    // scaled by the zoom here.
    const ConnectorId line = tool.create_connector(type, x * z, y * z, (x + 40) * z, (y + 40) * z);
    tool.connector_reset_state();
    dock_end(tool, line, "end", to_port);
    return line;
}

void set_flow_labels(ValueStreamTool& tool, ConnectorId line, const std::string& top, const std::string& fifo,
                     const std::string& menge, const std::string& haeufigkeit) {
    ConnectorData& c = *tool.editor.connector(line);
    // Each text is written only if the connector's view has that label; a text for a label it
    // lacks is dropped. An empty string is not skipped but set like any other text. The geometry
    // is updated once, after all four.
    if (tool.views.connector(ConnectorId{c.id})->top_label) tool.set_shown_text(c.top_text, tool.views.connector(ConnectorId{c.id})->top_label, top);
    if (tool.views.connector(ConnectorId{c.id})->fifo_label) tool.set_shown_text(c.fifo_text, tool.views.connector(ConnectorId{c.id})->fifo_label, fifo);
    if (tool.views.connector(ConnectorId{c.id})->menge_label) tool.set_shown_text(c.menge_text, tool.views.connector(ConnectorId{c.id})->menge_label, menge);
    if (tool.views.connector(ConnectorId{c.id})->haeufigkeit_label) tool.set_shown_text(c.haeufigkeit_text, tool.views.connector(ConnectorId{c.id})->haeufigkeit_label, haeufigkeit);
    tool.update_connector_canvas_geometry(line);
}

int add_rhomb(ValueStreamTool& tool, const std::string& type, double cx, double cy, const std::string& symbol_key,
              const std::string& label) {
    const double z = tool.world.zoom_level;
    const int id = tool.create_rhomb(type, cx * z, cy * z);
    RhombData& r = *tool.editor.rhomb(id);
    // An empty key keeps the symbol the rhomb was created with. segment() makes use of this and
    // sets the symbol afterwards, once it can read the rhomb's type back.
    if (!symbol_key.empty()) r.dict_rhomb_symbol_key = symbol_key;
    tool.set_shown_text(r.dict_rhomb_label_text, tool.views.rhomb(r.dict_rhomb_id)->label, label);
    tool.update_rhomb_canvas_geometry(id);
    return id;
}

BoxId fix_marker(ValueStreamTool& tool, const std::string& marker_type, const std::string& target_type,
                  long long target_id, const std::string& key) {
    // The target must already have a fixation point under this key, since its position is read
    // straight away. A point without marker coordinates yields 0, which is only a starting place:
    // follow() below moves the marker to its point.
    FixationPoint* p = tool.fixation.find(FixationKey{target_type, target_id, key});
    const double z = tool.world.zoom_level;
    const BoxId m = *tool.create_circlebox(marker_type, p->marker_log_x.value_or(0) * z, p->marker_log_y.value_or(0) * z);
    BoxData& r = *tool.editor.box(m);
    r.is_marker_fixated = true;
    r.fixated_target_type = target_type;
    r.fixated_target_id = target_id;
    // For a connection the same number goes into both id fields, narrowed to int for the
    // persistent one. Boxes and rhombs are found again by fixated_target_id alone.
    if (target_type == "connection") r.fixated_target_persistent_id = static_cast<int>(target_id);
    r.fixpoint_key = key;
    // The point is looked up again rather than reusing the pointer from before the marker was
    // created, so nothing here depends on the point's storage staying in place. Marker and point
    // must refer to each other before the marker is told to follow.
    p = tool.fixation.find(FixationKey{target_type, target_id, key});
    tool.fixation.occupy(*p, m);
    tool.editor.follow(element_ref(m));  // onto its point
    tool.redraw_moved();
    if (tool.views.box(BoxId{r.id})->circle_ring) tool.canvas.set_outline(*tool.views.box(BoxId{r.id})->circle_ring, COLOR_CIRCLEBOX_RING_FIX);
    return m;
}

int add_meander(ValueStreamTool& tool, bool up, double x1, double x2, double y, const std::string& text) {
    const double z = tool.world.zoom_level;
    const int id = tool.create_meander(up ? "meander_up" : "meander_down", x1 * z, y * z);
    MeanderData& m = *tool.editor.meander(id);
    // Creation takes only the left end, so the right end is written afterwards, in logical units
    // and without the zoom. The geometry update then stretches the drawn meander to it.
    m.dict_meander_log_x2 = x2;
    tool.set_shown_text(m.dict_meander_text, tool.views.meander(m.dict_meander_id)->text, text);
    tool.update_meander_canvas_geometry(id);
    return id;
}

int add_meander_sum(ValueStreamTool& tool, double x, double y, const std::vector<int>& top_ids,
                    const std::vector<int>& bottom_ids) {
    const double z = tool.world.zoom_level;
    const int id = tool.create_meander_sum(x * z, y * z);
    MeanderSumData& s = *tool.editor.meander_sum(id);
    s.auto_top_meander_ids = top_ids;
    s.auto_bottom_meander_ids = bottom_ids;
    s.display_top_mode = "auto";
    s.display_bottom_mode = "auto";
    // The order matters: the id lists and the auto modes are in place before the two sums are
    // calculated, and the display fields are refreshed from those sums before they are drawn.
    tool.recalculate_meander_sum_auto_value(id, "auto_top");
    tool.recalculate_meander_sum_auto_value(id, "auto_bottom");
    tool.refresh_meander_sum_display_fields(id);
    tool.update_meander_sum_fields(id);
    return id;
}

FrameId add_frame(ValueStreamTool& tool, double x, double y, double w, double h, const std::string& title) {
    const double z = tool.world.zoom_level;
    tool.create_frame(x * z, y * z);
    // The frame is picked up as the last one in the model, so this has to follow the create call
    // directly. Width and height replace those from creation and show only after the geometry
    // update.
    const FrameId rect = typed_ids(tool.model.frames).back();
    FrameData& f = *tool.editor.frame(rect);
    f.log_width = w;
    f.log_height = h;
    tool.set_shown_text(f.title, tool.views.frame(rect)->text, title);
    tool.update_frame_canvas_geometry(rect);
    return rect;
}

SwimlaneId add_swimlane(ValueStreamTool& tool, double x, double y, double w, double h, const std::string& text) {
    const double z = tool.world.zoom_level;
    const SwimlaneId id = tool.create_swimlane(x * z, y * z);
    SwimlaneData& s = *tool.editor.swimlane(id);
    // The left edge is written again in logical units, so it is exactly the x asked for, whatever
    // creation made of the scaled value. The y position is left as creation set it.
    s.dict_swimlane_log_x = x;
    s.dict_swimlane_log_width = w;
    s.dict_swimlane_log_height = h;
    s.dict_swimlane_text = text;
    tool.update_swimlane_canvas_geometry(id);
    return id;
}

MapCounts count_elements(const ValueStreamTool& tool) {
    MapCounts c;
    // Markers and ordinary boxes share one list in the model and are told apart by type alone. The
    // total is added up from the separate counts, so an element kind new to the model needs a line
    // here and a place in the sum.
    for (const auto& b : tool.model.boxes) {
        if (is_marker_type(b.type)) ++c.markers;
        else ++c.boxes;
    }
    c.rhombs = static_cast<int>(tool.model.rhombs.size());
    c.connectors = static_cast<int>(tool.model.connectors.size());
    c.frames = static_cast<int>(tool.model.frames.size());
    c.swimlanes = static_cast<int>(tool.model.swimlanes.size());
    c.meanders = static_cast<int>(tool.model.meanders.size());
    c.sums = static_cast<int>(tool.model.meander_sums.size());
    c.elements = c.boxes + c.markers + c.rhombs + c.connectors + c.frames + c.swimlanes + c.meanders + c.sums;
    return c;
}

BoxId add_hub(ValueStreamTool& tool, double x, double y) {
    const BoxId hub = add_box(tool, "produktion", x, y, {{"prozessname_produktion", "Montage"}});
    const BoxData& box = *tool.model.find_box(hub);
    const double cx = box.log_x + box.log_width / 2, cy = box.log_y + box.log_height / 2;
    for (int i = 0; i < 20; ++i) {
        const int side = i % 4;  // top, right, bottom, left
        const double dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};
        // i / 4 runs from 0 to 4, so the five flows of a side are spread at -120, -60, 0, 60 and
        // 120 along it. For i = 5 the side is 1 (right) and the spread -60: the free start lies at
        // cx + 500, cy - 60. The port index follows the same order of sides, so each flow docks on
        // the side it comes from.
        const double spread = (i / 4 - 2) * 60.0;
        const double fx = cx + dx[side] * 500 + (dy[side] != 0 ? spread : 0);
        const double fy = cy + dy[side] * (box.log_height / 2 + 300) + (dx[side] != 0 ? spread : 0);
        add_flow_from_point(tool, i % 2 ? "pushmaterialconnector" : "pushinfoconnector", fx, fy, tool.views.box(BoxId{box.id})->ports[side]);
    }
    for (const char* key : {"NW", "NE", "SW"}) fix_marker(tool, "engpass", "box", box.id, key);
    return hub;
}

std::vector<BoxId> add_box_block(ValueStreamTool& tool, double x, double y, int rows, int columns) {
    std::vector<BoxId> boxes;
    double step_x = 0, step_y = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // Partner boxes: with their three fields among the smallest the map has.
            const BoxId b = add_box(tool, "kundelieferant", x + c * step_x, y + r * step_y,
                                     {{"unternehmensname", "Partner " + std::to_string(r * columns + c + 1)},
                                      {"land_ort", "Deutschland, Kassel"}});
            // Both steps are still 0 for the first box, so it lands exactly on x, y. They are set
            // once from its measured size and hold for all later boxes.
            if (step_x == 0) {
                // Spaced by the first box's size: the boxes of a type are of one size.
                const BoxData& first = *tool.model.find_box(b);
                step_x = first.log_width + 100;
                step_y = first.log_height + 80;
            }
            // The last box in the list is the left neighbour, because the new one is appended only
            // after this. The flow runs from that box's right port to the new one's left port; c >
            // 0 keeps the end of one row from being joined to the start of the next.
            if (c > 0) add_flow(tool, "pushmaterialconnector", tool.box_view(boxes.back())->ports[1],
                                tool.box_view(b)->ports[3]);
            boxes.push_back(b);
        }
    return boxes;
}

std::optional<std::pair<double, double>> grab_point(const ValueStreamTool& tool, BoxId id) {
    const BoxData& box = *tool.model.find_box(id);
    const double z = tool.world.zoom_level;
    // Tries points row by row from 10 units inside the top left corner, in steps of 5 logical
    // units. The area tested around each point is 12 canvas units wide at every zoom, and the
    // point returned is in canvas coordinates too.
    for (double y = box.log_y + 10; y < box.log_y + box.log_height; y += 5)
        for (double x = box.log_x + 10; x < box.log_x + box.log_width; x += 5) {
            const double cx = x * z, cy = y * z;
            const auto hit = tool.canvas.find_overlapping(cx - 6, cy - 6, cx + 6, cy + 6);
            // Only the last item of the hit list decides. This flag hides the outer box inside the
            // loop body, while the loop conditions still read the record.
            const bool box = !hit.empty() && tool.canvas.has_tag(hit.back(), "box");
            if (box && !tool.canvas.has_tag(hit.back(), "connection")) return std::make_pair(cx, cy);
        }
    return std::nullopt;
}

namespace {

// One value stream segment after another; every element creation first asks
// for room in the element budget, so the map has exactly the requested size.
class Generator {
public:
    Generator(ValueStreamTool& tool, int elements, unsigned seed) : t_(tool), budget_(elements), rng_(seed) {}

    void run() {
        // The first segment tells how tall a segment is; the world then grows
        // once to hold them all instead of once per row.
        segment(ORIGIN_X, ORIGIN_Y);
        const double seg_h = segment_height_ + SEGMENT_GAP;
        // Division rounded up: if the first segment used 25 elements, a budget of 1000 gives (1000
        // + 24) / 25 = 40 segments. The inner max guards against dividing by 0 when the budget
        // allowed nothing.
        const int segments = std::max(1, (budget_ + used_ - 1) / std::max(1, used_));
        // Aims at a roughly square map: 40 segments 750 high and 1500 wide give sqrt(20) = 4.47,
        // so 5 columns. The row count has one spare row, 9 instead of 8, because later segments
        // can use fewer elements than the first.
        columns_ = std::max(1, static_cast<int>(std::ceil(std::sqrt(segments * seg_h / SEGMENT_W))));
        const int rows = (segments + columns_ - 1) / columns_ + 1;
        const double need_w = ORIGIN_X + columns_ * SEGMENT_W + 400, need_h = ORIGIN_Y + rows * seg_h + 400;
        // The world only grows, and by whole multiples of 400: 3040 units short becomes 3200.
        if (need_w > t_.world.canvas_width_log) t_.expand_world_right(std::ceil((need_w - t_.world.canvas_width_log) / 400) * 400);
        if (need_h > t_.world.canvas_height_log) t_.expand_world_bottom(std::ceil((need_h - t_.world.canvas_height_log) / 400) * 400);
        // Starts at 1 because segment 0 already stands at the origin. With 5 columns, i = 7 goes
        // to column 2 of row 1. The loop ends because a segment's first take() succeeds while any
        // budget is left, so every pass uses at least one element.
        for (int i = 1; used_ < budget_; ++i)
            segment(ORIGIN_X + (i % columns_) * SEGMENT_W, ORIGIN_Y + (i / columns_) * seg_h);
    }

private:
    static constexpr double ORIGIN_X = 140, ORIGIN_Y = 60, SEGMENT_W = 1500, SEGMENT_GAP = 120;

    bool take(int n = 1) {
        // All or nothing: a refused request for 2 leaves the counter alone, so a later request for
        // 1 can still fill the last place.
        if (used_ + n > budget_) return false;
        used_ += n;
        return true;
    }
    // Gives 0 to n - 1, so n must be at least 1. Every draw advances the shared engine; adding,
    // removing or moving one changes everything drawn after it for the same seed.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    std::string number(int lo, int hi) { return std::to_string(lo + pick(hi - lo + 1)); }
    std::string decimal(int lo, int hi) {
        // Counts in tenths to avoid floating point, with both bounds included. decimal(0, 2) draws
        // 0 to 20, and 17 becomes "1,7", with a decimal comma.
        const int tenths = lo * 10 + pick((hi - lo) * 10 + 1);
        return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
    }
    std::string flow_symbol(const std::string& type) {
        const char* prefix = type == "pushmaterialconnector"   ? "push_material_"
                             : type == "pullmaterialconnector" ? "pull_material_"
                             : type == "pushinfoconnector"     ? "push_info_"
                                                               : "pull_info_";
        const int count = (type.find("material") != std::string::npos) ? 18 : 17;
        // Runs from 1 to count - 1, that is to 17 for material and 16 for info flows, padded to
        // two digits: 7 gives "push_info_07".
        const int n = 1 + pick(count - 1);
        return prefix + std::string(n < 10 ? "0" : "") + std::to_string(n);
    }
    double bottom_of(BoxId rect) const {
        const BoxData& b = *t_.model.find_box(rect);
        return b.log_y + b.log_height;
    }
    const std::vector<ItemId>& ports(BoxId rect) const { return t_.box_view(rect)->ports; }

    // Every element is optional, since the budget can run out anywhere. Once a take() for a single
    // element fails, the budget is full and all later ones fail too, so a map is cut off only in
    // its last segment.
    void segment(double ox, double oy) {
        ++segment_no_;
        const int n = segment_no_;
        // Top row: supplier, two process steps around a store, customer.
        static const char* partners[] = {"Stahlwerk Nord GmbH", "Kunststoffe Weber KG", "Elektro Braun AG",
                                         "Gießerei Hahn", "Logistikpark Süd"};
        static const char* places[] = {"Linie 1", "Halle 2", "Zelle 4", "Montageinsel", "Prüfplatz"};
        static const char* steps[] = {"Zuschnitt", "Schweißen", "Lackieren", "Montage", "Prüfen", "Verpacken"};
        const double row1 = oy + 40;
        std::optional<BoxId> supplier, step1, step2, customer;
        std::optional<int> store;
        if (take()) supplier = add_box(t_, "kundelieferant", ox, row1,
                                       {{"unternehmensname", partners[pick(5)]},
                                        {"rolle_kunde_lieferant", "Lieferant"},
                                        {"land_ort", "Deutschland, Kassel"}});
        auto production = [&](double x) {
            return add_box(t_, "produktion", x, row1,
                           {{"prozessname_produktion", std::string(steps[pick(6)]) + " " + std::to_string(n)},
                            {"ort_position_station_anlage", places[pick(5)]},
                            {"mitarbeiteranzahl", number(1, 6)},
                            {"mittlere_zykluszeit", number(30, 120) + " s"},
                            {"auslastung_oee", number(55, 92) + " %"},
                            {"material_bestand", number(50, 900) + " Stk."}});
        };
        if (take()) step1 = production(ox + 300);
        if (take()) store = add_rhomb(t_, pick(3) == 0 ? "raute_information" : "raute_material", ox + 660, row1 + 80,
                                      "", pick(2) ? "Supermarkt" : "Puffer " + number(1, 9));
        if (take()) step2 = pick(4) == 0 ? add_box(t_, "logistik", ox + 820, row1,
                                                   {{"prozessname_logistik", "Kommissionieren " + std::to_string(n)},
                                                    {"mitarbeiteranzahl", number(1, 3)},
                                                    {"reichweite_liegezeit", decimal(0, 5) + " Tage"}})
                                         : production(ox + 820);
        if (take()) customer = add_box(t_, "kundelieferant", ox + 1160, row1,
                                       {{"unternehmensname", partners[pick(5)]},
                                        {"rolle_kunde_lieferant", "Kunde"},
                                        {"sonstiges", number(200, 4000) + " Stk./Woche"}});
        // The symbol range depends on the type drawn above, so the type is read back from the
        // record: 1 to 3 for information, 1 to 7 for material.
        if (store) {
            RhombData& r = *t_.editor.rhomb(*store);
            const bool info = r.dict_rhomb_type == "raute_information";
            const int k = 1 + pick(info ? 3 : 7);
            r.dict_rhomb_symbol_key = std::string(info ? "rhomb_information_0" : "rhomb_material_0") + std::to_string(k);
            t_.update_rhomb_canvas_geometry(*store);
        }
        // The 100 units are a minimum that also holds when no box of the row was placed.
        double row1_bottom = row1 + 100;
        for (auto b : {supplier, step1, step2, customer})
            if (b) row1_bottom = std::max(row1_bottom, bottom_of(*b));

        // Material flows along the row: box to box, box to rhomb, rhomb to box.
        std::optional<ConnectorId> f1, f2, f3, f4;
        auto material = [&] { return pick(2) ? std::string("pushmaterialconnector") : std::string("pullmaterialconnector"); };
        // The checks for both ends stand before take(), so a flow that lacks an end costs no
        // budget.
        if (supplier && step1 && take()) {
            const std::string type = material();
            f1 = add_flow(t_, type, ports(*supplier)[1], ports(*step1)[3], flow_symbol(type));
            set_flow_labels(t_, *f1, "wöchentlich", "ohne FIFO", number(100, 900) + " Stk.", number(1, 5) + "x/Woche");
        }
        // Along the row a rhomb is entered at port 0 and left at port 2, whereas a box is entered
        // at 3 and left at 1.
        if (step1 && store && take()) {
            const std::string type = material();
            f2 = add_flow(t_, type, ports(*step1)[1], t_.views.rhomb(*store)->ports[0], flow_symbol(type));
        }
        if (store && step2 && take()) {
            const std::string type = material();
            f3 = add_flow(t_, type, t_.views.rhomb(*store)->ports[2], ports(*step2)[3], flow_symbol(type));
            set_flow_labels(t_, *f3, "bei Bedarf", "mit FIFO", number(10, 90) + " Stk.", "täglich");
        }
        if (step2 && customer && take()) {
            const std::string type = material();
            f4 = add_flow(t_, type, ports(*step2)[1], ports(*customer)[3], flow_symbol(type));
        }

        // Second row: production control with info flows, and a varying box
        // whose info flow is docked on a material flow's lower port.
        const double row2 = row1_bottom + 140;
        static const char* extras[] = {"verwaltung", "info", "problem", "hinweis", "logistik", "ueberschrift"};
        std::optional<BoxId> control, extra;
        if (take()) control = add_box(t_, "steuerung", ox + 300, row2,
                                      {{"prozessname_steuerung", "Produktionsplanung"},
                                       {"trigger", "Kundenauftrag"},
                                       {"software", pick(2) ? "ERP" : "Excel"},
                                       {"durchfuehrender", "Disposition"}});
        // Chosen by segment number, not by a draw: segment 1 gets "info", segment 6 "verwaltung",
        // and then the cycle repeats.
        const std::string extra_type = extras[n % 6];
        // A problem or hint box brings its box connector along.
        const int extra_cost = (extra_type == "problem" || extra_type == "hinweis") ? 2 : 1;
        if (take(extra_cost)) {
            if (extra_type == "verwaltung")
                extra = add_box(t_, extra_type, ox + 820, row2,
                                {{"prozessname_verwaltung", "Auftragsannahme"}, {"input", "Bestellung"}, {"output", "Auftrag"}});
            else if (extra_type == "ueberschrift")
                extra = add_box(t_, extra_type, ox + 820, row2,
                                {{"ueberschrift", "Wertstrom " + std::to_string(n)}, {"unternehmen_bereich", "Werk Kassel"}});
            else
                extra = add_box(t_, extra_type, ox + 820, row2);
        }
        if (control && step1 && take()) {
            const ConnectorId l = add_flow(t_, "pushinfoconnector", ports(*control)[0], ports(*step1)[2], flow_symbol("pushinfoconnector"));
            set_flow_labels(t_, l, "Wochenplan", "", "", "wöchentlich");
        }
        if (control && extra && take()) add_flow(t_, "pullinfoconnector", ports(*control)[1], ports(*extra)[3], flow_symbol("pullinfoconnector"));
        if (extra && f3 && take()) {
            const auto& cp = t_.connector_view(*f3)->conn_ports;
            if (cp.size() == 2) add_flow(t_, "pushinfoconnector", ports(*extra)[0], cp[1], flow_symbol("pushinfoconnector"));
        }

        // Markers fixed to a box, a rhomb and a flow; a free node.
        static const char* markers[] = {"schrittmacher", "zeitspreizung", "wartezeit", "engpass", "prioritaet"};
        if (step1 && take()) fix_marker(t_, markers[pick(5)], "box", raw(*step1), "NE");
        if (store && take()) fix_marker(t_, markers[pick(5)], "rhomb", *store, "NW");
        if (f1 && take()) fix_marker(t_, markers[pick(5)], "connection", static_cast<long long>(*f1), "E");
        if (take()) t_.create_circlebox("knotenpunkt", ox + 1260, row2 + 60);

        double row2_bottom = row2 + 100;
        for (auto b : {control, extra})
            if (b) row2_bottom = std::max(row2_bottom, bottom_of(*b));

        // Lead-time meander below: process times up, waiting times down, and
        // the sum box adding them up.
        const double base = row2_bottom + 100;
        std::vector<int> up, down;
        double x = ox + 40;
        // Each piece starts where the previous one ends, in the order down, up, down, up. The four
        // span ox + 40 to ox + 840, which leaves 80 units before the sum box.
        for (int i = 0; i < 4; ++i, x += 200) {
            if (!take()) break;
            const bool is_up = i % 2 == 1;
            const int id = add_meander(t_, is_up, x, x + 200, base, is_up ? decimal(0, 2) : decimal(1, 9));
            (is_up ? up : down).push_back(id);
        }
        if (take()) add_meander_sum(t_, ox + 920, base - 40, up, down);

        // The segment's frame, behind everything above.
        if (take()) add_frame(t_, ox - 20, oy, SEGMENT_W - 60, row1_bottom - oy + 40, "Wertstrom-Abschnitt " + std::to_string(n));

        // One swimlane for each row of segments, at the row's left.
        if ((columns_ == 0 || (n - 1) % columns_ == 0) && take())
            add_swimlane(t_, 40, oy, 60, base + 80 - oy, "Fertigung Reihe " + std::to_string(columns_ == 0 ? 1 : (n - 1) / columns_ + 1));
        // Follows from the row positions, so it is usable even if the budget ended early. With
        // both rows at their minimum it comes to 560.
        segment_height_ = std::max(segment_height_, base + 80 - oy);
    }

    ValueStreamTool& t_;
    int budget_;
    int used_ = 0;
    int segment_no_ = 0;
    // 0 until run() has planned the grid, so the first segment counts as the start of row 1 and
    // gets its swimlane.
    int columns_ = 0;
    double segment_height_ = 0;
    std::mt19937 rng_;
};

}  // namespace

MapCounts generate_map(ValueStreamTool& tool, int elements, unsigned seed) {
    Generator(tool, elements, seed).run();
    // Has to wait until everything exists, because each segment creates its frame and swimlane
    // after the elements that lie on them. The counts returned are read from the model, not from
    // the generator's budget.
    tool.ensure_layering_order();
    return count_elements(tool);
}

}  // namespace quom::bench
