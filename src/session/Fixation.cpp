/*
 * Maintains the points on boxes, rhombs and flow connectors to which a marker can be fixed, and
 * ties markers to them. The rebuild methods compute positions from the document and store them
 * under target type, target id and point key; the nearest-point search, the overlays and the end
 * of a drag read them from there. A fixation is held on both sides, in the marker's own fields and
 * as the occupant of the point, so fixing and releasing change the two together. After a load,
 * points must exist before markers can be matched to them.
 */
#include "document/DocumentParts.h"
#include "view/BoxTypes.h"
#include "view/Geometry.h"
#include "view/Constants.h"
#include "session/ValueStreamTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace quom {

namespace {

// Flows have their points at the sides, the other targets at the corners, in
// the order their rebuild keeps them.
constexpr std::array<const char*, 4> CORNER_KEYS{"NW", "NE", "SW", "SE"};
constexpr std::array<const char*, 2> SIDE_KEYS{"W", "E"};

}  // namespace

// Needs the whole set of fixation fields: a marker that lacks the flag, type, id or key gives null
// without a lookup. A complete set still gives null when no such point is registered, so callers
// have to check.
FixationPoint* FixationState::point_named_by(const BoxData& marker) {
    const auto target = fixed_target_id(marker);
    if (!marker.is_marker_fixated || !marker.fixated_target_type || !target || !marker.fixpoint_key) return nullptr;
    return find(FixationKey{*marker.fixated_target_type, *target, *marker.fixpoint_key});
}

// The order is that of the last update, not of first creation, because set_fixation_point renews
// seq each time. With three points at seq 1, 2 and 3, refreshing the first gives it 4, and it then
// comes last.
std::vector<const FixationPoint*> FixationState::ordered() const {
    // Entries are sorted rather than points, since seq is held by the entry and the point does not
    // carry it.
    std::vector<const Entry*> entries;
    entries.reserve(fixation_points.size());
    for (const auto& [key, e] : fixation_points) entries.push_back(&e);
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->seq < b->seq; });
    std::vector<const FixationPoint*> out;
    out.reserve(entries.size());
    for (const Entry* e : entries) out.push_back(&e->point);
    return out;
}

// Tries the caller's cached entry first, then the map, and creates an entry only when both fail.
// An existing entry keeps its occupant, so a target can be moved or redrawn without losing the
// marker fixed to it; a new one starts free.
void ValueStreamTool::set_fixation_point(const std::string& target_type, long long target_id,
                                          const std::string& fixpoint_key, double marker_log_x, double marker_log_y,
                                          FixationEntry** kept) {
    auto update = [&](FixationState::Entry& e) {
        FixationPoint& p = e.point;
        p.marker_log_x = marker_log_x;
        p.marker_log_y = marker_log_y;
        // The flag is derived from the occupant here, so the two agree after each refresh.
        p.is_occupied = p.occupied_by_marker.has_value();
        e.seq = ++fixation.next_seq;
    };
    // The cached entry counts only if it belongs to exactly this target and key; otherwise the
    // position would be written to another point.
    if (kept && *kept && (*kept)->is_for(target_type, target_id, fixpoint_key)) {
        update(**kept);
        return;
    }
    const FixationKey key{target_type, target_id, fixpoint_key};
    auto it = fixation.fixation_points.find(key);
    if (it != fixation.fixation_points.end()) {
        update(it->second);
    } else {
        FixationState::Entry e;
        e.seq = ++fixation.next_seq;
        e.point = FixationPoint{fixpoint_key, target_type, target_id, marker_log_x, marker_log_y, false, std::nullopt};
        it = fixation.fixation_points.emplace(key, std::move(e)).first;
    }
    // Hands the entry back so that the next rebuild of the same target can skip the map search.
    if (kept) *kept = &it->second;
}

// Tries all six keys whatever the type: the rebuilds give a flow only W and E, and a box or rhomb
// only the four corners, so the remaining keys match nothing they made.
void ValueStreamTool::remove_fixation_points_for_target(const std::string& target_type, long long target_id) {
    // Every target has its points under these keys only, so no scan is needed.
    for (const auto& keys : {std::span<const char* const>(CORNER_KEYS), std::span<const char* const>(SIDE_KEYS)})
        for (const char* k : keys) fixation.erase(FixationKey{target_type, target_id, k});
}

