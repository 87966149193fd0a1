/*
 * Makes the image's index arrays ready for drawing in two steps. drawableIndices leaves out shapes
 * that are incomplete or hold an index 0, and copies only if it meets such a zero;
 * buildShortIndexList then narrows the rest to 16 bits. The second step relies on the first, as it
 * checks neither for zeros nor for a partial shape.
 */
#include "index_list.h"

namespace gorvel::b3dx {
namespace {

constexpr size_t LineEnds = 2;
constexpr size_t TriangleCorners = 3;
constexpr size_t QuadCorners = 4;
// (a, b, c, d) becomes (a, b, c) and (c, d, a).
constexpr std::array<size_t, 2 * TriangleCorners> QuadAsTriangles{0, 1, 2, 2, 3, 0};

size_t cornersOf(PrimitiveType type) {
    if (type == PrimitiveType::IndexedLines) return LineEnds;
    return type == PrimitiveType::IndexedTriangles ? TriangleCorners : QuadCorners;
}

// Without an early exit the loop is vectorised.
bool hasAny(std::span<const int32_t> indices, auto condition) {
    int32_t found = 0;
    for (const int32_t index : indices) found |= condition(index);
    return found != 0;
}

bool hasZero(std::span<const int32_t> indices) {
    return hasAny(indices, [](int32_t index) { return index == 0; });
}

// Index 1 becomes 0 and 65536 becomes 65535. A 0 would wrap round to 65535, so zeros must be gone
// by now.
uint16_t shortIndexOf(int32_t index) { return static_cast<uint16_t>(index - 1); }

}  // namespace

std::span<const int32_t> drawableIndices(PrimitiveType type, std::span<const int32_t> indices,
                                         std::vector<int32_t>& spare) {
    const size_t corners = cornersOf(type);
    // Drops a partial last shape: 11 quad indices give 11 - 11 % 4 = 8.
    const auto whole = indices.first(indices.size() - indices.size() % corners);
    if (!hasZero(whole)) return whole;

    spare.clear();
    for (size_t first = 0; first < whole.size(); first += corners) {
        const auto shape = whole.subspan(first, corners);
        // One zero drops its whole shape: triangles 1 2 3 0 5 6 leave 1 2 3.
        if (!hasZero(shape)) spare.insert(spare.end(), shape.begin(), shape.end());
    }
    return spare;
}

bool buildShortIndexList(PrimitiveType type, std::span<const int32_t> drawable, std::vector<uint16_t>& list) {
    // Tested before the list is touched, so a refusal leaves its old contents.
    if (hasAny(drawable, [](int32_t index) { return index > MaxShortIndexVertices; })) return false;
    if (type != PrimitiveType::IndexedQuads) {
        list.resize(drawable.size());
        std::ranges::transform(drawable, list.begin(), shortIndexOf);
        return true;
    }

    // 8 quad indices need 8 / 4 * 6 = 12 entries.
    list.resize(drawable.size() / QuadCorners * QuadAsTriangles.size());
    auto next = list.begin();
    for (size_t first = 0; first < drawable.size(); first += QuadCorners)
        for (const size_t corner : QuadAsTriangles) *next++ = shortIndexOf(drawable[first + corner]);
    return true;
}

}  // namespace gorvel::b3dx
