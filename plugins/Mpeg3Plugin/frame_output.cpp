// Colour conversion by tables, in one loop that is compiled for each pixel format.
#include "frame_output.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace gorvel::mpeg {
namespace {

constexpr int32_t Levels = 256;
constexpr int32_t NeutralChroma = 128;
// The largest entry, 1.732 * 65536 * 128, is about 14.5 million, so an entry, or the sum of two
// for green, fits easily in 32 bits.
constexpr int FractionBits = 16;

// What each chroma byte adds to a channel, in fixed point.
constexpr auto chromaTable(double weight) {
    std::array<int32_t, Levels> table{};
    for (int32_t chroma = 0; chroma < Levels; ++chroma)
        table[chroma] = static_cast<int32_t>(weight * (1 << FractionBits) * (chroma - NeutralChroma));
    return table;
}

constexpr auto RedOfCr = chromaTable(1.371);
constexpr auto GreenOfCr = chromaTable(-0.698);
constexpr auto GreenOfCb = chromaTable(-0.336);
constexpr auto BlueOfCb = chromaTable(1.732);

constexpr auto mpegBuild601Table() {
    constexpr double Gain = 1.1644;
    constexpr double Offset = 0.5 - 15.9885;
    std::array<uint8_t, Levels> table{};
    for (int32_t luma = 0; luma < Levels; ++luma) {
        // The ends leave the range of a byte: luma 0 gives -15 and luma 255 gives 281. They have
        // to be clamped to 0 and 255 before the narrowing cast, which would otherwise wrap them.
        const auto expanded = static_cast<int32_t>(luma * Gain + Offset);
        table[luma] = static_cast<uint8_t>(std::clamp(expanded, 0, Levels - 1));
    }
    return table;
}

constexpr auto ExpandedLuma = mpegBuild601Table();

// No channel is ever 0, since the image takes a pixel of 0 for transparent.
constexpr int32_t ClipReach = 512;
// Replaces two comparisons per channel by one lookup. The strongest shift is that of blue, from
// -222 to 219, so with luma added the level runs from -222 to 474 and stays inside the reach of
// 512. Larger weights would need a larger reach, since nothing checks the index.
constexpr auto Clip = [] {
    std::array<uint8_t, 2 * ClipReach + 1> table{};
    for (int32_t level = -ClipReach; level <= ClipReach; ++level)
        table[level + ClipReach] = static_cast<uint8_t>(std::clamp(level, 1, Levels - 1));
    return table;
}();

struct Color {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};

// Luma is a whole number, so one chroma pair moves each channel by a whole number too: it selects a stretch
// of the clip table, which luma then indexes.
class Tint {
public:
    // Green depends on both chroma bytes. Its two parts are added while still in fixed point, so
    // that their fractions are not rounded separately.
    Tint(uint8_t cb, uint8_t cr)
        : red_(stretch(RedOfCr[cr])),
          green_(stretch(GreenOfCr[cr] + GreenOfCb[cb])),
          blue_(stretch(BlueOfCb[cb])) {}

    Color of(uint8_t luma) const { return {red_[luma], green_[luma], blue_[luma]}; }

private:
    // The shift rounds down, for negative values too. With cr at 200, red gets 1.371 * 72 = 98.7,
    // hence a stretch that begins at level 98; luma 180 then reads level 278, which the table
    // holds as 255.
    static const uint8_t* stretch(int32_t shift) { return &Clip[ClipReach + (shift >> FractionBits)]; }

