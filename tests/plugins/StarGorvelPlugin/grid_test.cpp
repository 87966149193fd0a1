/*
 * Checks the primitives that diffuse, evaporate and draw grids of 32-bit cells. Diffusion is
 * compared with a plain model on random cells, the others with results worked out by hand. The
 * remaining tests make memory run out or pass sizes that do not fit, and expect a failure.
 */
#include <random>

#include "tests/support/module_test.h"
#include "tests/support/utilities/allocation_limit.h"

namespace gorvel::test {
namespace {

using Cells = std::vector<int32_t>;
using Words = std::vector<uint32_t>;

constexpr const char* Diffuse = "primitiveDiffuseFromToWidthHeightDelta";
constexpr const char* Map = "primitiveMapFromToWidthHeightPatchSizeRgbFlagsShift";

GORVEL_MODULE_SUITE(Grids, "StarGorvelPlugin");

// Sums the square of cells within `delta` of each centre, leaving out what lies beyond the edges,
// but divides by the area of the full square, so cells at an edge come out lower. A delta of -1
// reaches no cell and gives zeros. `delta` has 64 bits because the area for the largest one would
// overflow an int.
Cells diffusedPlainly(const Cells& cells, int width, int64_t delta) {
    const auto count = static_cast<int>(cells.size());
    Cells result;
    for (int centre = 0; centre < count; ++centre) {
        int64_t sum = 0;
        for (int i = 0; i < count; ++i)
            if (std::abs(i % width - centre % width) <= delta &&
                std::abs(i / width - centre / width) <= delta)
                sum += cells[i];
        result.push_back(static_cast<int32_t>(sum / ((2 * delta + 1) * (2 * delta + 1))));
    }
    return result;
}

TEST_P(Grids, DiffuseAsPlainLoopsDo) {
    std::mt19937 random{1};
    for (const auto& [width, height] : {std::pair{0, 5}, {1, 1}, {7, 1}, {1, 7}, {9, 6}}) {
        for (const int delta : {-1, 0, 1, 2, 8, MaxSmallInteger}) {
            Cells cells(static_cast<size_t>(width * height));
            for (int32_t& cell : cells) cell = static_cast<int32_t>(random());
            const Handle source = make(cells);
            // The source is its own target in the second round only, since diffusing in place
            // overwrites it.
            for (const Handle& target : {make(Cells(cells.size(), 1)), source}) {
                EXPECT_EQ(call(Diffuse, nil, source, target, width, height, delta), nil);
                EXPECT_EQ(target, diffusedPlainly(cells, width, delta))
                    << width << " by " << height << ", " << delta;
            }
        }
    }
}

TEST_P(Grids, ThatFindNoMemoryForTheirSumsAreNotDiffused) {
    constexpr int Width = 4000;
    const Handle source = make(Cells(2 * Width, 90));
    const Handle target = make(Cells(2 * Width, 1));
    EXPECT_EQ(call(Diffuse, nil, source, source, Width, 2, 0), nil);
    const auto diffuse = [&] { return call(Diffuse, nil, source, target, Width, 2, 1); };
    // The limit is one byte short of a row of 64-bit sums, and the failure must come before
    // anything is written to the target.
    EXPECT_TRUE(failsForWantOfMemory(Width * sizeof(int64_t) - 1, diffuse));
    EXPECT_EQ(target, Cells(2 * Width, 1));
    EXPECT_EQ(diffuse(), nil);
    Cells diffused(2 * Width, 60);  // six of the nine neighbours, and four at either end of a row
    for (const int end : {0, Width - 1, Width, 2 * Width - 1}) diffused[end] = 40;
    EXPECT_EQ(target, diffused);
}

TEST_P(Grids, EvaporateWithAProductThatWraps) {
    // Each cell is multiplied by the rate in 32 unsigned bits and shifted right by 10. For the
    // last, (2^23 + 6) * 512 wraps to 3072, which gives 3.
    const Handle cells = make(Words{1000, 1 << 22, (1 << 23) + 6});
    call("primitiveEvaporateRate", nil, cells, 512);
    EXPECT_EQ(cells, (Words{500, 1 << 21, 3}));
}

TEST_P(Grids, AreDrawnAsPatches) {
    // Flags 4, 2 and 1 select red, green and blue. A level is shifted, then limited to 255: 1020
    // shifted by -2 is 255, and 3 shifted by 4 is 0x30. A level of zero is drawn as 1, and shifts
    // of 32 either way leave zero.
    const struct {
        int flags;
        int shift;
        uint32_t left, right;
    } cases[] = {{4, -2, 0xFF0000, 1},
                 {3, 0, 0x00FFFF, 0x000303},
                 {7, 4, 0xFFFFFF, 0x303030},
                 {0, 0, 0, 0},
                 {7, 32, 1, 1},
                 {7, -32, 1, 1}};
    for (const auto& [flags, shift, left, right] : cases) {
        const Handle pixels = make(Words(16, 9));
        call(Map, nil, Words{1020, 3, 0, 0}, pixels, 4, 4, 2, flags, shift);
        EXPECT_EQ(pixels, (Words{left, left, right, right, left, left, right, right, 1, 1, 1, 1, 1, 1, 1, 1}))
            << flags << ", " << shift;
    }
}

TEST_P(Grids, OfTheWrongSizeAreRefusedEvenWhereTheProductWraps) {
    const Literal four = zeroWords(4);
    // Some products match the array sizes by accident: -2 * -2 is 4, 65536 * 65536 wraps to 0 in
    // 32 bits, and 64 patches of 2^29 squared wrap to 0 in 64 bits.
    const std::pair<const char*, Literals> calls[] = {
        {Diffuse, {nil, four, zeroWords(5), 2, 2, 1}},
        {Diffuse, {nil, four, four, -2, -2, 1}},
        {Diffuse, {nil, zeroWords(0), zeroWords(0), 65536, 65536, 1}},
        {Map, {nil, four, four, 2, 2, 0, 7, 0}},
        {Map, {nil, four, four, 2, 2, 2, 7, 0}},
        {Map, {nil, zeroWords(16), zeroWords(0), 0, 0, 1 << 14, 7, 0}},
        {Map, {nil, zeroWords(64), zeroWords(0), 0, 0, 1 << 29, 7, 0}},
        {"primitiveEvaporateRate", {nil, zeroBytes(4), 1}},
    };
    for (const auto& [function, operands] : calls)
        EXPECT_EQ(callWith(function, operands), failure) << arrayOf(operands);
}

}  // namespace
}  // namespace gorvel::test
