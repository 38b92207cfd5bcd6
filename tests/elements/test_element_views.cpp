#include "view/ElementViews.h"

#include <gtest/gtest.h>

#include <optional>

using namespace quom;

namespace {

std::optional<ElementRef> owner(const ItemOwners& owners, ItemId item) {
    const ElementRef* found = owners.find(item);
    return found ? std::optional<ElementRef>(*found) : std::nullopt;
}

const ElementRef box{ElementKind::Box, 1}, flow{ElementKind::Connection, 2}, rhomb{ElementKind::Rhomb, 3};

}  // namespace

// Items come in rising order as the canvas makes them, but an item may also
// be set again, be set below the last one, or be removed; the sweep of the
// gaps must keep every other item's owner.
TEST(ItemOwners, KeepsEveryOwnerThroughReplacementsOutOfOrderItemsAndSweeps) {
    ItemOwners owners;
    for (ItemId item = 10; item < 20; ++item) owners.set(item, box);
    owners.set(5, flow);    // below the last: inserted in place
    owners.set(12, rhomb);  // set again: replaced
    EXPECT_EQ(owner(owners, 5), flow);
    EXPECT_EQ(owner(owners, 12), rhomb);
    EXPECT_EQ(owner(owners, 19), box);
    EXPECT_FALSE(owner(owners, 7));
    EXPECT_FALSE(owner(owners, 20));

    owners.erase(13);
    owners.erase(13);  // twice: still one gap
    owners.erase(99);  // unknown: nothing
    EXPECT_FALSE(owner(owners, 13));
    owners.set(13, flow);  // a gap taken again
    EXPECT_EQ(owner(owners, 13), flow);

    // Removing most items sweeps the gaps; the rest keep their owners.
    for (ItemId item : {5, 10, 11, 13, 14, 15, 16, 17}) owners.erase(item);
    for (ItemId item : {5, 10, 11, 13, 14, 15, 16, 17}) EXPECT_FALSE(owner(owners, item)) << item;
    EXPECT_EQ(owner(owners, 12), rhomb);
    EXPECT_EQ(owner(owners, 18), box);
    EXPECT_EQ(owner(owners, 19), box);
    owners.set(30, flow);
    owners.set(11, box);
    EXPECT_EQ(owner(owners, 30), flow);
    EXPECT_EQ(owner(owners, 11), box);
    EXPECT_EQ(owner(owners, 12), rhomb);
}