    const uint8_t* red_;
    const uint8_t* green_;
    const uint8_t* blue_;
};

// ---- Pixel formats

template <size_t Count>
using Bytes = std::array<uint8_t, Count>;

// Byte arrays keep this order on any machine, whereas the formats packed into integers below
// follow the byte order of the processor.
Bytes<3> bgr(Color c) { return {c.blue, c.green, c.red}; }
Bytes<3> rgb(Color c) { return {c.red, c.green, c.blue}; }
Bytes<4> rgbz(Color c) { return {c.red, c.green, c.blue, 0}; }
Bytes<4> zrgb(Color c) { return {0, c.red, c.green, c.blue}; }
std::array<uint16_t, 4> wideRgbz(Color c) { return {c.red, c.green, c.blue, 0}; }
// In memory, blue comes first.
uint32_t rgb32(Color c) { return c.red << 16 | c.green << 8 | c.blue; }
uint16_t rgb565(Color c) { return (c.red & 0xF8) << 8 | (c.green & 0xFC) << 3 | c.blue >> 3; }
uint16_t rgb555(Color c) { return (c.red & 0xF8) << 7 | (c.green & 0xF8) << 2 | c.blue >> 3; }

// Five bits cannot hold the least level of 1 that the clip table gives: 1, 1, 1 would pack to 0
// and turn transparent. With blue raised to 8, the pixel is at least 1.
uint16_t opaque555(Color c) {
    constexpr uint8_t LeastBlue = 1 << 3;
    return rgb555({c.red, c.green, std::max(c.blue, LeastBlue)});
}

// ---- Rows

enum class Luma { Plain, Expanded };
enum class Pairs { InOrder, Swapped };

struct SourceRow {
    const uint8_t* luma;
    const uint8_t* blue;
    const uint8_t* red;
};

// Rounds down, so an index below the output size always yields one below the input size. From 320
// to 640, index 5 takes 2; from 640 to 320, it takes 10. The product is formed in 64 bits, as it
// may exceed 32.
size_t scale(int32_t index, int32_t inputSize, int32_t outputSize) {
    return static_cast<size_t>(int64_t{index} * inputSize / outputSize);
}

SourceRow sourceRow(const Picture& picture, const FrameRequest& request, int32_t outputRow) {
    const size_t row = request.y + scale(outputRow, request.height, request.outputHeight);
    // With chroma halved both ways, luma rows 6 and 7 share chroma row 3. Full sampling needs no
    // case here, because mpegPresentFrame turns it away.
    const size_t chromaRow = picture.sampling == Sampling::HalfBothWays ? row / 2 : row;
    const size_t chromaStart = chromaRow * picture.chromaWidth + request.x / 2;
    return {&picture.luma[row * picture.lumaWidth + request.x], &picture.blue[chromaStart],
            &picture.red[chromaStart]};
}

template <auto Pack, Luma Range, Pairs Order>
void put(uint8_t* row, size_t column, Tint tint, uint8_t luma) {
    const auto pixel = Pack(tint.of(Range == Luma::Expanded ? ExpandedLuma[luma] : luma));
    // Swapping exchanges columns 0 and 1, 2 and 3, and so on. In a row of odd width the last pixel
    // therefore lands one place past the width: column 4 of 5 goes to place 5. The copy by memcpy
    // puts no demand on the alignment of the row.
    std::memcpy(row + (Order == Pairs::Swapped ? column ^ 1 : column) * sizeof pixel, &pixel, sizeof pixel);
}

template <auto Put>
void convertRow(SourceRow source, size_t width, uint8_t* row) {
    for (size_t pair = 0; pair < width / 2; ++pair) {
        const Tint tint{source.blue[pair], source.red[pair]};
        Put(row, 2 * pair, tint, source.luma[2 * pair]);
        Put(row, 2 * pair + 1, tint, source.luma[2 * pair + 1]);
    }
    // An odd width leaves one pixel without a partner. At width 5, the loop handles two pairs and
    // this pixel takes chroma 2.
    if (width % 2 != 0)
        Put(row, width - 1, {source.blue[width / 2], source.red[width / 2]}, source.luma[width - 1]);
}

template <auto Put>
void convertScaledRow(SourceRow source, std::span<const uint16_t> columns, uint8_t* row) {
    for (size_t column = 0; column < columns.size(); ++column) {
        const size_t from = columns[column];
        // Neighbours in the output may come from different chroma pairs, so each pixel makes a
        // tint of its own.
        Put(row, column, {source.blue[from / 2], source.red[from / 2]}, source.luma[from]);
    }
}

template <auto Put>
void mpegConvertRows(const Picture& picture, const FrameRequest& request, std::span<const uint16_t> columns,
                     std::span<uint8_t> bitmap) {
    for (int32_t row = 0; row < request.outputHeight; ++row) {
        uint8_t* const pixels = &bitmap[static_cast<size_t>(row) * request.bytesPerRow];
        // Only the width has a fast path. Height is scaled in both branches, since sourceRow
        // repeats or skips rows as needed.
        if (columns.empty())
            convertRow<Put>(sourceRow(picture, request, row), request.width, pixels);
        else
            convertScaledRow<Put>(sourceRow(picture, request, row), columns, pixels);
    }
}

// ---- Colour models

struct Converter {
    // Stays null for the model that draws nothing, so it must be tested before the call.
    void (*convert)(const Picture&, const FrameRequest&, std::span<const uint16_t>,
                    std::span<uint8_t>) = nullptr;
    int64_t pixelSize = 0;
    Pairs order = Pairs::InOrder;
};

// The pixel size is taken from what Pack returns, the same type that put copies, so the check in
// isValid cannot disagree with what is written.
template <auto Pack, Luma Range = Luma::Plain, Pairs Order = Pairs::InOrder>
constexpr Converter ConverterTo{mpegConvertRows<put<Pack, Range, Order>>, sizeof(Pack({})), Order};

// Indexed by ColorModel.
constexpr std::array Converters{
    ConverterTo<bgr>,
    ConverterTo<rgb32>,
    ConverterTo<rgb565>,
    ConverterTo<rgb>,
    ConverterTo<rgbz>,
    ConverterTo<wideRgbz>,
    Converter{},
    ConverterTo<bgr, Luma::Expanded>,
    ConverterTo<rgb32, Luma::Expanded>,
    ConverterTo<rgb, Luma::Expanded>,
    ConverterTo<rgbz, Luma::Expanded>,
    ConverterTo<rgb565, Luma::Expanded>,
    ConverterTo<zrgb, Luma::Expanded>,
    ConverterTo<rgb32>,
    ConverterTo<opaque555>,
    ConverterTo<rgb555, Luma::Expanded>,
    ConverterTo<rgb555, Luma::Plain, Pairs::Swapped>,
    ConverterTo<rgb555, Luma::Expanded, Pairs::Swapped>,
};
// Catches a missing or surplus entry, but not two in the wrong order.
static_assert(Converters.size() == static_cast<size_t>(ColorModel::Swapped555And601) + 1);

bool liesWithin(int64_t start, int64_t size, int64_t limit) {
    return start >= 0 && size > 0 && start + size <= limit;
}

}  // namespace

