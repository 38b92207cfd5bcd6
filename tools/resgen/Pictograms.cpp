// The pictograms of the round symbols. Bold, simple shapes in one colour so
// that each stays recognisable from 64 down to about 12 pixels.

#include "Draw.h"

#include <cmath>
#include <functional>
#include <map>

namespace resgen {

namespace {

using P = QPointF;

// The bars cover y -22 to -7 and 7 to 22, leaving a gap of 14 around the centre.
void gleich(const Ink& k) {
    k.rect(-32, -22, 64, 15, 3);
    k.rect(-32, 7, 64, 15, 3);
}

void unklar(const Ink& k) { k.glyph(QStringLiteral("?"), 0, 0, 80); }

void verbinder(const Ink& k) {
    // The line ends inside both circles, so its caps stay hidden.
    k.line(-28, 26, 28, -26, 9);
    k.circle(-30, 28, 12);
    k.circle(30, -28, 12);
}

// --- material flows ---

void schiff(const Ink& k) {
    k.polygon({P(-47, 4), P(47, 4), P(34, 27), P(-36, 27)});
    k.rect(-38, -22, 18, 24);         // bridge
    k.rect_bg(-34, -17, 10, 6);       // bridge window
    k.rect(-14, -8, 15, 10);          // containers
    k.rect(4, -8, 15, 10);
    k.rect(22, -8, 15, 10);
    // The upper row is shifted by 9, half the pitch of 18, so each container straddles a gap
    // below.
    k.rect(-5, -21, 15, 10);
    k.rect(13, -21, 15, 10);
    QPainterPath wave;
    wave.moveTo(-46, 40);
    // Four arcs, each 23 wide, run from x = -46 to 46. Even ones have their control point at y =
    // 34 and bend up, odd ones at 46 and bend down.
    for (int i = 0; i < 4; ++i) wave.quadTo(-46 + 23 * i + 11.5, 46 - 12 * (i % 2 == 0), -46 + 23 * (i + 1), 40);
    k.stroke(wave, 6);
}

void flugzeug(const Ink& k) {
    // The painter is shared with the caller, so the rotation has to be undone by the restore at
    // the end.
    k.p.save();
    // The plane is laid out nose up; 45 degrees clockwise turns the nose to the upper right.
    k.p.rotate(45);
    k.rect(-7, -47, 14, 92, 7);
    k.polygon({P(-6, -12), P(-47, 10), P(-47, 19), P(-6, 7)});
    k.polygon({P(6, -12), P(47, 10), P(47, 19), P(6, 7)});
    k.polygon({P(-5, 28), P(-20, 41), P(-20, 46), P(-5, 41)});
    k.polygon({P(5, 28), P(20, 41), P(20, 46), P(5, 41)});
    k.p.restore();
}

void zug(const Ink& k) {
    k.rect(-28, -44, 56, 72, 12);
    // Window and lamps are cut in background colour and must come after the body.
    k.rect_bg(-19, -34, 38, 24, 3);
    k.circle_bg(-13, 13, 5.5);
    k.circle_bg(13, 13, 5.5);
    k.line(-16, 30, -30, 46, 7);
    k.line(16, 30, 30, 46, 7);
}

// dy moves the whole truck vertically. The box ends at x = 11 and the cab starts at 15, which
// keeps them apart at small sizes.
void lkw_body(const Ink& k, qreal dy) {
    k.rect(-47, -28 + dy, 58, 40, 3);  // box body
    k.polygon({P(15, -12 + dy), P(33, -12 + dy), P(47, 2 + dy), P(47, 14 + dy), P(15, 14 + dy)});  // cab
    k.polygon_bg({P(20, -6 + dy), P(31, -6 + dy), P(39, 2 + dy), P(20, 2 + dy)});
    for (qreal x : {-31.0, -13.0, 31.0}) {
        // The larger background disc leaves a ring of 4 units between wheel and body.
        k.circle_bg(x, 19 + dy, 12.5);
        k.circle(x, 19 + dy, 8.5);
    }
}

void lkw(const Ink& k) { lkw_body(k, 4); }

void e_trolly(const Ink& k) {
    // shelf trolley with a lightning bolt
    k.rect_stroke(-42, -36, 50, 58, 2, 7);
    k.line(-42, -8, 8, -8, 7);
    k.line(8, -36, 18, -44, 7);  // push handle
    k.circle(-32, 32, 8);
    k.circle(-2, 32, 8);
    // The corners must keep this order to form the zigzag. The bolt starts at x = 18, clear of the
    // frame, whose stroke ends at 11.5.
    k.polygon({P(34, -40), P(18, -2), P(29, -2), P(22, 34), P(46, -12), P(35, -12), P(44, -40)});
}

// Both variants share the body; high only lengthens the mast, adds a rail and lifts the forks.
void forklift(const Ink& k, bool high) {
    // overhead guard and body
    k.polyline({P(-34, -6), P(-26, -38), P(2, -38), P(8, -6)}, 6);
    k.rect(-40, -8, 48, 26, 4);
    k.rect(-46, -6, 8, 24, 2);  // counterweight
    // mast and forks
    const qreal mast_top = high ? -50 : -34;
    k.line(14, mast_top, 14, 26, 8);
    const qreal fork_y = high ? -22 : 22;
    k.line(14, fork_y, 48, fork_y, 7);
    // The load is placed relative to the forks, so it rises with them: y -4 to 18 when low, -48 to
    // -26 when high.
    k.rect(22, fork_y - 26, 24, 22, 2);  // load on the forks
    // Covers x 18 to 22 and joins the first rail at 10 to 18, giving a mast 12 wide.
    if (high) k.line(20, mast_top, 20, 26, 4);  // second mast rail
    for (qreal x : {-26.0, 2.0}) {
        k.circle_bg(x, 26, 13);
        k.circle(x, 26, 9.5);
    }
}

void stapler(const Ink& k) { forklift(k, false); }
void hubstapler(const Ink& k) { forklift(k, true); }

void route(const Ink& k) {
    // milk run: a closed round trip with stops
    k.rect_stroke(-40, -30, 80, 60, 28, 8);
    // The heads point right on the top edge and left on the bottom edge, so the loop reads
    // clockwise.
    k.arrow_head(16, -30, 1, 0, 18);
    k.arrow_head(-16, 30, -1, 0, 18);
    for (P stop : {P(-40, 0), P(40, 0)}) {
        // A radius of 12 cuts right through the 8-wide track and leaves a gap of 4 around each
        // stop.
        k.circle_bg(stop.x(), stop.y(), 12);
        k.circle(stop.x(), stop.y(), 8);
    }
}

void fts(const Ink& k) {
    // automated guided vehicle: flat platform, no driver, radio sensor
    k.rect(-46, 4, 92, 24, 8);
    k.rect_bg(-38, 12, 12, 6, 2);
    k.circle(-30, 32, 7);
    k.circle(30, 32, 7);
    k.rect(-6, -6, 12, 12, 2);
    // Qt counts angles counter-clockwise from the right, so 40 plus a sweep of 100 ends at 140,
    // symmetrical about straight up. The outer arc runs from 45 to 135.
    k.arc(0, -4, 16, 40, 100, 7);
    k.arc(0, -4, 30, 45, 90, 7);
}

void haengebahn(const Ink& k) {
    k.line(-48, -40, 48, -40, 9);
    for (qreal x : {-22.0, 22.0}) {
        // The cut radius of 7 exceeds half the rail width of 4.5, so the rail is interrupted at
        // each hanger.
        k.circle_bg(x, -40, 7);
        k.circle(x, -40, 5);
        k.line(x, -36, x, -14, 6);
        k.polyline({P(x - 12, -10), P(x, -18), P(x + 12, -10)}, 6);
        k.rect(x - 15, -10, 30, 28, 2);
    }
}

void foerderband(const Ink& k) {
    k.rect(-18, -30, 36, 34, 2);                  // goods
    // The stroke reaches up to y = 6.5, which leaves 2.5 units below the goods ending at 4.
    k.rect_stroke(-44, 10, 88, 20, 10, 7);       // belt
    k.circle(-34, 20, 4.5);
    k.circle(34, 20, 4.5);
    k.line(-30, 30, -30, 46, 7);
    k.line(30, 30, 30, 46, 7);
}

void rollenband(const Ink& k) {
    k.rect(-22, -24, 44, 30, 2);
    // Rollers of radius 8 at a pitch of 18 stay 2 units apart, and also 2 below the goods.
    for (qreal x : {-36.0, -18.0, 0.0, 18.0, 36.0}) k.circle(x, 16, 8);
    k.line(-44, 30, 44, 30, 6);
    k.line(-36, 30, -36, 46, 6);
    k.line(36, 30, 36, 46, 6);
}

void roboterarm(const Ink& k) {
    k.rect(-44, 30, 36, 14, 3);   // base
    k.line(-26, 30, -16, -12, 12);  // lower arm
    k.line(-16, -12, 24, -28, 11);  // upper arm
    // The joints are 20 across, wider than the arm strokes of 12 and 11, and cover their ends.
    k.circle(-26, 28, 10);
    k.circle(-16, -12, 10);
    k.circle(24, -28, 8);
    // open gripper
    k.polyline({P(24, -28), P(40, -36), P(46, -26)}, 7);
    k.polyline({P(24, -28), P(30, -12), P(42, -12)}, 7);
}

void hubameise(const Ink& k) {
    // pallet jack: tiller handle, pump body, long forks
    k.line(-40, -44, -28, -40, 8);
    k.line(-34, -42, -26, 8, 7);
    k.rect(-36, 2, 18, 24, 3);
    k.rect(-20, 16, 68, 10, 2);
    k.circle(-27, 32, 7);
    k.circle(40, 32, 5);
    k.rect(-8, -6, 50, 16, 2);  // pallet on the forks
    // Both notches end at y = 10, the lower edge of the pallet, so they open downwards and leave
    // feet standing.
    k.rect_bg(0, 2, 8, 8);
    k.rect_bg(26, 2, 8, 8);
}

void handwagen(const Ink& k) {
    k.rect(-30, -28, 40, 30, 2);     // goods
    k.rect(-40, 4, 62, 10, 2);       // platform
    k.line(20, 9, 40, -34, 7);       // handle
    // The grip crosses the upper end of the handle almost at a right angle.
    k.line(34, -36, 46, -30, 7);
    // The background discs cut wheel arches into the platform before the wheels are drawn.
    k.circle_bg(-26, 24, 13);
    k.circle(-26, 24, 9.5);
    k.circle_bg(10, 24, 13);
    k.circle(10, 24, 9.5);
}

// s scales the figure around (cx, cy). At s = 1 the head covers y -42 to -14 and the body -8 to
// 44.
void mensch_at(const Ink& k, qreal cx, qreal cy, qreal s) {
    k.circle(cx, cy - 28 * s, 14 * s);
    QPainterPath body;
    body.addRoundedRect(QRectF(cx - 26 * s, cy - 8 * s, 52 * s, 70 * s), 20 * s, 20 * s);
    QPainterPath cut;
    // Cuts off the lower part of the rounded rectangle: the shoulders stay round and the base
    // becomes flat. The cut is wider than the body, so its sides remove nothing.
    cut.addRect(QRectF(cx - 30 * s, cy - 12 * s, 60 * s, 56 * s));
    k.fill(body.intersected(cut));
}

void mensch(const Ink& k) { mensch_at(k, 0, 0, 1.0); }

void humanoid(const Ink& k) {
    k.line(0, -48, 0, -40, 5);
    k.circle(0, -48, 4.5);
    // Gaps of 4 above and 2 below the torso separate it from head and legs, so the parts do not
    // merge.
    k.rect(-17, -42, 34, 26, 7);
    k.circle_bg(-7, -29, 4.5);
    k.circle_bg(7, -29, 4.5);
    k.rect(-21, -12, 42, 36, 6);
    k.rect_bg(-8, -4, 16, 8, 2);
    k.line(-30, -8, -34, 18, 8);
    k.line(30, -8, 34, 18, 8);
    k.rect(-17, 26, 13, 20, 3);
    k.rect(4, 26, 13, 20, 3);
}

// --- information flows ---

void monitor(const Ink& k, qreal x, qreal y) {
    k.rect(x, y, 40, 28, 4);
    k.rect_bg(x + 6, y + 5, 28, 16, 1);
    k.line(x + 20, y + 28, x + 20, y + 36, 6);
    k.line(x + 10, y + 37, x + 30, y + 37, 6);
}

void it_verbindung(const Ink& k) {
    monitor(k, -47, -44);
    monitor(k, 7, 2);
    // The cable leaves the first screen at its right edge, -47 + 40 = -7, and comes down over the
    // middle of the second, 7 + 20 = 27. Its cap ends 3 units above that screen.
    k.polyline({P(-7, -30), P(27, -30), P(27, -4)}, 6);
    k.circle(27, -30, 6);
}

void email(const Ink& k) {
    k.rect_stroke(-40, -26, 80, 54, 4, 8);
    k.polyline({P(-38, -22), P(0, 8), P(38, -22)}, 8);
}

void zettel(const Ink& k) {
    k.polygon_stroke({P(-30, -42), P(12, -42), P(32, -22), P(32, 42), P(-30, 42)}, 8);
    // Folds the corner inwards: its ends meet the slanted edge of the outline.
    k.polyline({P(12, -42), P(12, -22), P(32, -22)}, 6);
    for (qreal y : {-6.0, 10.0, 26.0}) k.line(-18, y, 20, y, 6);
}

void telefon(const Ink& k) {
    // desk phone: handset on top of a keypad base
    k.rect(-44, -40, 88, 14, 7);
    k.rect(-44, -40, 22, 26, 6);
    k.rect(22, -40, 22, 26, 6);
    k.polygon({P(-24, -10), P(24, -10), P(42, 36), P(-42, 36)});
    // Keys of 8 at a pitch of 13 run from x = -17 to 17, centred on the base.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) k.rect_bg(-17 + col * 13, 2 + row * 13, 8, 8, 2);
}

void messenger(const Ink& k) {
    k.rect(-44, -38, 88, 58, 18);
    // The tail starts at y = 14, inside the bubble that ends at 20, so both fill as one shape.
    k.polygon({P(-26, 14), P(-34, 42), P(0, 16)});
    for (qreal x : {-20.0, 0.0, 20.0}) k.circle_bg(x, -9, 7);
}

void onenote_teams(const Ink& k) {
    // spiral notebook
    k.rect_stroke(-22, -42, 56, 84, 4, 8);
    // The rings cross the left edge at x = -22 by about equal lengths.
    for (qreal y : {-26.0, -8.0, 10.0, 28.0}) k.line(-34, y, -12, y, 7);
    k.line(0, -18, 22, -18, 6);
    k.line(0, -2, 22, -2, 6);
    k.line(0, 14, 14, 14, 6);
}

void excel(const Ink& k) {
    k.rect(-40, -36, 80, 22, 0);
    k.rect_stroke(-40, -36, 80, 72, 0, 7);
    k.line(-40, 0, 40, 0, 6);
    k.line(-40, 18, 40, 18, 6);
    // The column lines start at y = -14, where the filled header row ends.
    k.line(-12, -14, -12, 36, 6);
    k.line(14, -14, 14, 36, 6);
}

void meeting(const Ink& k) {
    // The middle person comes last, so its background halo cuts into the two behind it.
    for (const P& c : {P(-30, -14), P(30, -14), P(0, -24)}) {
        k.circle_bg(c.x(), c.y() - 14, 13);
        k.circle(c.x(), c.y() - 14, 10);
        QPainterPath body;
        body.addEllipse(QRectF(c.x() - 18, c.y() + 0, 36, 40));
        QPainterPath halo;
        // The halo is 4 units larger than the body on each side. Its top just touches the bottom
        // of the head at c.y() - 4, so the head drawn earlier stays whole.
        halo.addEllipse(QRectF(c.x() - 22, c.y() - 4, 44, 48));
        k.fill_bg(halo);
        k.fill(body);
    }
    // Clears the lower bodies from y = 12 on, so the table top at 16 stands out with a gap.
    k.rect_bg(-48, 12, 96, 30);
    k.rect(-46, 16, 92, 14, 4);
    k.line(-32, 30, -32, 44, 7);
    k.line(32, 30, 32, 44, 7);
}

// A quadratic curve reaches only half the height of its control point, so the offset of 24 gives
// lids 12 above and below the centre.
void eye(const Ink& k, qreal cx, qreal cy) {
    QPainterPath e;
    e.moveTo(cx - 21, cy);
    e.quadTo(cx, cy - 24, cx + 21, cy);
    e.quadTo(cx, cy + 24, cx - 21, cy);
    k.stroke(e, 7);
    k.circle(cx, cy, 7.5);
}

void go_and_see(const Ink& k) {
    eye(k, -23, -16);
    eye(k, 23, -16);
    // footprints below the eyes
    for (qreal x : {-14.0, 14.0}) {
        // The left foot sits 4 units lower, which suggests a step.
        const qreal dy = x < 0 ? 4 : 0;
        QPainterPath sole;
        sole.addEllipse(QRectF(x - 7, 14 + dy, 14, 20));
        k.fill(sole);
        k.circle(x, 40 + dy, 5.5);
    }
}

void heijunka(const Ink& k) {
    k.rect_stroke(-42, -36, 84, 72, 2, 7);
    for (qreal y : {-12.0, 12.0}) k.line(-42, y, 42, y, 5);
    for (qreal x : {-21.0, 0.0, 21.0}) k.line(x, -36, x, 36, 5);
    // cards in some slots: a levelled pattern
    const int cells[][2] = {{0, 0}, {2, 0}, {1, 1}, {3, 1}, {0, 2}, {2, 2}};
    // Each pair is column and row in a grid of 4 by 3 slots, 21 wide and 24 high. {3, 1} gives x
    // 26 to 37 and y -7 to 7, inset by 5 on every side.
    for (const auto& s : cells) k.rect(-37 + s[0] * 21, -31 + s[1] * 24, 11, 14);
}

void kanban_objekt(const Ink& k) {
    // container with a kanban card in its label pocket
    k.polygon({P(-44, -16), P(44, -16), P(36, 34), P(-36, 34)});
    // The cut-out forms the label; the two ink bars on it stand for its text.
    k.rect_bg(-16, -6, 32, 26, 2);
    k.rect(-10, -1, 20, 5);
    k.rect(-10, 9, 14, 5);
    k.rect(-26, -40, 24, 20, 2);  // goods peeking out
    k.rect(4, -36, 22, 16, 2);
}

// A card with its top right corner cut off. With x = -40, w = 80 and cut = 18 the slant runs from
// x = 22 to 40.
void card_shape(const Ink& k, qreal x, qreal y, qreal w, qreal h, qreal cut) {
    QPainterPath card;
    card.moveTo(x, y);
    card.lineTo(x + w - cut, y);
    card.lineTo(x + w, y + cut);
    card.lineTo(x + w, y + h);
    card.lineTo(x, y + h);
    card.closeSubpath();
    // Filling with background first hides whatever lies behind, so overlapping cards must be drawn
    // from back to front.
    k.fill_bg(card);
    k.stroke(card, 7);
}

void signal_kanban(const Ink& k) {
    // A triangle pointing down, with a bar and a dot that form an exclamation mark.
    k.polygon_stroke({P(-42, -30), P(42, -30), P(0, 40)}, 8);
    k.rect(-4, -18, 8, 26, 3);
    k.circle(0, 18, 5);
}

void produktions_kanban(const Ink& k) {
    card_shape(k, -40, -30, 80, 60, 18);
    // Same card as in entnahme_kanban; only the letter tells the two apart.
    k.glyph(QStringLiteral("P"), -2, 3, 36);
}

void entnahme_kanban(const Ink& k) {
    card_shape(k, -40, -30, 80, 60, 18);
    k.glyph(QStringLiteral("E"), -2, 3, 36);
}

void kanban_kasten(const Ink& k) {
    // Both cards end at y = -6, the top edge of the box, which is drawn afterwards and covers
    // their lower strokes.
    card_shape(k, -26, -44, 26, 38, 8);
    card_shape(k, 2, -38, 26, 32, 8);
    k.rect(-40, -6, 80, 44, 3);
    k.rect_bg(-14, 6, 28, 8, 2);
}

void kanban_buendelung(const Ink& k) {
    // a stack of cards tied together by one band
    card_shape(k, -38, -36, 58, 40, 12);
    card_shape(k, -29, -22, 58, 40, 12);
    card_shape(k, -20, -8, 58, 40, 12);
    // The background strip is 4 units wider on each side than the band, which keeps it visible
    // across the outlines. Both must follow the cards.
    k.rect_bg(-9, -44, 20, 86);
    k.rect(-5, -44, 12, 86, 3);
}

// --- rhombs (stores) ---

void lager(const Ink& k) {
    k.polygon({P(-44, -10), P(0, -42), P(44, -10), P(44, 40), P(-44, 40)});
    // The gate reaches the lower edge of the house at y = 40, so it is open at the bottom.
    k.rect_bg(-22, 2, 44, 38);
    for (qreal y : {9.0, 19.0, 29.0}) k.line(-22, y, 22, y, 5);
}

void supermarkt(const Ink& k) {
    // shelving open to the left
    k.polyline({P(-34, -38), P(32, -38), P(32, 38), P(-34, 38)}, 9);
    k.line(-34, -12, 32, -12, 9);
    k.line(-34, 13, 32, 13, 9);
    k.rect(-26, -32, 14, 14, 2);
    k.rect(-6, -32, 14, 14, 2);
    k.rect(-26, -6, 14, 14, 2);
    k.rect(-26, 19, 14, 14, 2);
    k.rect(-6, 19, 14, 14, 2);
}

void puffer(const Ink& k) {
    // Two crates stand side by side and the third sits centred above their gap. Each is first
    // cleared with a margin of 3, so the crates never touch.
    for (const P& c : {P(-38, 6), P(2, 6), P(-18, -32)}) {
        k.rect_bg(c.x() - 3, c.y() - 3, 42, 38, 3);
        k.rect(c.x(), c.y(), 36, 32, 3);
        k.rect_bg(c.x() + 12, c.y(), 12, 8);
    }
}

void ablage(const Ink& k) {
    // a shelf with two levels and goods on them
    k.line(-40, -44, -40, 44, 8);
    k.line(40, -44, 40, 44, 8);
    k.line(-40, -6, 40, -6, 7);
    k.line(-40, 36, 40, 36, 7);
    // Goods end half a unit above the stroke of their shelf: here at y = -10, with the shelf's
    // upper edge at -9.5.
    k.rect(-30, -34, 24, 24, 2);
    k.rect(0, -26, 18, 16, 2);
    k.rect(-28, 10, 18, 22, 2);
    k.rect(-4, 14, 32, 18, 2);
}

void kommissionieren(const Ink& k) {
    // picking list on a clipboard
    k.rect_stroke(-32, -36, 60, 80, 4, 7);
    k.rect(-14, -44, 24, 14, 3);
    for (qreal y : {-14.0, 6.0, 26.0}) {
        // y grows downwards, so the stroke dips by 6 and then rises by 12, which makes a tick.
        k.polyline({P(-22, y), P(-16, y + 6), P(-6, y - 6)}, 6);
        k.line(2, y, 18, y, 6);
    }
}

// Shared by auspacken and einpacken, which differ only in the direction of the arrow. The two
// flaps mirror each other.
void open_box(const Ink& k) {
    k.rect(-36, 2, 72, 40, 2);
    k.polygon({P(-36, 2), P(-48, -14), P(-40, -18), P(-28, 2)});
    k.polygon({P(36, 2), P(48, -14), P(40, -18), P(28, 2)});
}

void auspacken(const Ink& k) {
    open_box(k);
    k.line(0, -4, 0, -32, 10);
    // The head spans y -50 to -28, so the round end of the shaft at -37 disappears inside it.
    k.arrow_head(0, -50, 0, -1, 22);
}

void einpacken(const Ink& k) {
    open_box(k);
    k.line(0, -50, 0, -22, 10);
    // Points down and stops at y = -2, just above the rim of the box at 2.
    k.arrow_head(0, -2, 0, 1, 22);
}

// Built on the first call and kept until the program ends. The keys are the catalog names and must
// match exactly, including case and spelling such as "Hubstabler"; a new pictogram needs an entry
// here to be reachable.
const std::map<std::string, std::function<void(const Ink&)>>& pictograms() {
    static const std::map<std::string, std::function<void(const Ink&)>> table = {
        {"GLEICH", gleich},
        {"UNKLAR", unklar},
        {"Verbinder einfach", verbinder},
        {"Schiff", schiff},
        {"Flugzeug", flugzeug},
        {"Zug", zug},
        {"LKW", lkw},
        {"E-Trolly", e_trolly},
        {"Stapler", stapler},
        {"Hubstabler", hubstapler},
        {"Route", route},
        {"FTS", fts},
        {"Haengebahn", haengebahn},
        {"Foerderband", foerderband},
        {"Rollenband", rollenband},
        {"Roboterarm", roboterarm},
        {"Hubameise", hubameise},
        {"Handwagen", handwagen},
        {"Mensch", mensch},
        {"Humanoid", humanoid},
        {"IT-Verbindung", it_verbindung},
        {"Email", email},
        {"Zettel", zettel},
        {"Telefon", telefon},
        {"Messenger", messenger},
        {"OneNote-Teams", onenote_teams},
        {"Excel", excel},
        {"Meeting", meeting},
        {"Go&See", go_and_see},
        {"Plantafel Heijunka", heijunka},
        {"Kanban-Objekt", kanban_objekt},
        {"Signal-Kanban", signal_kanban},
        {"Produktions-Kanban", produktions_kanban},
        {"Entnahme-Kanban", entnahme_kanban},
        {"Kanban-Kasten", kanban_kasten},
        {"Kanban-Buendelung", kanban_buendelung},
        {"Lager", lager},
        {"Supermarkt", supermarkt},
        {"Puffer", puffer},
        {"Ablage", ablage},
        {"Kommissionieren", kommissionieren},
        {"Auspacken", auspacken},
        {"Einpacken", einpacken},
    };
    return table;
}

}  // namespace

bool draw_pictogram(const std::string& name, const Ink& ink) {
    const auto& table = pictograms();
    // An unknown name returns false before anything is painted, so the caller's painter stays
    // untouched.
    const auto it = table.find(name);
    if (it == table.end()) return false;
    it->second(ink);
    return true;
}

}  // namespace resgen
