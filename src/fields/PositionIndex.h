#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace quom {

// Positions of the entries of a list of (key, value) pairs, found by key
// through an open-addressed table: a long list keeps its order and is still
// searched in a step, with neither a node nor a copy of a key per entry. The
// list stays the caller's; the index is told of each entry appended.
class PositionIndex {
public:
    bool built() const { return !slots_.empty(); }
    // Entries the table holds: the first `size()` of the list.
    std::size_t size() const { return indexed_; }
    void clear() {
        slots_.clear();
        indexed_ = 0;
    }

    template <class Items>
    void rebuild(const Items& items) {
        std::size_t size = 64;
        while (size < items.size() * 4) size *= 2;
        slots_.assign(size, 0);
        indexed_ = 0;
        for (std::size_t i = 0; i < items.size(); ++i) place(items, i);
    }

    // The entry appended last joins the table (built on first use, grown
    // when half full).
    template <class Items>
    void appended(const Items& items) {
        if (!built() || items.size() * 2 > slots_.size()) rebuild(items);
        else place(items, items.size() - 1);
    }

    // Position of `key`, or items.size() when absent.
    template <class Items, class Key>
    std::size_t find(const Items& items, const Key& key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = hash_of(key) & mask; slots_[s] != 0; s = (s + 1) & mask)
            if (items[slots_[s] - 1].first == key) return slots_[s] - 1;
        return items.size();
    }

private:
    std::vector<std::uint32_t> slots_;  // position + 1; 0 is free
    std::size_t indexed_ = 0;

    template <class Key>
    static std::size_t hash_of(const Key& key) {
        return std::hash<std::remove_cvref_t<Key>>{}(key);
    }
    template <class Items>
    void place(const Items& items, std::size_t i) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = hash_of(items[i].first) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        ++indexed_;
    }
};

}  // namespace quom
