#include "canvas/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace quom {
namespace {

ItemOptions filled(const std::string& color) {
    ItemOptions o;
    o.fill = color;
    return o;
}

ItemOptions text_options(const std::string& text, Anchor anchor = Anchor::Center) {
    ItemOptions o;
    o.fill = "#000000";
    o.text = text;
    o.anchor = anchor;
    return o;
}

ItemOptions outlined(double width = 1) {
    ItemOptions o;
    o.outline = "#000000";
    o.width = width;
    return o;
}

TEST(CanvasStacking, QueriesFollowCreateRaiseAndLower) {
    Canvas c;
    ItemId a = c.create_rectangle(0, 0, 100, 100, filled("#ff0000"), {"shape", "a"});
    ItemId b = c.create_rectangle(10, 10, 90, 90, filled("#00ff00"), {"shape", "b"});
    ItemId t = c.create_text(50, 50, text_options("x"), {"label"});
    ItemId d = c.create_oval(20, 20, 80, 80, filled("#0000ff"), {"shape", "d"});

    EXPECT_EQ(c.find_overlapping(50, 50, 50, 50), (std::vector<ItemId>{a, b, t, d}));
    EXPECT_EQ(c.find_withtag("shape"), (std::vector<ItemId>{a, b, d}));

    c.raise(a);
    EXPECT_EQ(c.find_overlapping(50, 50, 50, 50), (std::vector<ItemId>{b, t, d, a}));
    c.lower(d);
    EXPECT_EQ(c.find_all(), (std::vector<ItemId>{d, b, t, a}));
    EXPECT_EQ(c.find_withtag("all"), c.find_all());

    // Tag moves keep the order among the moved items and among the rest.
    c.raise_tag("shape");
    EXPECT_EQ(c.find_all(), (std::vector<ItemId>{t, d, b, a}));
    c.lower_tag("shape");
    EXPECT_EQ(c.find_all(), (std::vector<ItemId>{d, b, a, t}));
    EXPECT_LT(c.item(d)->z, c.item(b)->z);
}

TEST(CanvasItems, IdsAreNeverReusedAndTagsStayIndexed) {
    Canvas c;
    ItemId a = c.create_line({0, 0, 10, 10}, filled("#000000"), {"connector", "connector_1"});
    ItemId b = c.create_line({0, 0, 10, 10}, filled("#000000"), {"connector", "connector_2"});
    ItemId e = c.create_rectangle(0, 0, 5, 5, filled("#000000"), {"box", "box_1", "box"});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c.tags(e), (std::vector<std::string>{"box", "box_1"}));  // duplicates dropped

    c.delete_item(b);
    EXPECT_FALSE(c.exists(b));
    EXPECT_EQ(c.bbox(b), std::nullopt);
    EXPECT_TRUE(c.coords(b).empty());
    ItemId f = c.create_line({0, 0, 1, 1}, filled("#000000"), {"connector"});
    EXPECT_GT(f, e);

    c.delete_tag("connector");
    EXPECT_EQ(c.find_all(), std::vector<ItemId>{e});
    EXPECT_TRUE(c.find_withtag("connector").empty());

    c.add_tag(e, "selected");
    c.add_tag(e, "selected");
    EXPECT_EQ(c.tags(e), (std::vector<std::string>{"box", "box_1", "selected"}));
    EXPECT_EQ(c.find_withtag("selected"), std::vector<ItemId>{e});
    c.remove_tag(e, "box");
    EXPECT_TRUE(c.find_withtag("box").empty());
    EXPECT_FALSE(c.has_tag(e, "box"));

    c.clear();
    EXPECT_EQ(c.size(), 0u);
    EXPECT_GT(c.create_line({0, 0, 1, 1}, {}, {}), f);
}

