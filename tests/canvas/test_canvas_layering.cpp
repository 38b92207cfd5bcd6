/*
 * Checks that the canvas keeps its items stacked as a slow, literal model does. The fixture
 * applies each creation to both the canvas and the model, and the tests make every later edit on
 * both sides, so the two stay comparable only while each change is made twice. Restoring the
 * layering is likewise a pair of calls, after which the canvas's item lists are compared with the
 * model's stack. One test follows a fixed scenario, one a long random sequence, and the last
 * checks the rank stored on single items.
 */
#include "canvas/Canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

namespace quom {
namespace {

// Listed from bottom to top: each tag is raised above everything raised before it, so an item ends
// up at the level of its last tag in this list.
const std::vector<std::string> kOrder = {
    "swimlane_topline", "box",          "rhomb",          "rhomb_label",        "frame_square",  "frame_box",
    "frame_text",       "frame_handle", "meander_alignment_guide",              "meander_sum",   "meander",
    "connection_line",  "connection_arrow", "connection_dot", "connection_mid", "connection_symbol",
    "connection_port",  "connection_label", "knotenpunkt",  "schrittmacher",      "zeitspreizung", "wartezeit",
    "engpass",          "prioritaet",   "box_port",       "swimlane_rect",      "swimlane_textimage",
    "swimlane_handle"};

// Tag lists as elements give them; several carry more than one tag of the
// order, which is where a single rank per item would go wrong.
const std::vector<std::vector<std::string>> kTagSets = {
    {"grid"},
    {},
    {"rubberband"},
    {"box", "box_3", "produktion"},
    {"box", "box_3", "box_port"},
    {"box", "box_7", "schrittmacher"},
    {"box", "box_8", "knotenpunkt", "box_port"},
    {"rhomb", "rhomb_2"},
    {"rhomb", "rhomb_2", "rhomb_label"},
    {"rhomb", "rhomb_2", "connection_symbol"},
    {"rhomb", "rhomb_2", "connection_port"},
    {"connection", "connection_5", "connection_line"},
    {"connection", "connection_5", "connection_mid"},
    {"connection", "connection_5", "connection_mid", "connection_symbol"},
    {"connection", "connection_5", "connection_symbol"},
    {"frame", "frame_1", "frame_square"},
    {"frame", "frame_1", "frame_text"},
    {"meander", "meander_1"},
    {"meander_sum", "meander_sum_1", "meander"},
    {"swimlane", "swimlane_1", "swimlane_topline"},
    {"swimlane", "swimlane_1", "swimlane_rect"},
    {"grid", "box"},
};

// The restoration done literally: lower the grid, then raise tag by tag.
struct Reference {
    // Front is the bottom of the stack, back is the top.
    std::vector<ItemId> stack;
    std::map<ItemId, std::vector<std::string>> tags;

    bool has(ItemId id, const std::string& tag) const {
        const auto& t = tags.at(id);
        return std::find(t.begin(), t.end(), tag) != t.end();
    }
    // The partition puts items satisfying pred first, so raising selects the untagged ones and
    // lowering the tagged ones. It must be stable, since both groups keep their inner order.
    void move_tag(const std::string& tag, bool to_top) {
        auto pred = [&](ItemId id) { return has(id, tag) != to_top; };
        std::stable_partition(stack.begin(), stack.end(), pred);
    }
    void move_one(ItemId id, bool to_top) {
        std::erase(stack, id);
        if (to_top)
            stack.push_back(id);
        else
            stack.insert(stack.begin(), id);
    }
    // Earlier raises still decide between items sharing their last tag. Of {"box", "box_3",
    // "box_port"} and {"box", "box_8", "knotenpunkt", "box_port"}, the second ends higher:
    // "knotenpunkt" lifts it over the first, and the "box_port" raise keeps that order. An item
    // tagged both "grid" and "box" is lowered, then raised with the boxes.
    void restore() {
        move_tag("grid", false);
        for (const std::string& tag : kOrder) move_tag(tag, true);
    }
};

class Layering : public ::testing::Test {
protected:
    Layering() { canvas.set_layering_order(kOrder, "grid"); }

    ItemId create(std::size_t tag_set) {
        ItemId id = canvas.create_rectangle(0, 0, 10, 10, {}, kTagSets[tag_set]);
        ref.stack.push_back(id);
        ref.tags[id] = kTagSets[tag_set];
        return id;
    }