// The points are those of the document (DocumentParts), kept here for the
// nearest-point search of a dragged marker.
void ValueStreamTool::rebuild_box_fixation_points(BoxId box_id) {
    const BoxData* b = model.find_box(box_id);
    const BoxView* v = b ? views.box(box_id) : nullptr;
    // The first corner stands for all four: a box without it has no points, while one with it must
    // yield the other three too, as the loop dereferences them unchecked. The view is needed
    // because it holds the cache.
    if (!v || !fixation_point(*b, CORNER_KEYS[0])) return;
    auto& kept = fixation.kept_entries(v->fixation_cache);
    // Cache slot i belongs to CORNER_KEYS[i]. forget_stale_fixation_occupants reads the slots by
    // the same index, so the order of the keys must stay the same in both.
    for (std::size_t i = 0; i < CORNER_KEYS.size(); ++i) {
        const auto [x, y] = *fixation_point(*b, CORNER_KEYS[i]);
        set_fixation_point("box", b->id, CORNER_KEYS[i], x, y, &kept[i]);
    }
}

// Works like the box rebuild but without a test for missing points: fixation_point has to give a
// value for each corner key of a rhomb.
void ValueStreamTool::rebuild_rhomb_fixation_points(int rhomb_id) {
    const RhombData* r = model.find_rhomb(rhomb_id);
    const RhombView* v = views.rhomb(rhomb_id);
    if (!r || !v) return;
    auto& kept = fixation.kept_entries(v->fixation_cache);
    for (std::size_t i = 0; i < CORNER_KEYS.size(); ++i) {
        const auto [x, y] = *fixation_point(*r, CORNER_KEYS[i]);
        set_fixation_point("rhomb", rhomb_id, CORNER_KEYS[i], x, y, &kept[i]);
    }
}

// Connectors that are not flows get no points at all. For a flow the two slots follow SIDE_KEYS, W
// in slot 0 and E in slot 1.
void ValueStreamTool::rebuild_connection_fixation_points(ConnectorId conn_id) {
    const ConnectorData* c = model.find_connector(conn_id);
    const ConnectorView* v = views.connector(conn_id);
    if (!c || !v || !is_flow_type(c->type)) return;
    // Beside the circle where it is drawn (parallel flows stagger theirs).
    const ConnectorPlacement placed = connector_placement(*c);
    auto& kept = fixation.kept_entries(v->fixation_cache);
    for (std::size_t i = 0; i < SIDE_KEYS.size(); ++i) {
        const auto [x, y] = *flow_fixation_point(*c, placed.mx, placed.my, SIDE_KEYS[i]);
        set_fixation_point("connection", raw(conn_id), SIDE_KEYS[i], x, y, &kept[i]);
    }
}

// Only a marker without a size of its own qualifies: both width and height must be zero or less,
// so one with width 40 and height 0 does not.
bool ValueStreamTool::is_fixatable_marker_circlebox(BoxId box_id) const {
    const BoxData* b = model.find_box(box_id);
    return b && is_marker_type(b->type) && b->log_width <= 0 && b->log_height <= 0;
}

// Scans all points for the closest one within max_distance_log, that limit included, and gives
// null when none qualifies.
const FixationPoint* ValueStreamTool::find_nearest_fixation_point_for_marker(
    double log_x, double log_y, std::optional<BoxId> current_marker, double max_distance_log) {
    const FixationState::Entry* best = nullptr;
    double best_distance = 0;
    for (const auto& [key, e] : fixation.fixation_points) {
        const FixationPoint& p = e.point;
        if (!p.marker_log_x || !p.marker_log_y) continue;
        // The marker's own point stays a candidate, so a fixed marker can land on it again.
        // Without a current marker, occupied points are skipped altogether.
        if (p.is_occupied && p.occupied_by_marker != current_marker) continue;
        const double d = std::hypot(*p.marker_log_x - log_x, *p.marker_log_y - log_y);
        if (d > max_distance_log) continue;
        // Equal distances go to the lower seq, which keeps the result independent of the map's
        // order. From (100, 100), the points (103, 104) and (100, 105) are both 5 away, and the
        // one updated longer ago wins.
        if (!best || d < best_distance || (d == best_distance && e.seq < best->seq)) {
            best = &e;
            best_distance = d;
        }
    }
    return best ? &best->point : nullptr;
}