// Tags whose last item goes give their place in the tag table to the next
// new tags: those answer to their own names and take their own layers.
TEST(CanvasItems, ATagWithoutItemsLeavesNoTraceInTheTagsThatFollow) {
    Canvas c;
    c.set_layering_order({"top"}, "");
    const ItemId a = c.create_line({0, 0, 1, 1}, {}, {"gone", "also_gone"});
    const ItemId kept = c.create_line({0, 0, 1, 1}, {}, {"plain"});
    c.delete_item(a);
    const ItemId b = c.create_line({0, 0, 1, 1}, {}, {"top", "new"});
    const ItemId d = c.create_line({0, 0, 1, 1}, {}, {"plain"});
    c.apply_layering();
    EXPECT_TRUE(c.find_withtag("gone").empty());
    EXPECT_TRUE(c.find_withtag("also_gone").empty());
    EXPECT_FALSE(c.has_tag(b, "gone"));
    EXPECT_EQ(c.tags(b), (std::vector<std::string>{"top", "new"}));
    EXPECT_EQ(c.find_withtag("new"), std::vector<ItemId>{b});
    EXPECT_EQ(c.find_all(), (std::vector<ItemId>{kept, d, b}));  // "top" raises b above the later d

    // Taking a tag off and putting it back keeps the item in the tag.
    c.remove_tag(b, "new");
    c.add_tag(b, "new");
    c.add_tag(kept, "top");
    c.apply_layering();
    EXPECT_EQ(c.tags(b), (std::vector<std::string>{"top", "new"}));
    EXPECT_EQ(c.find_withtag("new"), std::vector<ItemId>{b});
    EXPECT_EQ(c.find_withtag("top"), (std::vector<ItemId>{kept, b}));
    EXPECT_EQ(c.find_all().front(), d);

    // More tags than an item keeps in place, and a copy of such an item.
    const std::vector<std::string> seven = {"a", "b", "c", "d", "e", "f", "g"};
    const ItemId many = c.create_line({0, 0, 1, 1}, {}, seven);
    EXPECT_EQ(c.tags(many), seven);
    c.remove_tag(many, "c");
    c.add_tag(many, "h");
    const std::vector<std::string> after = {"a", "b", "d", "e", "f", "g", "h"};
    EXPECT_EQ(c.tags(many), after);
    const Item copy = *c.item(many);
    EXPECT_TRUE(std::equal(copy.tags.begin(), copy.tags.end(), c.item(many)->tags.begin(), c.item(many)->tags.end()));
    EXPECT_EQ(c.find_withtag("h"), std::vector<ItemId>{many});
    EXPECT_TRUE(c.find_withtag("c").empty());
}

// A tag's members through growth past the short list, deletes in between,
// emptying and refilling: the index answers like a plain list of the items.
TEST(CanvasItems, LargeTagsStayExactThroughCreatesAndDeletes) {
    Canvas c;
    std::mt19937 rng(3);
    std::vector<ItemId> live;
    auto expect_index = [&](const char* when) {
        std::vector<ItemId> found = c.find_withtag("common"), want = live;
        std::sort(found.begin(), found.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << when;
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i)
            live.push_back(c.create_rectangle(i, 0, i + 1, 1, {}, {"common", "own_" + std::to_string(i % 40)}));
        expect_index("after creating");
        std::shuffle(live.begin(), live.end(), rng);
        for (std::size_t i = 0; i < live.size() / 2 + 7; ++i) c.delete_item(live[i]);
        live.erase(live.begin(), live.begin() + static_cast<std::ptrdiff_t>(live.size() / 2 + 7));
        expect_index("after deleting");
        c.remove_tag(live.front(), "common");
        live.erase(live.begin());
        expect_index("after removing the tag");
    }
    c.delete_tag("common");
    live.clear();
    expect_index("after deleting the tag");
    EXPECT_EQ(c.size(), 3u);  // the items that lost the tag stay
    live.push_back(c.create_line({0, 0, 1, 1}, {}, {"common"}));
    expect_index("refilled");
}

