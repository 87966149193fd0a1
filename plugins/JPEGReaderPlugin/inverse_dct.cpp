// The separable inverse DCT of Loeffler, Ligtenberg and Moschytz, in fixed point. Nothing is rounded. It
// computes without sign, so that coefficients which no picture has wrap round.
#include "inverse_dct.h"

#include <algorithm>

namespace gorvel::jpegreader {
namespace {

using Line = std::array<uint32_t, BlockSide>;

constexpr int ConstantBits = 13;
// Kept from the columns for the rows.
constexpr int ExtraBits = 2;
// The two passes together are eight times too large.
constexpr int ScaleBits = 3;

// The constants are sums of the cosines of sixteenths of pi, times the root of two.
std::array<uint32_t, 4> evenPart(const Line& in) {
    const uint32_t rotation = (in[2] + in[6]) * 4433;
    const uint32_t outer = rotation + in[2] * 6270;
    const uint32_t inner = rotation - in[6] * 15137;
    const uint32_t sum = (in[0] + in[4]) << ConstantBits;
    const uint32_t difference = (in[0] - in[4]) << ConstantBits;
    return {sum + outer, difference + inner, difference - inner, sum - outer};
}

std::array<uint32_t, 4> oddPart(const Line& in) {
    const uint32_t all = (in[1] + in[3] + in[5] + in[7]) * 9633;
    const uint32_t of17 = (in[1] + in[7]) * 7373;
    const uint32_t of35 = (in[3] + in[5]) * 20995;
    const uint32_t of37 = all - (in[3] + in[7]) * 16069;
    const uint32_t of15 = all - (in[1] + in[5]) * 3196;
    return {in[1] * 12299 - of17 + of15, in[3] * 25172 - of35 + of37, in[5] * 16819 - of35 + of15,
            in[7] * 2446 - of17 + of37};
}

// Calls `store` with each position and its value, shifted down.
void transformLine(const Line& in, int shift, auto store) {
    const auto even = evenPart(in);
    const auto odd = oddPart(in);
    for (size_t i = 0; i < even.size(); ++i) {
        store(i, static_cast<int32_t>(even[i] + odd[i]) >> shift);
        store(BlockSide - 1 - i, static_cast<int32_t>(even[i] - odd[i]) >> shift);
    }
}

}  // namespace

void jpegReaderIdctBlock(Block& block, const Block& quantisation) {
    std::array<Line, BlockSide> rows{};
    for (size_t x = 0; x < BlockSide; ++x) {
        Line column{};
        bool isFlat = true;
        for (size_t y = 0; y < BlockSide; ++y) {
            const size_t index = y * BlockSide + x;
            column[y] = static_cast<uint32_t>(block[index]) * static_cast<uint32_t>(quantisation[index]);
            isFlat = isFlat && (y == 0 || block[index] == 0);
        }
        if (isFlat) {
            for (Line& row : rows) row[x] = column[0] << ExtraBits;
        } else {
            transformLine(column, ConstantBits - ExtraBits,
                          [&](size_t y, int32_t value) { rows[y][x] = value; });
        }
    }
    for (size_t y = 0; y < BlockSide; ++y)
        transformLine(rows[y], ConstantBits + ExtraBits + ScaleBits, [&](size_t x, int32_t value) {
            block[y * BlockSide + x] = std::clamp(value + CentreSample, 0, MaxSample);
        });
}

}  // namespace gorvel::jpegreader
