#pragma once

#include "elements/Records.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quom {

// The port records by port id, in no particular order. A full redraw visits
// only the ports that have ends docked on them, a small share of all ports,
// in port order; that list is kept and made again after any change. Every
// non-const access counts as a change, so a record taken for writing must not
// be kept across a redraw.
class PortLinks {
public:
    using Map = std::unordered_map<ItemId, PortLink>;

    PortLink& operator[](ItemId port) {
        changed();
        return map_[port];
    }
    Map::iterator find(ItemId port) {
        changed();
        return map_.find(port);
    }
    Map::const_iterator find(ItemId port) const { return map_.find(port); }
    const PortLink& at(ItemId port) const { return map_.at(port); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }
    std::size_t count(ItemId port) const { return map_.count(port); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    std::size_t erase(ItemId port) {
        changed();
        return map_.erase(port);
    }
    void clear() {
        changed();
        map_.clear();
    }

    // The ports with docked ends and their records, in port order.
    const std::vector<std::pair<ItemId, const PortLink*>>& docked() const {
        if (!docked_valid_) {
            docked_.clear();
            for (const auto& [port, link] : map_)
                if (!link.connections.empty()) docked_.emplace_back(port, &link);
            std::sort(docked_.begin(), docked_.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            docked_valid_ = true;
        }
        return docked_;
    }

private:
    void changed() { docked_valid_ = false; }

    Map map_;
    mutable std::vector<std::pair<ItemId, const PortLink*>> docked_;
    mutable bool docked_valid_ = false;
};

}  // namespace quom
