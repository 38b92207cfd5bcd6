#pragma once

#include "document/Document.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quom {

// The connector ends docked on a port, in docking order.
struct PortLink {
    std::vector<std::pair<ConnectorId, std::string>> connections;  // (connector, "start" | "end")
};

struct PortRefHash {
    std::size_t operator()(const PortRef& p) const noexcept {
        const auto kind = static_cast<std::size_t>(p.owner.kind);
        return std::hash<long long>{}((static_cast<long long>(p.owner.id) << 8) ^ static_cast<long long>(kind << 4) ^
                                      p.index);
    }
};

// The ends docked on each port, by the port's element and index, so that
// they survive the port's items being made anew; a port without an entry
// has nothing docked. A full redraw visits only the ports that have ends
// docked on them, a small share of all ports, in port order; that list is
// kept and made again after any change. Every non-const access counts as a
// change, so an entry taken for writing must not be kept across a redraw.
class PortLinks {
public:
    using Map = std::unordered_map<PortRef, PortLink, PortRefHash>;

    PortLink& operator[](const PortRef& port) {
        changed();
        return map_[port];
    }
    Map::iterator find(const PortRef& port) {
        changed();
        return map_.find(port);
    }
    Map::const_iterator find(const PortRef& port) const { return map_.find(port); }
    const PortLink& at(const PortRef& port) const { return map_.at(port); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }
    std::size_t count(const PortRef& port) const { return map_.count(port); }
    std::size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    std::size_t erase(const PortRef& port) {
        changed();
        return map_.erase(port);
    }
    void clear() {
        changed();
        map_.clear();
    }

    // The ports with docked ends and their entries, in port order.
    const std::vector<std::pair<PortRef, const PortLink*>>& docked() const {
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
    mutable std::vector<std::pair<PortRef, const PortLink*>> docked_;
    mutable bool docked_valid_ = false;
};

}  // namespace quom
