#include "view/ConnectorPlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quom {

namespace {

// Between the ends spread on one side, and between the middle circles of
// parallel flows along their lines: a circle's diameter and a label's room.
constexpr double PARALLEL_END_SPACING = 60;
constexpr double PARALLEL_CIRCLE_STAGGER = 90;
// Spread ends keep this far from a box's corners.
constexpr double PARALLEL_CORNER_MARGIN = 10;

}  // namespace

ConnectorPlacement connector_placement(const Document& model, const PortLinks& links, const ConnectorData& c) {
    ConnectorPlacement p{c.start.log_x, c.start.log_y, c.end.log_x, c.end.log_y, 0, 0};
    std::size_t most = 1, slot = 0;  // the fullest port of the two ends, and this end's place on it
    auto spread = [&](const std::optional<PortRef>& port, ConnectorSide end, double& x, double& y) {
        if (!port) return;
        const auto link = links.find(*port);
        if (link == links.end() || link->second.connections.size() < 2) return;
        // In the order of the connectors' ids, so that every redraw, an open
        // and an undo give each end the same place.
        std::vector<std::pair<int, bool>> ends;
        for (const auto& [line, e] : link->second.connections)
            if (model.contains(line)) ends.emplace_back(raw(line), connector_side(e) == ConnectorSide::End);
        std::sort(ends.begin(), ends.end());
        ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
        const auto at = std::find(ends.begin(), ends.end(), std::pair{c.id, end == ConnectorSide::End});
        if (ends.size() < 2 || at == ends.end()) return;
        const std::size_t n = ends.size(), k = static_cast<std::size_t>(at - ends.begin());
        // The side runs across the line from the owner's centre to the port.
        double cx = x, cy = y;
        std::optional<std::pair<double, double>> side;  // a box's side, from and to
        const ElementRef owner = port->owner;
        if (owner.kind == ElementKind::Box) {
            if (const BoxData* b = model.find_box(BoxId{owner.id}); b && b->log_width > 0 && b->log_height > 0) {
                cx = b->log_x + b->log_width / 2;
                cy = b->log_y + b->log_height / 2;
                side = std::fabs(y - cy) >= std::fabs(x - cx) ? std::pair{b->log_x, b->log_x + b->log_width}
                                                              : std::pair{b->log_y, b->log_y + b->log_height};
            } else if (b) {
                cx = b->log_x;
                cy = b->log_y;
            }
        } else if (owner.kind == ElementKind::Rhomb) {
            if (const RhombData* r = model.find_rhomb(owner.id)) {
                cx = r->dict_rhomb_log_x;
                cy = r->dict_rhomb_log_y;
            }
        } else if (owner.kind == ElementKind::Connection) {
            if (const ConnectorData* o = model.find_connector(ConnectorId{owner.id})) {
                cx = (o->start.log_x + o->end.log_x) / 2;
                cy = (o->start.log_y + o->end.log_y) / 2;
            }
        }
        const bool along_x = std::fabs(y - cy) >= std::fabs(x - cx);  // a top or bottom side
        double& along = along_x ? x : y;
        double step = PARALLEL_END_SPACING;
        double offset = (static_cast<double>(k) - static_cast<double>(n - 1) / 2) * step;
        if (side) {
            // All of them on the side, off its corners: closer together on a
            // short side, and moved in where the port sits near a corner
            // (side ports stand at a fixed height below the top).
            const double from = side->first + PARALLEL_CORNER_MARGIN, to = side->second - PARALLEL_CORNER_MARGIN;
            step = std::min(step, std::max(0.0, to - from) / static_cast<double>(n - 1));
            const double half = static_cast<double>(n - 1) / 2 * step;
            const double centre = std::clamp(along, std::min(from + half, (from + to) / 2), std::max(to - half, (from + to) / 2));
            offset = centre - along + (static_cast<double>(k) - static_cast<double>(n - 1) / 2) * step;
        }
        along += offset;
        if (n > most) {
            most = n;
            slot = k;
        }
    };
    spread(c.start.port, ConnectorSide::Start, p.x1, p.y1);
    spread(c.end.port, ConnectorSide::End, p.x2, p.y2);
    p.mx = (p.x1 + p.x2) / 2;
    p.my = (p.y1 + p.y2) / 2;
    if (most > 1) {
        // Along the line in one direction whichever way the flow points, so
        // that flows both ways between two boxes are staggered too.
        double ux = p.x2 - p.x1, uy = p.y2 - p.y1;
        const double length = std::hypot(ux, uy);
        if (length > 0) {
            ux /= length;
            uy /= length;
            if (ux < 0 || (ux == 0 && uy < 0)) {
                ux = -ux;
                uy = -uy;
            }
            const double radius = c.circle_radius_log;
            const double room = std::max(0.0, length / 2 - radius - PARALLEL_CORNER_MARGIN);
            const double shift = std::clamp(
                (static_cast<double>(slot) - static_cast<double>(most - 1) / 2) * PARALLEL_CIRCLE_STAGGER, -room, room);
            p.mx += shift * ux;
            p.my += shift * uy;
        }
    }
    return p;
}

}  // namespace quom
