#pragma once

#include <algorithm>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quom {

// A map that iterates in insertion order: geometry updates, redraws and files
// walk each registry in the order its elements were created.
template <typename Key, typename Value>
class Registry {
public:
    bool contains(const Key& key) const { return values_.count(key) != 0; }
    Value* find(const Key& key) {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    const Value* find(const Key& key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }
    Value& operator[](const Key& key) {
        auto it = values_.find(key);
        if (it != values_.end()) return it->second;
        order_.push_back(key);
        return values_[key];
    }
    Value& insert(const Key& key, Value value) {
        auto [it, fresh] = values_.insert_or_assign(key, std::move(value));
        if (fresh) order_.push_back(key);
        return it->second;
    }
    bool erase(const Key& key) {
        if (!values_.erase(key)) return false;
        order_.erase(std::find(order_.begin(), order_.end(), key));
        return true;
    }
    void clear() {
        values_.clear();
        order_.clear();
    }
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }
    // Puts the keys in this order (each key once; keys not listed keep their
    // order after the listed ones).
    void reorder(const std::vector<Key>& keys) {
        // Sorted arrays rather than hash sets: an undo step reorders a large
        // diagram's boxes, and a node per key cost more than the step.
        std::vector<Key> present = order_;
        std::sort(present.begin(), present.end());
        std::vector<Key> order;
        order.reserve(order_.size());
        for (const Key& k : keys)
            if (std::binary_search(present.begin(), present.end(), k)) order.push_back(k);
        std::vector<Key> listed = order;
        std::sort(listed.begin(), listed.end());
        if (std::adjacent_find(listed.begin(), listed.end()) != listed.end()) {
            // A key listed twice keeps its first place.
            std::unordered_set<Key> seen;
            std::erase_if(order, [&](const Key& k) { return !seen.insert(k).second; });
            listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
        }
        for (const Key& k : order_)
            if (!std::binary_search(listed.begin(), listed.end(), k)) order.push_back(k);
        order_ = std::move(order);
    }
    // Every (key, value) pair in no particular order: a search that does not
    // care for the order walks this, without a lookup per key.
    const std::unordered_map<Key, Value>& unordered() const { return values_; }
    // Keys in insertion order; a copy, so callers may erase while walking it.
    std::vector<Key> keys() const { return order_; }
    const std::vector<Key>& key_order() const { return order_; }

    // Walks (key, value) pairs in insertion order.
    template <bool Const>
    class basic_iterator {
    public:
        using Map = std::conditional_t<Const, const std::unordered_map<Key, Value>, std::unordered_map<Key, Value>>;
        using reference = std::conditional_t<Const, const std::pair<const Key, Value>&, std::pair<const Key, Value>&>;
        basic_iterator(Map* map, typename std::vector<Key>::const_iterator it) : map_(map), it_(it) {}
        reference operator*() const { return *map_->find(*it_); }
        auto operator->() const { return &**this; }
        basic_iterator& operator++() {
            ++it_;
            return *this;
        }
        bool operator==(const basic_iterator& o) const { return it_ == o.it_; }
        bool operator!=(const basic_iterator& o) const { return it_ != o.it_; }

    private:
        Map* map_;
        typename std::vector<Key>::const_iterator it_;
    };
    auto begin() { return basic_iterator<false>(&values_, order_.cbegin()); }
    auto end() { return basic_iterator<false>(&values_, order_.cend()); }
    auto begin() const { return basic_iterator<true>(&values_, order_.cbegin()); }
    auto end() const { return basic_iterator<true>(&values_, order_.cend()); }

private:
    std::unordered_map<Key, Value> values_;
    std::vector<Key> order_;
};

// The keys in insertion order as plain ids, as the document's ids_of gives them.
template <typename Key, typename Value>
std::vector<int> ids_of(const Registry<Key, Value>& registry) {
    std::vector<int> ids;
    ids.reserve(registry.size());
    for (const Key& k : registry.key_order()) ids.push_back(static_cast<int>(k));
    return ids;
}

}  // namespace quom
