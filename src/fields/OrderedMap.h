#pragma once

#include <cstdint>
#include <functional>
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
            slots_.clear();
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
        slots_.clear();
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
        slots_.clear();  // positions after it moved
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
    // For long maps only: an open-addressed table of positions + 1 (0 is
    // free), hashed by key. Empty until needed, after an erase and in a copy.
    mutable std::vector<std::uint32_t> slots_;
    mutable std::size_t indexed_ = 0;  // entries the table holds

    // Position of the key, or size() when absent.
    std::size_t position(const Key& key) const {
        if (items_.size() < kIndexFrom) {
            for (std::size_t i = 0; i < items_.size(); ++i)
                if (items_[i].first == key) return i;
            return items_.size();
        }
        if (slots_.empty() || indexed_ != items_.size()) rebuild();
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t s = std::hash<Key>{}(key) & mask; slots_[s] != 0; s = (s + 1) & mask)
            if (items_[slots_[s] - 1].first == key) return slots_[s] - 1;
        return items_.size();
    }
    void rebuild() const {
        std::size_t size = 64;
        while (size < items_.size() * 4) size *= 2;
        slots_.assign(size, 0);
        indexed_ = 0;
        for (std::size_t i = 0; i < items_.size(); ++i) place(i);
    }
    void place(std::size_t i) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = std::hash<Key>{}(items_[i].first) & mask;
        while (slots_[s] != 0) s = (s + 1) & mask;
        slots_[s] = static_cast<std::uint32_t>(i + 1);
        ++indexed_;
    }
    void append(const Key& key, Value value) {
        items_.emplace_back(key, std::move(value));
        if (slots_.empty() || indexed_ + 1 != items_.size()) return;  // built on the next search
        if (items_.size() * 2 > slots_.size()) rebuild();
        else place(items_.size() - 1);
    }
};

}  // namespace quom