// Deleted items' memory is reused, and short coordinate lists live in the
// item itself: nothing of an earlier item or an earlier, longer list may show.
TEST(CanvasItems, NewItemsInReusedPlacesAreExactlyAsCreated) {
    Canvas used, fresh;
    std::vector<ItemId> old;
    for (int i = 0; i < 40; ++i) {
        ItemOptions o = text_options("Alt " + std::to_string(i), Anchor::NW);
        o.outline = "#ff0000";
        o.dash = {4, 2};
        o.hidden = i % 2 == 0;
        old.push_back(used.create_text(i, i, o, {"old", "old_" + std::to_string(i)}));
        old.push_back(used.create_polygon({0, 0, 9, 0, 9, 9, 0, 9, 0, 5, 2, 2}, outlined(3), {"old"}));
    }
    for (ItemId id : old) used.delete_item(id);

    auto build = [](Canvas& c) {
        std::vector<ItemId> ids;
        ids.push_back(c.create_text(5, 5, text_options("Neu"), {"new"}));
        ids.push_back(c.create_rectangle(0, 0, 20, 10, filled("#00ff00"), {"new"}));
        ids.push_back(c.create_line({0, 0, 1, 1, 2, 0, 3, 1, 4, 0, 5, 1}, {}, {}));  // beyond the inline size
        c.set_coords(ids[2], {7, 7, 8, 8});                                            // and back within it
        c.set_coords(ids[1], std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
        c.move(ids[1], 1, 1);
        return ids;
    };
    const std::vector<ItemId> a = build(used), b = build(fresh);
    EXPECT_EQ(used.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        const Item& x = *used.item(a[i]);
        const Item& y = *fresh.item(b[i]);
        EXPECT_EQ(x.coords, y.coords) << i;
        EXPECT_EQ(x.bbox, y.bbox) << i;
        EXPECT_EQ(used.tags(a[i]), fresh.tags(b[i])) << i;
        EXPECT_EQ(x.options.text, y.options.text) << i;
        EXPECT_EQ(x.options.outline, y.options.outline) << i;
        EXPECT_EQ(x.options.dash, y.options.dash) << i;
        EXPECT_EQ(x.options.hidden, y.options.hidden) << i;
        EXPECT_EQ(x.text_hash, y.text_hash) << i;
    }
    EXPECT_EQ(used.coords(a[1]), (std::vector<double>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(used.coords(a[2]), (std::vector<double>{7, 7, 8, 8}));
    EXPECT_TRUE(used.find_withtag("old").empty());
}

TEST(CanvasItems, MovedItemsAreFoundAtTheirNewPlaceOnly) {
    Canvas c;
    ItemId r = c.create_rectangle(0, 0, 20, 20, filled("#000000"), {"box_1"});
    ItemId t = c.create_text(10, 10, text_options("Text"), {"box_1"});
    c.move_tag("box_1", 1000, 500);
    EXPECT_TRUE(c.find_overlapping(10, 10, 10, 10).empty());
    EXPECT_EQ(c.find_overlapping(1010, 510, 1010, 510), (std::vector<ItemId>{r, t}));
    EXPECT_EQ(c.coords(r), (std::vector<double>{1000, 500, 1020, 520}));

    c.set_coords(r, {-3000, -3000, -2990, -2990});  // far away, negative cells
    EXPECT_EQ(c.find_overlapping(-2995, -2995, -2995, -2995), std::vector<ItemId>{r});
    EXPECT_EQ(c.find_overlapping(1010, 510, 1010, 510), std::vector<ItemId>{t});

    // A huge item is found everywhere it covers.
    ItemId big = c.create_line({-100000, 7, 100000, 7}, filled("#000000"), {});
    EXPECT_EQ(c.find_overlapping(77777, 7, 77777, 7), std::vector<ItemId>{big});
}

// The spatial index is brought up to date lazily: a rebuild files every item
// into a dense grid (long thin items in row and column lists, huge ones in a
// list of their own, far outliers in a sparse overlay), items changed later
// go to the overlay, and too many of those bring the next rebuild. Whatever
// ran before, a query must see exactly the items whose boxes touch it.
TEST(CanvasItems, AreaQueriesMatchAFullScanAfterAnyMixOfChanges) {
    Canvas c;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-2000, 6000), size(1, 400), unit(0, 1);
    std::vector<ItemId> ids, long_lines;
    auto add_at = [&](double x, double y) {
        ids.push_back(c.create_rectangle(x, y, x + size(rng), y + size(rng), filled("#000000"), {"r"}));
    };
    auto add = [&] { add_at(pos(rng), pos(rng)); };
    // Across the whole map, like the background grid: row or column lists.
    auto add_long_line = [&](bool horizontal) {
        const double p = pos(rng);
        std::vector<double> xy = horizontal ? std::vector<double>{-2000, p, 6000, p + 20}
                                            : std::vector<double>{p, -2000, p + 20, 6000};
        long_lines.push_back(c.create_line(xy, filled("#000000"), {"r"}));
    };
    auto scale_all = [&](double f) {  // what a zoom step does to the items
        for (ItemId id : c.find_all()) {
            std::vector<double> xy = c.coords(id);
            for (double& v : xy) v *= f;
            c.set_coords(id, xy);
        }
    };
    auto compare = [&](const Rect& area, const char* step) {
        std::vector<ItemId> expected;
        for (ItemId id : c.find_all())
            if (c.bbox(id) && c.bbox(id)->intersects(area)) expected.push_back(id);
        std::vector<ItemId> found;
        for (const Item* it : c.items_in_area(area)) found.push_back(it->id);
        ASSERT_EQ(found, expected) << step << " at " << area.x1 << ", " << area.y1 << " - " << area.x2 << ", "
                                   << area.y2;
    };
    auto check = [&](const char* step, int queries = 20) {
        const std::vector<ItemId> all = c.find_all();
        for (int q = 0; q < queries; ++q) {
            const double x = pos(rng), y = pos(rng);
            ASSERT_NO_FATAL_FAILURE(compare(Rect{x, y, x + size(rng), y + size(rng)}, step));
            if (all.empty()) continue;
            // At a corner of some item, so that far-off items are asked for too.
            const std::optional<Rect> b = c.bbox(all[rng() % all.size()]);
            if (!b) continue;
            const double d = size(rng);
            ASSERT_NO_FATAL_FAILURE(compare(q % 2 ? Rect{b->x2, b->y2, b->x2 + d, b->y2 + d}
                                                  : Rect{b->x1 - d, b->y1 - d, b->x1, b->y1},
                                            step));
        }
        const double x = pos(rng), y = pos(rng);
        ASSERT_NO_FATAL_FAILURE(compare(Rect{x, y, x + 3000, y + 3000}, step));  // more cells than the overlay has
        ASSERT_NO_FATAL_FAILURE(compare(Rect{-1e13, -1e13, 1e13, 1e13}, step));  // wider than all cells
    };

    for (int i = 0; i < 600; ++i) add();
    for (int i = 0; i < 20; ++i) add_long_line(i % 2 == 0);
    const ItemId huge = c.create_line({-1e6, 100, 1e6, 100}, filled("#000000"), {"r"});
    ids.push_back(huge);
    check("created");
    for (ItemId id : ids) c.move(id, 37, -91);  // most items: a rebuild
    check("all moved");

    // Single changes after a rebuild: out of the dense grid into the overlay,
    // on within the overlay, long lines along and across their rows.
    for (int i = 0; i < 30; ++i) {
        const ItemId id = ids[rng() % ids.size()];
        if (i % 3 == 0)
            c.set_coords(id, {pos(rng), pos(rng), pos(rng), pos(rng)});
        else
            c.move(id, pos(rng) / 4, pos(rng) / 4);
        const ItemId line = long_lines[rng() % long_lines.size()];
        c.move(line, i % 2 ? 5 : 0, i % 2 ? 0 : 700);
        c.move(huge, 0, 300);
        check("a few moved", 3);
    }
    c.move(huge, -2e6, 0);  // a huge item moved is still found
    check("huge moved");

    scale_all(1.1);
    check("zoomed in");
    scale_all(1 / 1.1);
    check("zoomed out");
    scale_all(8);  // wide enough for coarser cells
    check("zoomed far in");
    scale_all(1 / 8.0);
    check("zoomed back");

    // Creations in small batches fill the overlay until a rebuild is due.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 40; ++i) add();
        check("overlay growing", 2);
    }
    // Long lines placed between rebuilds (a zoom step's swimlanes) are not
    // filed cell by cell; enough of them bring a rebuild too.
    for (int round = 0; round < 12; ++round) {
        for (int i = 0; i < 100; ++i) add_long_line(i % 2 == 0);
        check("long lines growing", 2);
        const ItemId line = long_lines[rng() % long_lines.size()];
        c.set_coords(line, {0, 0, 300, 300});  // and back to a few cells
        check("a long line shortened", 2);
    }

    // Items far from the rest: the dense grid covers the bulk, the overlay
    // the outliers (also after moving them), and a box of NaN is nowhere.
    add_at(1e9, 1e9);
    add_at(-1e12, 50);
    add_at(3e7, -3e7);
    ids.push_back(c.create_rectangle(std::nan(""), 0, 10, 10, filled("#000000"), {"r"}));
    for (ItemId id : c.find_all()) c.move(id, 1, 1);
    check("outliers");
    c.move(ids[ids.size() - 2], 0, -5e6);
    c.move(ids[ids.size() - 3], 1e6, 0);
    check("outliers moved");
    // Spread too wide for any cell size: the grid covers the middle.
    for (int i = 0; i < 600; ++i) add_at((unit(rng) - 0.5) * 2e8, (unit(rng) - 0.5) * 2e8);
    check("scattered");

    for (std::size_t i = 0; i < ids.size(); i += 3) c.delete_item(ids[i]);
    check("a third deleted");
    for (int round = 0; round < 4; ++round) {  // deletions enough to rebuild
        for (int i = 0; i < 300; ++i) add();
        for (ItemId id : c.find_withtag("r"))
            if (rng() % 2) c.delete_item(id);
        check("churn");
    }
    c.clear();
    add();
    check("after clear");
}

struct HitCase {
    const char* name;
    ItemKind kind;
    std::vector<double> coords;
    ItemOptions options;
    Rect query;
    bool hit;
};

// Shapes of 100 x 100 at the origin unless noted.
std::vector<HitCase> hit_cases() {
    ItemOptions arc = outlined(2);
    arc.start = 0;
    arc.extent = 90;  // the upper right quarter
    ItemOptions wide_line = filled("#000000");
    wide_line.width = 10;
    ItemOptions hidden = filled("#000000");
    hidden.hidden = true;
    std::vector<double> square{0, 0, 100, 100};
    std::vector<double> diamond{50, 0, 100, 50, 50, 100, 0, 50};
    return {
        {"unfilled rectangle inside", ItemKind::Rectangle, square, outlined(), {50, 50, 50, 50}, false},
        {"unfilled rectangle on border", ItemKind::Rectangle, square, outlined(), {100, 40, 100, 40}, true},
        {"unfilled rectangle within half width", ItemKind::Rectangle, square, outlined(4), {98.5, 40, 98.5, 40}, true},
        {"unfilled rectangle outside", ItemKind::Rectangle, square, outlined(), {102, 40, 102, 40}, false},
        {"unfilled rectangle inside query box", ItemKind::Rectangle, square, outlined(), {45, 45, 55, 55}, false},
        {"query box covering unfilled rectangle", ItemKind::Rectangle, square, outlined(), {-5, -5, 105, 105}, true},
        {"filled rectangle inside", ItemKind::Rectangle, square, filled("#ffffff"), {50, 50, 50, 50}, true},
        {"unfilled oval centre", ItemKind::Oval, square, outlined(), {50, 50, 50, 50}, false},
        {"unfilled oval border", ItemKind::Oval, square, outlined(), {0, 50, 0, 50}, true},
        {"filled oval centre", ItemKind::Oval, square, filled("#ffffff"), {50, 50, 50, 50}, true},
        {"filled oval bbox corner", ItemKind::Oval, square, filled("#ffffff"), {3, 3, 3, 3}, false},
        {"unfilled polygon centre", ItemKind::Polygon, diamond, outlined(), {50, 50, 50, 50}, false},
        {"unfilled polygon edge", ItemKind::Polygon, diamond, outlined(), {75, 25, 75, 25}, true},
        {"filled polygon centre", ItemKind::Polygon, diamond, filled("#ffffff"), {50, 50, 50, 50}, true},
        {"filled polygon bbox corner", ItemKind::Polygon, diamond, filled("#ffffff"), {5, 5, 5, 5}, false},
        {"line within half width", ItemKind::Line, {0, 0, 100, 0}, wide_line, {50, 4.9, 50, 4.9}, true},
        {"line beyond half width", ItemKind::Line, {0, 0, 100, 0}, wide_line, {50, 5.5, 50, 5.5}, false},
        {"line crossing query box", ItemKind::Line, {0, 0, 100, 100}, filled("#000000"), {40, 60, 60, 40}, true},
        {"arc on its curve", ItemKind::Arc, square, arc, {50 + 50 * 0.7071, 50 - 50 * 0.7071, 85.36, 14.64}, true},
        {"arc centre", ItemKind::Arc, square, arc, {50, 50, 50, 50}, false},
        {"arc outside its extent", ItemKind::Arc, square, arc, {0, 50, 0, 50}, false},
        {"filled arc still by outline", ItemKind::Arc, square, [] {
             ItemOptions o = outlined(2);
             o.fill = "#ffffff";
             return o;
         }(), {60, 40, 60, 40}, false},
        {"hidden filled rectangle", ItemKind::Rectangle, square, hidden, {50, 50, 50, 50}, false},
    };
}

TEST(CanvasHitTest, ShapesAreHitByOutlineOrArea) {
    for (const HitCase& hc : hit_cases()) {
        Canvas c;
        ItemId id = c.create(hc.kind, hc.coords, hc.options, {});
        std::vector<ItemId> found = c.find_overlapping(hc.query.x1, hc.query.y1, hc.query.x2, hc.query.y2);
        EXPECT_EQ(found == std::vector<ItemId>{id}, hc.hit) << hc.name;
    }
}

TEST(CanvasHitTest, TextAndImageAreHitByTheirBox) {
    Canvas c;
    ItemId t = c.create_text(0, 0, text_options("Hallo Welt", Anchor::NW), {});
    Rect b = *c.bbox(t);
    EXPECT_EQ(c.find_overlapping(b.x2 - 1, b.y2 - 1, b.x2 - 1, b.y2 - 1), std::vector<ItemId>{t});
    EXPECT_TRUE(c.find_overlapping(b.x2 + 1, 1, b.x2 + 1, 1).empty());

    ItemOptions io;
    io.image = QImage(40, 20, QImage::Format_ARGB32);
    io.image.fill(Qt::transparent);  // transparent pixels are still hit
    io.anchor = Anchor::Center;
    ItemId img = c.create_image(500, 500, io, {});
    EXPECT_EQ(c.bbox(img), (Rect{480, 490, 520, 510}));
    EXPECT_EQ(c.find_overlapping(481, 491, 481, 491), std::vector<ItemId>{img});

    ItemId empty = c.create_image(700, 700, {}, {});
    EXPECT_EQ(c.bbox(empty), std::nullopt);
    EXPECT_TRUE(c.find_overlapping(700, 700, 700, 700).empty());
}

TEST(CanvasGeometry, BoundingBoxesIncludeTheOutline) {
    Canvas c;
    ItemId r = c.create_rectangle(10, 20, 110, 70, outlined(4), {"g"});
    EXPECT_EQ(c.bbox(r), (Rect{8, 18, 112, 72}));
    ItemId plain = c.create_rectangle(0, 0, 10, 10, filled("#ffffff"), {"g"});
    EXPECT_EQ(c.bbox(plain), (Rect{0, 0, 10, 10}));
    ItemOptions line = filled("#000000");
    line.width = 2;
    ItemId l = c.create_line({300, 5, 200, 50, 250, 0}, line, {"g"});
    EXPECT_EQ(c.bbox(l), (Rect{199, -1, 301, 51}));
    EXPECT_EQ(c.bbox_tag("g"), (Rect{0, -1, 301, 72}));

    // The arc's box covers only the swept part of the circle.
    ItemOptions arc = outlined(2);
    arc.start = 90;
    arc.extent = 90;
    ItemId a = c.create_arc(0, 0, 100, 100, arc, {});
    EXPECT_EQ(c.bbox(a), (Rect{-1, -1, 51, 51}));

    c.set_hidden(plain, true);
    EXPECT_EQ(c.bbox(plain), std::nullopt);
    EXPECT_EQ(c.bbox(9999), std::nullopt);
}

TEST(CanvasItems, EveryChangeIsReported) {
    Canvas c;
    int changes = 0;
    c.on_changed = [&] { ++changes; };
    ItemId r = c.create_rectangle(0, 0, 10, 10, {}, {});
    std::uint64_t rev = c.revision();
    c.move(r, 5, 5);
    c.set_fill(r, "#ff0000");
    c.configure(r, [](ItemOptions& o) { o.width = 3; });
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(c.revision(), rev + 3);
    EXPECT_EQ(c.options(r)->width, 3);
}

}  // namespace
}  // namespace quom

