// A set of addresses from one range of the heap, at one bit for each word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/memory/object.h"

namespace gorvel::core {

class AddressSet {
public:
    // Empties the set, and makes it cover [start, end).
    void reset(Address start, Address end) {
        start_ = start;
        length_ = end - start;
        groups_.assign(length_ / BytesPerGroup + 1, 0);
    }

    bool covers(Address address) const { return address - start_ < length_; }

    // The address is aligned, and covered.
    void insert(Address address) {
        const uint32_t offset = address - start_;
        groups_[offset / BytesPerGroup] |= bitOf(offset);
    }

    // Takes any word.
    bool contains(Address address) const {
        const uint32_t offset = address - start_;
        return covers(address) && offset % WordSize == 0 &&
               (groups_[offset / BytesPerGroup] & bitOf(offset)) != 0;
    }

    // In ascending order.
    template <class Visitor>
    void forEach(Visitor visit) const {
        Address groupStart = start_;
        for (Group bits : groups_) {
            for (; bits != 0; bits &= bits - 1)
                visit(groupStart + static_cast<uint32_t>(std::countr_zero(bits)) * WordSize);
            groupStart += BytesPerGroup;
        }
    }

private:
    using Group = size_t;
    static constexpr uint32_t BytesPerGroup = std::numeric_limits<Group>::digits * WordSize;

    static Group bitOf(uint32_t offset) { return Group{1} << (offset % BytesPerGroup / WordSize); }

    Address start_ = 0;
    uint32_t length_ = 0;
    std::vector<Group> groups_;
};

}  // namespace gorvel::core
