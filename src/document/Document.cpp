#include "document/Document.h"

namespace quom {

bool Document::same_content(const Document& o) const {
    return boxes == o.boxes && rhombs == o.rhombs && connectors == o.connectors && frames == o.frames &&
           swimlanes == o.swimlanes && meanders == o.meanders && meander_sums == o.meander_sums &&
           state_box_field_definitions == o.state_box_field_definitions &&
           box_field_order_by_type == o.box_field_order_by_type &&
           field_visibility_rules == o.field_visibility_rules && metrics_basis == o.metrics_basis;
}

}  // namespace quom