namespace quom {

// The background grid must give a painter exactly the lines that line items
// at the same places would: the same set for any area, with the same boxes.
TEST(CanvasBackgroundGrid, AreaQueriesMatchLineItemsAtTheSamePlaces) {
    struct World { int step; double width, height; };
    const World worlds[] = {{20, 440, 310}, {22, 484.4, 341}, {6, 132, 93}, {4, 97.9, 50}};
    const Rect areas[] = {{0, 0, 0, 0},        {-50, -50, -0.6, -0.6}, {-50, -50, -0.5, -0.5}, {19.5, 5, 20.5, 6},
                          {20.5, 5, 21, 6},   {10.1, 10.1, 19.4, 19.4}, {100, -10, 180, 400},  {-1e9, -1e9, 1e9, 1e9},
                          {430, 300, 600, 600}, {600, 600, 700, 700},    {55.5, 33.25, 1.5, 2.5}};
    for (const World& w : worlds) {
        Canvas items;
        ItemOptions look;
        look.fill = "#e0e0e0";
        look.width = 1;
        for (int x = 0; x <= static_cast<int>(w.width); x += w.step)
            items.create_line({double(x), 0, double(x), w.height}, look, {});
        for (int y = 0; y <= static_cast<int>(w.height); y += w.step)
            items.create_line({0, double(y), w.width, double(y)}, look, {});
        Canvas grid;
        grid.set_background_grid({w.step, w.width, w.height, look});
        for (const Rect& area : areas) {
            const std::vector<const Item*> expected = items.items_in_area(area);
            const std::vector<Item> lines = grid.grid_lines_in_area(area);
            ASSERT_EQ(lines.size(), expected.size()) << w.step << " " << area.x1 << "," << area.y1;
            for (std::size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].coords, expected[i]->coords.to_vector());
                EXPECT_EQ(lines[i].bbox, expected[i]->bbox);
                EXPECT_EQ(lines[i].options.fill, look.fill);
            }
        }
    }
}

TEST(CanvasBackgroundGrid, AHugeWorldGivesOnlyTheLinesOfTheView) {
    Canvas c;
    c.set_background_grid({20, 2e7, 2e7, {.fill = "#e0e0e0"}});
    const std::vector<Item> lines = c.grid_lines_in_area({1e7, 1e7, 1e7 + 1600, 1e7 + 1000});
    EXPECT_EQ(lines.size(), 81u + 51u);
    EXPECT_EQ(c.find_all(), std::vector<ItemId>{});
    c.clear();
    EXPECT_EQ(c.background_grid().step, 20);
}

}  // namespace quom
