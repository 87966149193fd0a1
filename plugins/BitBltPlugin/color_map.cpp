#include "color_map.h"

#include <algorithm>

namespace gorvel::bitblt {
namespace {

// Each shift becomes one to the left and one to the right, which leaves the loop without a branch.
void moveComponents(const ComponentMoves& moves, const uint32_t* pixels, uint32_t* moved, int32_t count) {
    std::array<uint32_t, 4> masks{};
    std::array<int32_t, 4> left{};
    std::array<int32_t, 4> right{};
    for (size_t i = 0; i < masks.size(); ++i) {
        const int32_t shift = moves.shifts[i];
        if (shift <= -32 || shift >= 32) continue;
        masks[i] = moves.masks[i];
        left[i] = std::max(shift, 0);
        right[i] = std::max(-shift, 0);
    }
    for (int32_t x = 0; x < count; ++x) {
        uint32_t result = 0;
        for (size_t i = 0; i < masks.size(); ++i) result |= (pixels[x] & masks[i]) << left[i] >> right[i];
        moved[x] = keptVisible(result, pixels[x] != 0);
    }
}

}  // namespace

int32_t ColorMap::bitsPerColor() const {
    for (const int32_t bits : {3, 4, 5})
        if (table.size() == size_t{1} << 3 * bits) return bits;
    return 0;
}

void ColorMap::mapPixels(const uint32_t* pixels, uint32_t* mapped, int32_t count) const {
    if (moves) {
        moveComponents(*moves, pixels, mapped, count);
        pixels = mapped;
    }
    if (!table.empty()) {
        const uint32_t* entries = table.data();
        const size_t indexMask = table.size() - 1;
        for (int32_t x = 0; x < count; ++x) mapped[x] = entries[pixels[x] & indexMask];
    } else if (pixels != mapped) {
        std::copy_n(pixels, count, mapped);
    }
}

void ColorMap::setupDepthMasks(int32_t sourceDepth, int32_t destinationDepth) {
    if (kind == Kind::Explicit || sourceDepth < 16) return;
    const int32_t from = componentBitsAt(sourceDepth);
    int32_t to = bitsPerColor();
    if (to == 0 && destinationDepth >= 16) to = componentBitsAt(destinationDepth);
    if (to == 0 || to == from) return;
    kind = Kind::Plain;
    moves = computeDepthMasks(from, to);
}

void ColorMap::setupSmoothingMasks(int32_t destinationDepth) {
    if (kind == Kind::Explicit) return;
    moves.reset();
    if (table.empty() && destinationDepth != 16) return;
    kind = Kind::Plain;
    moves = computeDepthMasks(WideComponent, table.empty() ? NarrowComponent : bitsPerColor());
}

}  // namespace gorvel::bitblt
