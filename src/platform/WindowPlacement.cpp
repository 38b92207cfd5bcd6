/*
 * Adds up how much of the saved window the screens show, noting the one with the largest share,
 * and changes the rectangle only if part of it is hidden.
 */
#include "platform/WindowPlacement.h"

#include <algorithm>

namespace quom {

QRect clamp_to_screens(const QRect& saved, const std::vector<QRect>& screens) {
    if (screens.empty() || saved.isEmpty()) return saved;
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0LL : static_cast<long long>(r.width()) * r.height(); };
    const QRect* best = &screens.front();
    // Starting at 0 with a strict comparison keeps the first screen when none overlaps.
    long long best_area = 0, visible = 0;
    for (const QRect& screen : screens) {
        const long long common = area(screen.intersected(saved));
        visible += common;
        if (common > best_area) {
            best_area = common;
            best = &screen;
        }
    }
    // Wholly visible, if across two screens, it stays where the user put it.
    if (visible >= area(saved)) return saved;
    const QRect& s = *best;
    QRect r(saved.topLeft(), QSize(std::min(saved.width(), s.width()), std::min(saved.height(), s.height())));
    // QRect::right() is left + width - 1, hence the + 1: on a screen 1920 wide starting at 0, a
    // window 800 wide gets at most 1919 - 800 + 1 = 1120. Shrinking first keeps the upper bound
    // from falling below the lower.
    r.moveLeft(std::clamp(r.left(), s.left(), s.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), s.top(), s.bottom() - r.height() + 1));
    return r;
}

}  // namespace quom