void ValueStreamTool::forget_stale_fixation_occupants(const std::string& target_type, long long target_id,
                                                       const FixationPointCache* kept) {
    // A fixed marker always occupies its point (fixing, following and
    // loading all mark it), so the occupants are the markers to move: no walk
    // over every box on every redraw of a target.
    if (!fixation.targets_with_markers.count(target_id)) return;
    // The keys must be in the order the rebuild used, since their index is also the cache slot.
    const std::span<const char* const> keys = fixation_target(target_type) == FixationTarget::Connection
                                                  ? std::span<const char* const>(SIDE_KEYS)
                                                  : std::span<const char* const>(CORNER_KEYS);
    // The markers themselves follow in the editor; here only a point whose
    // marker was released or fixed elsewhere (an undo) is freed for the
    // nearest-point search.
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        const char* key = keys[slot];
        // The cache is only a shortcut; when it has no matching entry, the map decides.
        FixationPoint* p = kept ? fixation.kept_point(*kept, slot, target_type, target_id, key) : nullptr;
        if (!p) p = fixation.find(FixationKey{target_type, target_id, key});
        if (!p || !p->occupied_by_marker) continue;
        const BoxData* m = model.find_box(*p->occupied_by_marker);
        // The marker must still name this very point. If it is now fixed to NE of the same box
        // while NW still lists it, NW is freed here. The marker's own fields are left alone.
        if (!m || !is_marker_type(m->type) || !m->is_marker_fixated || m->fixated_target_type != target_type ||
            fixed_target_id(*m) != target_id || m->fixpoint_key != std::string(key)) {
            p->is_occupied = false;
            p->occupied_by_marker.reset();
            continue;
        }
        p->is_occupied = true;
    }
}

// Points for all targets come first and the markers second, because point_named_by finds nothing
// in a registry that has just been cleared.
void ValueStreamTool::rebuild_all_fixation_points() {
    fixation.clear();
    for (BoxId rect : box_ids(model)) rebuild_box_fixation_points(rect);
    for (int id : ids_of(model.rhombs)) rebuild_rhomb_fixation_points(id);
    for (ConnectorId line : connector_ids(model)) rebuild_connection_fixation_points(line);
    for (BoxId rect : box_ids(model)) {
        const BoxData* m = model.find_box(rect);  // read: taking it for writing counts as a change
        if (!m || !is_marker_type(m->type) || !m->is_marker_fixated) continue;
        if (m->fixated_target_type == std::string("connection")) {
            // Connector targets are found through their persistent id only; a
            // marker whose connector is gone loads free where it was stored.
            if (!m->fixated_target_persistent_id || !model.contains(ConnectorId{*m->fixated_target_persistent_id})) {
                release_marker_fixation(rect);
                continue;
            }
        }
        FixationPoint* p = fixation.point_named_by(*m);
        if (!p || !p->marker_log_x || !p->marker_log_y) continue;
        fixation.occupy(*p, rect);
        // On its point, and what is docked on it with it.
        editor.follow(element_ref(rect));
    }
    redraw_moved();
    ensure_layering_order();
}

// Hides the old overlay first, so that repeated calls do not stack circles on each other. Logical
// positions are multiplied by the zoom: a point at x 120 is drawn at 180 for a zoom of 1.5.
void ValueStreamTool::show_fixation_point_debug_overlay() {
    hide_fixation_point_debug_overlay();
    const double z = world.zoom_level;
    const double r = std::max(4.0, std::floor(GRID_SIZE * z));
    for (const FixationPoint* p : fixation.ordered()) {
        if (!p->marker_log_x || !p->marker_log_y) continue;
        const double x = *p->marker_log_x * z, y = *p->marker_log_y * z;
        fixation.fixation_debug_item_ids.push_back(
            canvas.create_oval(x - r, y - r, x + r, y + r, {.outline = COLOR_FIXATION_RING, .width = 1, .dash = {2, 2}}, {}));
    }
}

// The snap highlight is listed among the overlay ids, so the loop deletes it as well; its own
// reference must then be reset, or show_snap_point would move an item that is gone.
void ValueStreamTool::hide_fixation_point_debug_overlay() {
    for (ItemId id : fixation.fixation_debug_item_ids) canvas.delete_item(id);
    fixation.fixation_debug_item_ids.clear();
    fixation.snap_highlight.reset();
}

// Keeps at most one highlight: it is created on first use, moved on later calls, and removed when
// the key is empty or names no point with a position.
void ValueStreamTool::show_snap_point(const std::optional<FixationKey>& key) {
    const FixationPoint* p = key ? fixation.find(*key) : nullptr;
    if (!p || !p->marker_log_x || !p->marker_log_y) {
        if (fixation.snap_highlight) {
            canvas.delete_item(*fixation.snap_highlight);
            // Taken off the shared list too, so that hiding the overlay does not delete the same
            // item a second time.
            std::erase(fixation.fixation_debug_item_ids, *fixation.snap_highlight);
            fixation.snap_highlight.reset();
        }
        return;
    }
    // Around the marker that sits on the point, so that it shows beside it.
    const double z = world.zoom_level;
    const double r = std::max(6.0, std::floor(GRID_SIZE * 1.4 * z));
    const double x = *p->marker_log_x * z, y = *p->marker_log_y * z;
    if (!fixation.snap_highlight) {
        fixation.snap_highlight =
            canvas.create_oval(x - r, y - r, x + r, y + r, {.outline = COLOR_SNAP_POINT, .width = 3}, {});
        fixation.fixation_debug_item_ids.push_back(*fixation.snap_highlight);
    } else {
        canvas.set_coords(*fixation.snap_highlight, {x - r, y - r, x + r, y + r});
    }
}

