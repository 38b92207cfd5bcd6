#pragma once

#include <QRect>

#include <vector>

namespace quom {

// Where a window saved at `saved` goes on today's screens (their available
// areas, the primary first): where it was while it is wholly visible (also
// across screens); else on the screen it overlaps most, or on the primary one
// when it overlaps none any more, shrunk to fit that screen and moved wholly
// onto it. Without screens the rectangle stays as it is.
QRect clamp_to_screens(const QRect& saved, const std::vector<QRect>& screens);

}  // namespace quom
