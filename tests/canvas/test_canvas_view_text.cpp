#include "canvas/Canvas.h"
#include "canvas/CanvasRenderer.h"
#include "canvas/Fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace quom {
namespace {

class View : public ::testing::Test {
protected:
    View() {
        canvas.set_scroll_region({0, 0, 1000, 800});
        canvas.set_viewport_size(200, 100);
        canvas.on_view_changed = [this] { ++view_changes; };
    }
    Canvas canvas;
    int view_changes = 0;
};

TEST_F(View, MovetoAndFractionsStayInsideTheRegion) {
    canvas.xview_moveto(0.5);
    EXPECT_EQ(canvas.view_x(), 500);
    EXPECT_EQ(canvas.xview(), (std::pair<double, double>{0.5, 0.7}));
    EXPECT_EQ(canvas.canvasx(15), 515);
    canvas.xview_moveto(1.0);
    EXPECT_EQ(canvas.view_x(), 800);
    canvas.yview_moveto(-0.3);
    EXPECT_EQ(canvas.view_y(), 0);
    EXPECT_EQ(canvas.yview(), (std::pair<double, double>{0.0, 0.125}));
    EXPECT_EQ(view_changes, 2);  // the clamped y move changed nothing

    // A viewport larger than the region puts the view at the region's origin.
    canvas.set_scroll_region({-50, -40, 100, 60});
    canvas.set_viewport_size(400, 300);
    canvas.xview_moveto(0.7);
    EXPECT_EQ(canvas.view_x(), -50);
    EXPECT_EQ(canvas.view_y(), -40);
    EXPECT_EQ(canvas.xview(), (std::pair<double, double>{0.0, 1.0}));
}

TEST_F(View, ScrollByUnitsPagesAndScanDrag) {
    canvas.xview_scroll(3);
    EXPECT_EQ(canvas.view_x(), 60);  // a unit is a tenth of 200
    canvas.yview_scroll(2, true);
    EXPECT_EQ(canvas.view_y(), 180);  // a page is 0.9 of 100
    canvas.xview_scroll(-100);
    EXPECT_EQ(canvas.view_x(), 0);

    canvas.scan_mark(100, 100);
    canvas.scan_dragto(90, 95);
    EXPECT_EQ(canvas.view_x(), 100);
    EXPECT_EQ(canvas.view_y(), 230);
    canvas.scan_dragto(97, 100, 1);  // relative to the mark, not to the last drag
    EXPECT_EQ(canvas.view_x(), 3);
    EXPECT_EQ(canvas.view_y(), 180);
    canvas.scan_dragto(-1000, -1000);
    EXPECT_EQ(canvas.view_x(), 800);
    EXPECT_EQ(canvas.view_y(), 700);
}

TEST(Fonts, MissingFamilyFallsBackAndSizesIgnoreTheScreen) {
    if (!QFontDatabase::hasFamily("Segoe UI")) {
        EXPECT_EQ(resolved_family("Segoe UI"), "DejaVu Sans");
    }
    EXPECT_EQ(resolved_family("DejaVu Sans Mono"), "DejaVu Sans Mono");
    Font f;
    f.size = 10;
    f.bold = true;
    QFont q = to_qfont(f);
    EXPECT_EQ(q.pixelSize(), 13);
    EXPECT_TRUE(q.bold());
    f.size = 7;
    EXPECT_EQ(to_qfont(f).pixelSize(), 9);
}

TEST(Fonts, TextBoxGrowsByWholeLinesWhenWrapped) {
    Font f;
    const double spacing = QFontMetricsF(to_qfont(f)).lineSpacing();
    Canvas c;
    ItemOptions o;
    o.text = "Durchlaufzeit Produktion";
    o.anchor = Anchor::NW;
    ItemId one = c.create_text(10, 20, o, {});
    Rect b1 = *c.bbox(one);
    EXPECT_DOUBLE_EQ(b1.x1, 10);
    EXPECT_DOUBLE_EQ(b1.y1, 20);
    EXPECT_DOUBLE_EQ(b1.height(), spacing);

    o.wrap_width = b1.width() * 0.7;  // room for the first word only
    ItemId two = c.create_text(10, 20, o, {});
    Rect b2 = *c.bbox(two);
    EXPECT_DOUBLE_EQ(b2.height(), 2 * spacing);
    EXPECT_LE(b2.width(), o.wrap_width);

    // A word wider than the wrap breaks between characters.
    o.text = "Wertstromanalyse";
    o.wrap_width = 30;
    EXPECT_GE(layout_text(o.text, f, 30).lines.size(), 3u);
    for (const QString& line : layout_text(o.text, f, 30).lines) EXPECT_FALSE(line.isEmpty());

    // Explicit newlines count, and the anchor places the whole block.
    o.text = "a\nb\nc";
    o.wrap_width = 0;
    o.anchor = Anchor::S;
    ItemId three = c.create_text(100, 100, o, {});
    Rect b3 = *c.bbox(three);
    EXPECT_DOUBLE_EQ(b3.height(), 3 * spacing);
    EXPECT_DOUBLE_EQ(b3.y2, 100);
    EXPECT_DOUBLE_EQ((b3.x1 + b3.x2) / 2, 100);

    c.set_text(three, "");
    EXPECT_EQ(c.bbox(three), std::nullopt);
    c.set_text(three, "a");
    c.move(three, 5, 0);
    EXPECT_DOUBLE_EQ(c.bbox(three)->height(), spacing);
}

// A paragraph of thousands of characters is wrapped from measured
// characters, not measured lines; its breaks are those a measured wrap
// makes, no word is lost, and no line is wider than the wrap width.
TEST(Fonts, ALongParagraphBreaksWhereAMeasuredOneDoes) {
    const Font f;
    const QFontMetricsF fm(to_qfont(f));
    const double wrap = 150;
    std::string words;
    for (int i = 0; words.size() < 6000; ++i)
        words += std::string(i % 3 ? "Wertstromanalyse " : "AV To Wa Durchlaufzeit ") + std::to_string(i) + " ";
    words.pop_back();
    const std::string prefix = words.substr(0, words.rfind(' ', 1500));  // short: measured line by line
    const std::vector<QString> exact = layout_text(prefix, f, wrap).lines;
    const TextLayout& long_layout = layout_text(words, f, wrap);
    ASSERT_GT(exact.size(), 5u);
    for (std::size_t i = 0; i + 1 < exact.size(); ++i) EXPECT_EQ(long_layout.lines[i], exact[i]) << i;

    QStringList joined;
    double widest = 0;
    for (const QString& line : long_layout.lines) {
        joined << line;
        EXPECT_LE(fm.horizontalAdvance(line), wrap);
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    EXPECT_EQ(joined.join(QLatin1Char(' ')).toStdString(), words);
    EXPECT_NEAR(long_layout.width, widest, 2.0);

    // One word of thousands of letters breaks between characters, none lost.
    const std::string word(5000, 'x');
    const TextLayout& broken = layout_text(word, f, wrap);
    QString rejoined;
    for (const QString& line : broken.lines) {
        EXPECT_FALSE(line.isEmpty());
        EXPECT_LE(fm.horizontalAdvance(line), wrap);
        rejoined += line;
    }
    EXPECT_EQ(rejoined.toStdString(), word);
    EXPECT_GT(broken.lines.size(), 10u);
}

// A text of megabytes shows its beginning and "…" (cut between characters,
// not inside one); the item keeps the whole text.
TEST(Fonts, AHugeTextShowsItsBeginning) {
    const Font f;
    std::string text = "xxx";  // the 20,000th byte lies inside a "ß"
    while (text.size() < 100000) text += "Größe ";
    Canvas c;
    ItemOptions o;
    o.text = text;
    o.anchor = Anchor::NW;
    o.wrap_width = 150;
    const ItemId id = c.create_text(0, 0, o, {});
    EXPECT_EQ(c.text(id), text);
    const TextLayout& layout = layout_text(text, f, 150);
    QString shown;
    for (const QString& line : layout.lines) shown += (shown.isEmpty() ? "" : " ") + line;
    ASSERT_TRUE(shown.endsWith(QChar(0x2026)));
    shown.chop(1);
    EXPECT_TRUE(QString::fromStdString(text).startsWith(shown));
    EXPECT_EQ(shown.toUtf8().size(), 19999);
    EXPECT_LT(c.bbox(id)->height(), 2000 * QFontMetricsF(to_qfont(f)).lineSpacing());
}

// An elided label is measured again at every zoom step, first with its new
// font, then with its new width, and steps go back to levels seen before:
// each state shows and measures what eliding it afresh gives.
TEST(Fonts, ElidedTextFollowsFontAndWidthBackAndForth) {
    Canvas c;
    ItemOptions o;
    o.text = "Wertstrom-Abschnitt Endmontage\nzweite Zeile";
    o.anchor = Anchor::NW;
    o.font = Font{"Segoe UI", 10, false, false};
    o.elide_width = 200;
    const ItemId id = c.create_text(0, 0, o, {});
    const std::tuple<int, bool, double> steps[] = {{11, false, 220}, {10, false, 200}, {11, false, 220},
                                                   {9, false, 180},  {11, true, 220},  {10, false, 200},
                                                   {10, false, 90},  {10, false, 200}};
    for (const auto& [size, bold, width] : steps) {
        const Font font{"Segoe UI", size, bold, false};
        c.set_font(id, font);
        c.configure(id, [w = width](ItemOptions& opt) { opt.elide_width = w; });
        const QFontMetricsF fm(to_qfont(font));
        double widest = 0;
        QStringList lines;
        for (const QString& line : QString::fromStdString(o.text).split('\n')) {
            lines << fm.elidedText(line, Qt::ElideRight, width);
            widest = std::max(widest, fm.horizontalAdvance(lines.back()));
        }
        SCOPED_TRACE(std::to_string(size) + (bold ? " bold " : " ") + std::to_string(width));
        EXPECT_EQ(shown_text(*c.options(id)), lines.join('\n').toStdString());
        EXPECT_DOUBLE_EQ(c.bbox(id)->width(), widest);
    }
}

// A text placed again over an existing item must end exactly like the same
// text created there, whatever the item showed or carried before; a move
// alone must not change its size.
TEST(Fonts, PlacedTextEqualsTheSameTextCreatedAnew) {
    const Font small{"Segoe UI", 7, false, false}, bold{"Segoe UI", 12, true, false};
    struct Case {
        const char* name;
        std::function<void(Canvas&, ItemId)> before;
    };
    const Case cases[] = {
        {"untouched", [](Canvas&, ItemId) {}},
        {"other options set", [](Canvas& c, ItemId id) {
             c.configure(id, [](ItemOptions& o) {
                 o.outline = "#ff0000";
                 o.width = 3;
                 o.dash = {2, 2};
                 o.hidden = true;
                 o.fill = "#00ff00";
             });
         }},
        {"moved", [](Canvas& c, ItemId id) { c.move(id, 0.1, 1e5 + 0.3); }},
    };
    for (const Case& k : cases) {
        for (const auto& [text, font, wrap] : {std::tuple{"Drehen und Fräsen der Wellen", bold, 60.0},
                                               std::tuple{"Losgröße", small, 0.0}}) {
            Canvas c;
            ItemOptions first;
            first.text = "Bestand zwischen den Prozessen";
            first.font = small;
            first.wrap_width = 80;
            const ItemId id = c.create_text(10, 10, first, {"t"});
            k.before(c, id);
            const Canvas::TextLook look{.text = text, .fill = "#555555", .anchor = Anchor::NW, .font = font,
                                        .wrap_width = wrap};
            c.place_text(id, 123.4, 567.8, look);
            ItemOptions fresh;
            fresh.text = text;
            fresh.fill = "#555555";
            fresh.anchor = Anchor::NW;
            fresh.font = font;
            fresh.wrap_width = wrap;
            const ItemId ref = c.create_text(123.4, 567.8, fresh, {"t"});
            const Item& a = *c.item(id);
            const Item& b = *c.item(ref);
            SCOPED_TRACE(std::string(k.name) + ": " + text);
            EXPECT_EQ(a.coords, b.coords);
            EXPECT_EQ(a.options.text, b.options.text);
            EXPECT_EQ(a.options.fill, b.options.fill);
            EXPECT_EQ(a.options.outline, b.options.outline);
            EXPECT_EQ(a.options.width, b.options.width);
            EXPECT_EQ(a.options.dash, b.options.dash);
            EXPECT_EQ(a.options.hidden, b.options.hidden);
            EXPECT_EQ(a.options.font, b.options.font);
            EXPECT_EQ(a.options.wrap_width, b.options.wrap_width);
            EXPECT_EQ(a.bbox.x1, b.bbox.x1);
            EXPECT_EQ(a.bbox.y1, b.bbox.y1);
            EXPECT_EQ(a.bbox.x2, b.bbox.x2);
            EXPECT_EQ(a.bbox.y2, b.bbox.y2);
            // Moved back and forth far away, the size stays exact.
            c.place_text(id, 1e6 + 0.7, 3.3, look);
            c.place_text(id, 123.4, 567.8, look);
            EXPECT_EQ(c.item(id)->bbox.x2, b.bbox.x2);
            EXPECT_EQ(c.item(id)->bbox.y2, b.bbox.y2);
            EXPECT_EQ(c.find_overlapping(b.bbox.x2 - 1, b.bbox.y2 - 1, b.bbox.x2 - 1, b.bbox.y2 - 1),
                      (std::vector<ItemId>{id, ref}));
        }
    }
}

TEST(Renderer, DrawsVisibleItemsInStackingOrder) {
    Canvas c;
    ItemOptions red;
    red.fill = "#ff0000";
    ItemOptions blue;
    blue.fill = "#0000FF";
    ItemOptions hidden_green;
    hidden_green.fill = "#00ff00";
    hidden_green.hidden = true;
    ItemOptions dashed;
    dashed.fill = "#000000";
    dashed.width = 2;
    dashed.dash = {5, 5};
    ItemOptions ring;
    ring.outline = "#000000";
    ring.width = 1;
    ring.extent = 180;
    ItemOptions label;
    label.fill = "#000000";
    label.text = "Kunde";
    ItemId bottom = c.create_rectangle(10, 10, 60, 60, red, {});
    c.create_rectangle(30, 30, 90, 90, blue, {});
    c.create_rectangle(0, 0, 100, 100, hidden_green, {});
    c.create_line({0, 95, 100, 95}, dashed, {});
    c.create_arc(20, 20, 80, 80, ring, {});
    c.create_text(50, 5, label, {});

    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        render_canvas(c, p, {0, 0, 100, 100});
    }
    EXPECT_EQ(img.pixelColor(15, 40), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(45, 45), QColor(0, 0, 255));  // blue is above red
    EXPECT_EQ(img.pixelColor(85, 15), QColor(Qt::white));  // hidden green not drawn

    c.raise(bottom);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        render_canvas(c, p, {0, 0, 100, 100});
    }
    EXPECT_EQ(img.pixelColor(45, 45), QColor(255, 0, 0));
    // The dash pattern is in canvas units: 5 on, 5 off along the line.
    EXPECT_EQ(img.pixelColor(2, 95), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(7, 95), QColor(Qt::white));
}

}  // namespace
}  // namespace quom
