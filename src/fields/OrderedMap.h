#pragma once

#include <initializer_list>
#include <stdexcept>
#include <utility>
#include <vector>

namespace quom {

// A small map that keeps insertion order. Box types, field values and rules
// are walked in the order they were written, and files must be written back
// in that order; the maps are short, so a linear search is cheaper than a tree.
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

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

    std::size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    void clear() { items_.clear(); }

    iterator find(const Key& key) {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == key) return it;
        return items_.end();
    }
    const_iterator find(const Key& key) const {
        for (auto it = items_.begin(); it != items_.end(); ++it)
            if (it->first == key) return it;
        return items_.end();
    }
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
        items_.emplace_back(key, Value{});
        return items_.back().second;
    }

    void insert_or_assign(const Key& key, Value value) {
        if (Value* v = get(key)) *v = std::move(value);
        else items_.emplace_back(key, std::move(value));
    }

    bool erase(const Key& key) {
        auto it = find(key);
        if (it == end()) return false;
        items_.erase(it);
        return true;
    }

    std::vector<Key> keys() const {
        std::vector<Key> out;
        out.reserve(items_.size());
        for (const auto& kv : items_) out.push_back(kv.first);
        return out;
    }

    // Order-sensitive: two maps with the same entries in another order differ.
    friend bool operator==(const OrderedMap&, const OrderedMap&) = default;

private:
    container items_;
};

}  // namespace quom