bool isValid(const FrameRequest& request, int32_t pictureWidth, int32_t pictureHeight, size_t bitmapSize) {
    // A negative model becomes a huge number here, so the single comparison below rejects it as
    // well.
    const auto model = static_cast<size_t>(request.model);
    if (model >= Converters.size() || !liesWithin(request.x, request.width, pictureWidth) ||
        !liesWithin(request.y, request.height, pictureHeight) || request.outputWidth <= 0 ||
        request.outputHeight <= 0 || request.bytesPerRow <= 0)
        return false;

    const Converter& converter = Converters[model];
    // Room for the pixel that swapping moves past an odd width. Five pixels of two bytes then need
    // 12 bytes instead of 10.
    const int64_t padding = converter.order == Pairs::Swapped ? request.outputWidth % 2 : 0;
    const int64_t rowSize = (request.outputWidth + padding) * converter.pixelSize;
    // The last row needs room for its pixels only, not for a full stride. Three such rows, 16
    // bytes apart, need 32 + 12 = 44 bytes.
    const int64_t lastRow = int64_t{request.outputHeight - 1} * request.bytesPerRow;
    return rowSize <= request.bytesPerRow && lastRow + rowSize <= static_cast<int64_t>(bitmapSize);
}

std::vector<uint16_t> mpegColumnTable(const FrameRequest& request) {
    std::vector<uint16_t> columns(request.outputWidth == request.width ? 0 : request.outputWidth);
    // Columns count from the left edge of the crop, as sourceRow has already added it. Widening 4
    // to 8 gives 0, 0, 1, 1, 2, 2, 3, 3.
    for (int32_t column = 0; column < std::ssize(columns); ++column)
        columns[column] = static_cast<uint16_t>(scale(column, request.width, request.outputWidth));
    return columns;
}

void mpegPresentFrame(const Picture& picture, const FrameRequest& request, std::span<const uint16_t> columns,
                      std::span<uint8_t> bitmap) {
    // The model is used as an index unchecked, relying on isValid having accepted the request.
    const Converter& converter = Converters[static_cast<size_t>(request.model)];
    if (converter.convert && picture.sampling != Sampling::Full)
        converter.convert(picture, request, columns, bitmap);
}

}  // namespace gorvel::mpeg
