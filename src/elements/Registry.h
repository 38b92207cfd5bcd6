#pragma once

#include <algorithm>
#include <unordered_map>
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
    // Keys in insertion order; a copy, so callers may erase while walking it.
    std::vector<Key> keys() const { return order_; }
    const std::vector<Key>& key_order() const { return order_; }

private:
    std::unordered_map<Key, Value> values_;
    std::vector<Key> order_;
};

}  // namespace quom
