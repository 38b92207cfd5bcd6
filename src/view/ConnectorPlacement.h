#pragma once

#include "document/Document.h"
#include "view/PortLinks.h"

namespace quom {

// Where a connector is drawn, in logical units. Ends docked on a port that
// holds other ends as well are spread along the port's side, and the
// middle circles of such flows are staggered along their lines, so that
// parallel flows and their labels stand apart. The document keeps the port
// centres (files and undo are unchanged); this is view data only.
struct ConnectorPlacement {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the drawn ends
    double mx = 0, my = 0;                  // the middle circle's centre
};

// Where `c` is drawn: its ends spread along the sides of ports holding
// several ends, its circle staggered among parallel flows. A flow's ports and
// fixation points stand beside that circle, so the editor reads it too.
ConnectorPlacement connector_placement(const Document& model, const PortLinks& links, const ConnectorData& c);

}  // namespace quom
