// The distance between two strokes: the cheapest way to turn the segments of one into those of the other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace gorvel::genie {

// Signed numbers are held unsigned here, since their arithmetic wraps and their shifts are logical.
struct Pair {
    uint32_t x;
    uint32_t y;
};

struct Stroke {
    std::span<const Pair> points;
    std::span<const Pair> vectors;
    std::span<const uint32_t> squaredLengths;
    std::span<const uint32_t> angles;  // in degrees

    size_t segmentCount() const { return vectors.size(); }
    bool isComplete() const {
        return points.size() > segmentCount() && squaredLengths.size() >= segmentCount() &&
               angles.size() >= segmentCount();
    }
};

// One row of the table of costs, which each next row replaces in place.
struct Row {
    std::span<uint32_t> costs;
    std::span<uint32_t> runCosts;   // of the run of insertions or removals that ends in the cell
    std::span<uint32_t> runCounts;  // the length of that run, plus 1
};

struct Settings {
    uint32_t maxSize;
    bool isReference;  // only insertions and removals count, and they carry no penalty
};

// Both strokes are complete and have a segment. The row has a cell for each point of the other stroke.
int32_t strokeDistance(const Stroke& mine, const Stroke& other, const Row& row, Settings settings);

}  // namespace gorvel::genie
