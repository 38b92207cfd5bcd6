#pragma once

#include "fields/PositionIndex.h"

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quom {

// A map that keeps insertion order. Box types, field values and rules are
// walked in the order they were written, and files must be written back in
// that order. The maps are usually short and searched linearly; a long one
// (a file may hold a million keys) gets a hash index on its first search, so
// reading it stays linear rather than quadratic.
template <class Key, class Value>
class OrderedMap {
public:
    using value_type = std::pair<Key, Value>;
    using container = std::vector<value_type>;
    using iterator = typename container::iterator;
    using const_iterator = typename container::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> init) {
        for (const auto& kv : init) insert_or_assign(kv.first, kv.second);
    }
    // A copy builds its own index when it needs one.
    OrderedMap(const OrderedMap& o) : items_(o.items_) {}
    OrderedMap& operator=(const OrderedMap& o) {
        if (this != &o) {
            items_ = o.items_;
            index_.clear();
        }
        return *this;
    }
    OrderedMap(OrderedMap&&) noexcept = default;
    OrderedMap& operator=(OrderedMap&&) noexcept = default;

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() {
        items_.clear();
        index_.clear();
    }

    iterator find(const Key& key) { return items_.begin() + static_cast<std::ptrdiff_t>(position(key)); }
    const_iterator find(const Key& key) const { return items_.begin() + static_cast<std::ptrdiff_t>(position(key)); }
    bool contains(const Key& key) const { return find(key) != end(); }

    // nullptr when the key is absent.
    Value* get(const Key& key) {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }
    const Value* get(const Key& key) const {
        auto it = find(key);
        return it == end() ? nullptr : &it->second;
    }

    Value& at(const Key& key) {
        if (Value* v = get(key)) return *v;
        throw std::out_of_range("OrderedMap::at");
    }
    const Value& at(const Key& key) const {
        if (const Value* v = get(key)) return *v;
        throw std::out_of_range("OrderedMap::at");
    }

    // Appends a default value for a new key; an existing key keeps its place.
    Value& operator[](const Key& key) {
        if (Value* v = get(key)) return *v;
        append(key, Value{});
        return items_.back().second;
    }

    void insert_or_assign(const Key& key, Value value) {
        if (Value* v = get(key)) *v = std::move(value);
        else append(key, std::move(value));
    }

    bool erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return false;
        items_.erase(it);
        index_.clear();  // positions after it moved
        return true;
    }

    std::vector<Key> keys() const {
        std::vector<Key> out;
        out.reserve(items_.size());
        for (const auto& kv : items_) out.push_back(kv.first);
        return out;
    }

    // Order-sensitive: two maps with the same entries in another order differ.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b) { return a.items_ == b.items_; }

private:
    static constexpr std::size_t kIndexFrom = 32;
    container items_;
    // For long maps only; empty until needed, after an erase and in a copy.
    mutable PositionIndex index_;

    // Position of the key, or size() when absent.
    std::size_t position(const Key& key) const {
        if (items_.size() < kIndexFrom) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].first == key) return i;
            return items_.size();
        }
        if (!index_.built() || index_.size() != items_.size()) index_.rebuild(items_);
        return index_.find(items_, key);
    }
    void append(const Key& key, Value value) {
        items_.emplace_back(key, std::move(value));
        // A table not up to date is built on the next search.
        if (index_.built() && index_.size() + 1 == items_.size()) index_.appended(items_);
    }
};

}  // namespace quom
