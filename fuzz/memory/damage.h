// What the two fuzz targets share. Random bytes would never get past the first check, so an input is a list
// of changes to make to sound data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/memory/collector.h"
#include "gorvel/numeric.h"
#include "tests/support/heap_check.h"

namespace gorvel::test {

// Words of the data that a change may aim at in particular, such as the references that name the objects
// with a role of their own.
struct Focus {
    size_t first = 0;
    size_t count = 0;
};

inline void damage(std::vector<uint32_t>& words, std::span<const uint8_t> changes, Focus focus = {}) {
    enum Kind { FlipBit, Shift, CopyWord, SetByte, SetNumber, Reverse, Rarer, KindCount };
    constexpr size_t BytesPerChange = 4;
    for (; changes.size() >= BytesPerChange && !words.empty(); changes = changes.subspan(BytesPerChange)) {
        const size_t index = (changes[0] | changes[1] << 8) % words.size();
        const uint8_t operand = changes[2];
        const uint32_t variant = changes[3] / KindCount;
        uint32_t& word = words[index];
        switch (changes[3] % KindCount) {
        case FlipBit: word ^= 1U << operand % 32; break;
        case Shift: word += static_cast<uint32_t>(static_cast<int8_t>(operand) * 4); break;
        case CopyWord: word = words[(operand | variant << 8) % words.size()]; break;
        case SetByte: word ^= uint32_t{operand} << variant % 4 * 8; break;
        case SetNumber: word = uint32_t{operand} << 1 | 1; break;
        case Reverse: word = reverseBytes(word); break;
        default:
            if (variant == 0) words.resize(index);
            if (variant == 1) std::ranges::transform(words, words.begin(), reverseBytes);
            // One word of the focus takes the place of another, or becomes a number.
            if (variant >= 2 && focus.first + focus.count <= words.size() && focus.count != 0) {
                uint32_t& aimedAt = words[focus.first + index % focus.count];
                aimedAt = variant % 2 == 0 ? words[focus.first + operand % focus.count]
                                           : uint32_t{operand} << 1 | 1;
            }
        }
    }
}

inline void expect(bool condition, const std::string& otherwise) {
    if (condition) return;
    std::fprintf(stderr, "%s\n", otherwise.c_str());
    std::abort();
}

inline void expectSoundHeap() {
    const std::string fault = heapFault();
    expect(fault.empty(), fault);
}

inline void expectHeapToSurviveCollections() {
    expectSoundHeap();
    core::collectYoung();
    expectSoundHeap();
    core::collectAll();
    expectSoundHeap();
}

}  // namespace gorvel::test
