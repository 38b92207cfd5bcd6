#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quom {

// A set of positive ids in one array (open addressing, linear probing): the
// large tags of the canvas ("box", "port", ...) take an insert and an erase
// for every item created or deleted, and a node per id cost a heap call each.
//
// Ids only ever rise, so a slot taken from an id's low bits sends the ids of
// a long session, once they pass the table size, into the run of the old
// ones, and every insert scans that run to its end. The slot is therefore
// taken from a multiplicative hash of the id: rising ids spread over the
// table whatever their height, and a session's thousandth undo costs what
// its first does.
class FlatIdSet {
public:
    using Id = int;

    bool empty() const { return size_ == 0; }
    std::size_t size() const { return size_; }

    void insert(Id id) {
        if ((size_ + tombs_ + 1) * 2 > slots_.size()) grow();
        std::size_t i = home(id);
        std::size_t tomb = slots_.size();
        for (;; i = (i + 1) & mask()) {
            if (slots_[i] == id) return;
            if (slots_[i] == kTomb && tomb == slots_.size()) tomb = i;
            if (slots_[i] == kEmpty) break;
        }
        if (tomb != slots_.size()) {
            i = tomb;
            --tombs_;
        }
        slots_[i] = id;
        ++size_;
    }
    void erase(Id id) {
        if (slots_.empty()) return;
        for (std::size_t i = home(id);; i = (i + 1) & mask()) {
            if (slots_[i] == kEmpty) return;
            if (slots_[i] == id) {
                slots_[i] = kTomb;
                --size_;
                ++tombs_;
                return;
            }
        }
    }
    bool contains(Id id) const { return probes(id).found; }
    template <class F>
    void for_each(F&& f) const {
        for (Id id : slots_)
            if (id != kEmpty && id != kTomb) f(id);
    }

    // How many slots a lookup of `id` reads before it finds the id or an
    // empty slot (what an insert of a new id scans): the cost the set's
    // layout gives each operation, for tests that it stays short.
    std::size_t probe_length(Id id) const { return probes(id).count; }

private:
    // Ids start at 1, so 0 and -1 are free to mark slots.
    static constexpr Id kEmpty = 0, kTomb = -1;
    std::vector<Id> slots_;
    std::size_t size_ = 0, tombs_ = 0;
    unsigned shift_ = 64;  // 64 - log2(slots_.size())

    struct Probe {
        bool found = false;
        std::size_t count = 0;
    };
    Probe probes(Id id) const {
        Probe p;
        if (slots_.empty()) return p;
        for (std::size_t i = home(id);; i = (i + 1) & mask()) {
            ++p.count;
            if (slots_[i] == id) {
                p.found = true;
                return p;
            }
            if (slots_[i] == kEmpty) return p;
        }
    }

    std::size_t mask() const { return slots_.size() - 1; }
    // Ids made together (one element's items) share a group of kGroup
    // neighbouring slots, one cache line, so that making and deleting an
    // element touches a few lines, not a line per item; the groups are
    // spread by Fibonacci hashing (the top bits of the group number times
    // 2^64 / golden ratio).
    static constexpr unsigned kGroupBits = 4;
    static constexpr std::size_t kGroup = std::size_t(1) << kGroupBits;
    std::size_t home(Id id) const {
        const auto u = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id));
        const auto spread = static_cast<std::size_t>(((u >> kGroupBits) * 0x9E3779B97F4A7C15ULL) >> shift_);
        return (spread & ~(kGroup - 1)) | static_cast<std::size_t>(u & (kGroup - 1));
    }
    void grow() {
        std::vector<Id> old = std::move(slots_);
        std::size_t capacity = 16;
        unsigned bits = 4;
        while (capacity < (size_ + 1) * 4) {
            capacity *= 2;
            ++bits;
        }
        slots_.assign(capacity, kEmpty);
        shift_ = 64 - bits;
        size_ = tombs_ = 0;
        for (Id id : old)
            if (id != kEmpty && id != kTomb) insert(id);
    }
};

}  // namespace quom
