#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quom {

// `list` without the entries `gone` names, with the `inserts` put in: each
// (index, x) becomes `make(x)` at that index of the result, taken in
// ascending order (an index past the end appends). One pass: erasing and
// inserting one by one would move the tail for each (an undone delete of
// 100 boxes on a large map).
template <class T, class Gone, class Insert, class Make>
std::vector<T> merged_at_indexes(std::vector<T>&& list, const Gone& gone,
                                 const std::vector<std::pair<std::size_t, Insert>>& inserts, const Make& make) {
    std::vector<T> merged;
    merged.reserve(list.size() + inserts.size());
    auto next = list.begin();
    auto take_kept = [&] {
        while (next != list.end() && gone(*next)) ++next;
        if (next == list.end()) return false;
        merged.push_back(std::move(*next++));
        return true;
    };
    for (const auto& [index, x] : inserts) {
        while (merged.size() < index && take_kept()) {
        }
        merged.push_back(make(x));
    }
    while (take_kept()) {
    }
    return merged;
}

}  // namespace quom
