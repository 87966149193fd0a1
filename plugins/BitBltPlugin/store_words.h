// Filling and copying words as fast as memory takes them.
#pragma once

#include <cstdint>

#include "color_vectors.h"

namespace gorvel::bitblt {

// The two sources of storeWords. Their indices are those of the words that they go to.
struct Pattern {
    uint32_t word;

    uint32_t wordAt(int32_t) const { return word; }
    Vector vectorAt(int32_t) const { return inEveryLane(word); }
};

struct CopiedWords {
    const uint32_t* words;

    uint32_t wordAt(int32_t index) const { return words[index]; }
    Vector vectorAt(int32_t index) const { return loadVector(words + index); }
};

// The source must lie apart from the words. Objects are aligned to words only. The first and last vectors
// overlap the others, so that those can be stored without straddling cache lines.
template <class Source>
void storeWords(uint32_t* words, int32_t first, int32_t end, Source source) {
    if (end - first < Lanes) {
        for (int32_t i = first; i < end; ++i) words[i] = source.wordAt(i);
        return;
    }
    const auto store = [&](int32_t i) { storeVector(words + i, source.vectorAt(i)); };
    const auto misalignment =
        static_cast<int32_t>(reinterpret_cast<uintptr_t>(words + first) / sizeof(uint32_t) % Lanes);
    store(first);
    int32_t i = first + Lanes - misalignment;
    for (; i + 4 * Lanes <= end; i += 4 * Lanes)
        for (int32_t lane = 0; lane < 4 * Lanes; lane += Lanes) store(i + lane);
    for (; i + Lanes < end; i += Lanes) store(i);
    store(end - Lanes);
}

}  // namespace gorvel::bitblt
