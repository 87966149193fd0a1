// Colour maps: what a source pixel goes through on its way to the destination.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "color.h"
#include "gorvel/numeric.h"

namespace gorvel::bitblt {

// Moves red, green, blue and alpha within a pixel: left by a positive shift, right by a negative one.
struct ComponentMoves {
    std::array<int32_t, 4> shifts{};
    std::array<uint32_t, 4> masks{};

    bool operator==(const ComponentMoves&) const = default;

    constexpr uint32_t applyTo(uint32_t pixel) const {
        uint32_t result = 0;
        for (size_t i = 0; i < masks.size(); ++i) result |= shiftBits(pixel & masks[i], shifts[i]);
        return keptVisible(result, pixel != 0);
    }
};

// From one number of bits per component to another. The top bits stay on top, and alpha is dropped.
constexpr ComponentMoves computeDepthMasks(int32_t from, int32_t to) {
    const int32_t growth = to - from;
    const uint32_t blue = growth >= 0 ? lowBits(from) : lowBits(to) << -growth;
    return {{3 * growth, 2 * growth, growth, 0}, {blue << 2 * from, blue << from, blue, 0}};
}

// First the moves apply, then the table.
struct ColorMap {
    enum class Kind {
        None,
        Plain,     // a bare table, or no more than the moves between two depths
        Explicit,  // the image gave shifts, masks and table, and nothing is added to them
    };

    Kind kind = Kind::None;
    std::optional<ComponentMoves> moves;
    std::span<uint32_t> table;  // its size is 0 or a power of two

    bool isPresent() const { return kind != Kind::None; }

    // Whether it does nothing but change the number of bits per component.
    bool onlyConverts(int32_t from, int32_t to) const {
        return table.empty() && moves == computeDepthMasks(from, to);
    }

    // For a table with an entry for every colour of 3, 4 or 5 bits per component; else 0.
    int32_t bitsPerColor() const;

    uint32_t& entryFor(uint32_t index) const { return table[index & (table.size() - 1)]; }

    uint32_t mapPixel(uint32_t pixel) const {
        if (moves) pixel = moves->applyTo(pixel);
        return table.empty() ? pixel : entryFor(pixel);
    }

    // The same for many pixels. The two ranges are apart, or are the same.
    void mapPixels(const uint32_t* pixels, uint32_t* mapped, int32_t count) const;

    // Unless the map is explicit, sets the moves that fit pixels of the source's depth to the table or, where
    // that is not a table of colours, to the destination.
    void setupDepthMasks(int32_t sourceDepth, int32_t destinationDepth);

    // The same for the 32-bit colours that come of averaging, whatever the source's depth.
    void setupSmoothingMasks(int32_t destinationDepth);
};

}  // namespace gorvel::bitblt