void ValueStreamTool::paint_marker_ring(BoxId marker) {
    const BoxData* m = model.find_box(marker);
    const BoxView* v = views.box(marker);
    if (!m || !v || !v->circle_ring) return;
    const bool fixed = m->is_marker_fixated;
    const char* colour = fixed ? COLOR_MARKER_RING_FIXED_ON_SCREEN : COLOR_CIRCLEBOX_RING;
    const double width = fixed ? MARKER_RING_FIXED_WIDTH : 1;
    const ItemOptions* o = canvas.options(*v->circle_ring);
    // Skips the configure call when the ring already has the wanted colour and width.
    if (o && o->outline == colour && o->width == width) return;
    canvas.configure(*v->circle_ring, [&](ItemOptions& opt) {
        opt.outline = colour;
        opt.width = width;
    });
}

// Undoes both sides of a fixation and leaves the marker where it stands. The point has to be
// looked up before the fields are reset, as they are what names it.
void ValueStreamTool::release_marker_fixation(BoxId box_id) {
    BoxData* m = editor.box(box_id);
    if (!m || !is_fixatable_marker_circlebox(box_id)) return;
    if (const auto target = fixed_target_id(*m); m->fixated_target_type && target && m->fixpoint_key) {
        FixationPoint* p = fixation.find(FixationKey{*m->fixated_target_type, *target, *m->fixpoint_key});
        // The point is freed only if this marker holds it; another marker's occupancy must
        // survive.
        if (p && p->occupied_by_marker == box_id) {
            p->is_occupied = false;
            p->occupied_by_marker.reset();
        }
    }
    m->is_marker_fixated = false;
    m->fixated_target_type.reset();
    m->fixated_target_id.reset();
    m->fixpoint_key.reset();
    m->fixated_target_persistent_id.reset();
    paint_marker_ring(BoxId{m->id});
}

void ValueStreamTool::fix_marker_to_nearest_point(BoxId box_id) {
    const BoxData* m = model.find_box(box_id);
    if (!m || !is_fixatable_marker_circlebox(box_id)) return;
    const FixationPoint* p = find_nearest_fixation_point_for_marker(m->log_x, m->log_y, box_id);
    if (!p) return;
    // Passes dragged as true and the point as a key, which finish_marker_drag resolves again in
    // the registry.
    finish_marker_drag(box_id, true, FixationKey{p->target_type, p->target_id, p->fixpoint_key});
}

// Has three outcomes: a valid preview point fixes the marker there, a click without a drag leaves
// a fixed marker alone, and anything else releases it and snaps it to the grid.
void ValueStreamTool::finish_marker_drag(BoxId box_id, bool dragged, const std::optional<FixationKey>& preview) {
    BoxData* m = editor.box(box_id);
    if (m && is_fixatable_marker_circlebox(box_id)) {
        FixationPoint* p = preview ? fixation.find(*preview) : nullptr;
        if (p && p->marker_log_x && p->marker_log_y) {
            // Must come before the new fields are set, since it clears them, and it frees the
            // point held until now. Dropping on the same point therefore releases it and occupies
            // it again.
            release_marker_fixation(box_id);
            editor.move_to(element_ref(box_id), *p->marker_log_x, *p->marker_log_y);
            m->is_marker_fixated = true;
            m->fixated_target_type = p->target_type;
            m->fixated_target_id = p->target_id;
            m->fixpoint_key = p->fixpoint_key;
            // rebuild_all_fixation_points accepts a connector target only through this id; without
            // it the marker would be released there.
            if (fixation_target(p->target_type) == FixationTarget::Connection) m->fixated_target_persistent_id = static_cast<int>(p->target_id);
            fixation.occupy(*p, box_id);
        } else if (!dragged && m->is_marker_fixated) {
            // A plain click leaves a fixed marker where it is; only a drag frees it.
        } else {
            release_marker_fixation(box_id);
            editor.snap_to_grid(element_ref(box_id));
        }
        update_box_canvas_geometry(box_id);  // its ring, even where it stays
        redraw_moved();
        refresh_search_after_geometry_update();
    }
    // Also reached when the box is no fixable marker, so the overlay goes away in that case too.
    hide_fixation_point_debug_overlay();
}

}  // namespace quom