    Canvas canvas;
    Reference ref;
};

TEST_F(Layering, EqualsTagByTagRaisesIncludingLaterCreationsAndRaises) {
    // Created in reverse, so creation order differs from the table's order.
    for (std::size_t i = kTagSets.size(); i-- > 0;) create(i);
    canvas.apply_layering();
    ref.restore();
    // Created after the restoration: these stay on top in creation order.
    create(0);
    create(4);
    ItemId mid = create(13);
    // mid is the 25th creation, so with consecutive ids this is the 15th, made from tag set 7,
    // {"rhomb", "rhomb_2"}.
    canvas.raise(mid - 10);
    ref.move_one(mid - 10, true);
    create(1);
    EXPECT_EQ(canvas.find_all(), ref.stack);

    canvas.apply_layering();
    ref.restore();
    EXPECT_EQ(canvas.find_all(), ref.stack);
    // Every rectangle covers (0, 0) to (10, 10), so this point hits them all.
    EXPECT_EQ(canvas.find_overlapping(5, 5, 5, 5), ref.stack);
    EXPECT_EQ(canvas.find_withtag("grid").front(), ref.stack.front());
}

TEST_F(Layering, RandomEditSequencesMatchTheReference) {
    std::mt19937 rng(20240611);
    // n must not be 0, as n - 1 would wrap around; the empty-stack test below guards the picks
    // from the stack.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    for (int step = 0; step < 2000; ++step) {
        const std::size_t op = pick(100);
        if (op < 35 || ref.stack.empty()) {
            create(pick(kTagSets.size()));
        } else if (op < 60) {
            canvas.apply_layering();
            ref.restore();
        } else if (op < 68) {
            ItemId id = ref.stack[pick(ref.stack.size())];
            bool top = pick(2) == 0;
            top ? canvas.raise(id) : canvas.lower(id);
            ref.move_one(id, top);
        } else if (op < 74) {
            const std::string& tag = kOrder[pick(kOrder.size())];
            bool top = pick(2) == 0;
            top ? canvas.raise_tag(tag) : canvas.lower_tag(tag);
            ref.move_tag(tag, top);
        } else if (op < 82) {
            ItemId id = ref.stack[pick(ref.stack.size())];
            const std::string& tag = kOrder[pick(kOrder.size())];
            auto& tags = ref.tags[id];
            // Toggling keeps a tag from being listed twice. The stack stays as it is: a changed
            // tag moves the item only at a later restore or tag move.
            if (ref.has(id, tag)) {
                canvas.remove_tag(id, tag);
                std::erase(tags, tag);
            } else {
                canvas.add_tag(id, tag);
                tags.push_back(tag);
            }
        } else if (op < 90) {
            ItemId id = ref.stack[pick(ref.stack.size())];
            canvas.delete_item(id);
            std::erase(ref.stack, id);
            ref.tags.erase(id);
        } else if (op < 97) {
            ASSERT_EQ(canvas.find_all(), ref.stack) << "step " << step;
        } else {
            // Reads through a tag must see the same order.
            std::vector<ItemId> expected;
            for (ItemId id : ref.stack)
                if (ref.has(id, "box")) expected.push_back(id);
            ASSERT_EQ(canvas.find_withtag("box"), expected) << "step " << step;
        }
    }
    // The last steps may have been edits with no comparison after them.
    EXPECT_EQ(canvas.find_all(), ref.stack);
}

TEST_F(Layering, RankFollowsTheLastOrderTag) {
    ItemId grid = create(0);
    ItemId plain = create(1);
    ItemId port = create(4);
    // Ranks are already set without apply_layering: -1 for the lowered tag, 0 for no listed tag,
    // otherwise the 1-based position of the last listed one. Without "box_port", the port item
    // falls back to "box", position 2.
    EXPECT_EQ(canvas.item(grid)->rank, -1);
    EXPECT_EQ(canvas.item(plain)->rank, 0);
    EXPECT_EQ(canvas.item(port)->rank, 25);  // "box_port" is the 25th tag
    canvas.remove_tag(port, "box_port");
    EXPECT_EQ(canvas.item(port)->rank, 2);
}

}  // namespace
}  // namespace quom
