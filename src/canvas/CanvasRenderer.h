#pragma once

#include "canvas/Canvas.h"

class QPainter;

namespace quom {

// Draws the visible items of `canvas` that touch `area` (canvas units), bottom
// first. The caller sets the painter's transform so that canvas units are
// painter units; the widget and the PNG export share this.
void render_canvas(const Canvas& canvas, QPainter& painter, const Rect& area);

// Draws one item; render_canvas calls it for each item in the area.
void render_item(const Item& item, QPainter& painter);

}  // namespace quom
