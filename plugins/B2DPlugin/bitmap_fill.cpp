// Bitmap fills. Samples go through three passes: fetching pixel values, making colours of them, and the
// colour transform. Where words of depth 32 are copied as they are, the first two are one, unless the samples
// are taken into the form itself.
#include "bitmap_fill.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <type_traits>

#include "fill_coordinates.h"
#include "fills.h"
#include "gorvel/pixel_layout.h"

namespace gorvel::b2d {
namespace {

using Samples = std::span<uint32_t>;

// ---- Fetching

// Neighbouring columns.
struct Run {
    int32_t first;
    int32_t count;
};

// The value brought into 0 ... period - 1 by adding or taking away whole periods. Dividing is left to the
// values that lie far out.
int64_t wrapped(int64_t value, int64_t period) {
    if (value >= 0 && value < period) return value;
    if (value >= period && value - period < period) return value - period;
    if (value < 0 && value + period >= 0) return value + period;
    const int64_t rest = value % period;
    return rest < 0 ? rest + period : rest;
}

// Visits the columns, or the rows, of a form that repeats for ever.
class TiledAxis {
public:
    TiledAxis(Coordinate start, int32_t extent, int32_t stride)
        : period_(extent * FixedOne), value_(reduced(start.value)), step_(reduced(start.step * stride)) {}

    bool isStill() const { return step_ == 0; }
    int32_t next() {
        const auto index = static_cast<int32_t>(value_ >> FractionBits);
        value_ += step_;
        if (value_ >= period_) value_ -= period_;
        return index;
    }

    bool goesOneByOne() const { return step_ == FixedOne; }
    Run nextRun(int32_t limit) {
        const auto first = static_cast<int32_t>(value_ >> FractionBits);
        const int32_t count = std::min(limit, static_cast<int32_t>(period_ >> FractionBits) - first);
        value_ += count * FixedOne;
        if (value_ >= period_) value_ -= period_;
        return {first, count};
    }

private:
    int64_t reduced(int64_t value) const { return wrapped(value, period_); }

    int64_t period_;
    int64_t value_;
    int64_t step_;
};

// The same for a form whose border pixels go on for ever.
class ClippedAxis {
public:
    ClippedAxis(Coordinate start, int32_t extent, int32_t stride)
        : last_(extent - 1), coordinate_{start.value, start.step * stride} {}

    bool isStill() const { return coordinate_.step == 0; }
    int32_t next() {
        const auto index = static_cast<int32_t>(std::clamp<int64_t>(coordinate_.whole(), 0, last_));
        coordinate_.advance(1);
        return index;
    }

    bool goesOneByOne() const { return coordinate_.step == FixedOne; }
    Run nextRun(int32_t limit) {
        const int64_t first = coordinate_.whole();
        if (first < 0 || first > last_) return {next(), 1};
        const auto count = static_cast<int32_t>(std::min<int64_t>(limit, last_ + 1 - first));
        coordinate_.advance(count);
        return {static_cast<int32_t>(first), count};
    }

private:
    int64_t last_;
    Coordinate coordinate_;
};

// Many forms of depth 32 carry no alpha. For one pixel, or four.
template <class Pixels>
Pixels withAlpha(Pixels pixels) {
    // Colours other than 0 with an alpha of 0 are those from 1 up to the alpha's lowest bit.
    constexpr uint32_t LowestAlpha = 1U << AlphaShift;
    const auto lacksAlpha = pixels - 1 < LowestAlpha - 1;
    if constexpr (std::is_integral_v<Pixels>)
        return lacksAlpha ? pixels | AlphaMask : pixels;
    else
        return pixels | (lacksAlpha & AlphaMask);
}

template <class Axis>
void fetch(Samples samples, const uint32_t* bits, int32_t wordsPerRow, Axis columns, Axis rows,
           auto pixelAt) {
    if (rows.isStill()) {
        const uint32_t* row = bits + rows.next() * wordsPerRow;
        for (uint32_t& sample : samples) sample = pixelAt(row, columns.next());
    } else {
        for (uint32_t& sample : samples) sample = pixelAt(bits + rows.next() * wordsPerRow, columns.next());
    }
}

void copyColors(const uint32_t* pixels, int32_t count, uint32_t* colors) {
    int32_t i = 0;
    for (; i + PixelsPerVector <= count; i += PixelsPerVector) {
        FourPixels four;
        std::memcpy(&four, pixels + i, sizeof four);
        four = withAlpha(four);
        std::memcpy(colors + i, &four, sizeof four);
    }
    for (; i < count; ++i) colors[i] = withAlpha(pixels[i]);
}

// The common case of a form that is neither turned nor scaled.
void copyRuns(Samples samples, const uint32_t* row, auto columns, bool makesColors) {
    while (!samples.empty()) {
        const Run run = columns.nextRun(static_cast<int32_t>(samples.size()));
        if (makesColors)
            copyColors(row + run.first, run.count, samples.data());
        else
            std::memmove(samples.data(), row + run.first, run.count * sizeof *row);
        samples = samples.subspan(run.count);
    }
}

// Answers whether it has made colours too, which it may when it copies the form's words as they are.
template <class Axis>
bool fetchPixels(Samples samples, const BitmapFill& fill, const uint32_t* bits, Coordinate s, Coordinate t,
                 int32_t stride, bool mayMakeColors) {
    const Axis columns{s, fill.width, stride};
    Axis rows{t, fill.height, stride};
    const PixelLayout layout{.depth = fill.depth};
    if (layout.depth == 32 && rows.isStill() && columns.goesOneByOne()) {
        copyRuns(samples, bits + rows.next() * fill.wordsPerRow, columns, mayMakeColors);
        return mayMakeColors;
    }
    if (layout.depth == 32) {
        fetch(samples, bits, fill.wordsPerRow, columns, rows,
              [](const uint32_t* row, int32_t x) { return row[x]; });
        return false;
    }
    const int wordShift = std::countr_zero(static_cast<uint32_t>(layout.pixelsPerWord()));
    fetch(samples, bits, fill.wordsPerRow, columns, rows, [=](const uint32_t* row, int32_t x) {
        return row[x >> wordShift] >> layout.shiftOfColumn(x) & layout.pixelMask();
    });
    return false;
}

// ---- From pixel values to colours, in which 0 stays transparent

void supplyAlpha(Samples samples) {
    updatePixels(samples, [](auto& pixels, int32_t) { pixels = withAlpha(pixels); });
}

// Each five bits are followed by their own top three, so that 31 becomes 255.
void widenFifteenBits(Samples samples) {
    updatePixels(samples, [](auto& pixels, int32_t) {
        constexpr uint32_t LowThreeBits = 0x070707;
        const auto high = widenedPixel(pixels);
        pixels = pixels != 0 ? AlphaMask | high | (high >> 5 & LowThreeBits) : pixels;
    });
}

void makeColors(Samples samples, BitmapFill& fill) {
    if (fill.depth == 32) return supplyAlpha(samples);
    if (fill.depth == 16) return widenFifteenBits(samples);
    const std::span<const uint32_t> colorMap = colorsOf(fill);
    for (uint32_t& sample : samples) sample = colorMap.empty() ? 0 : colorMap[sample];
}

// Unlike a shape's colours, these have each channel mapped on its own; what is nearly transparent is dropped.
void transformSamples(Samples samples, const ColorTransform& transform) {
    constexpr uint32_t FaintestAlpha = 16;
    const auto& [red, green, blue, alpha] = transform;
    const __m128 scales = _mm_set_ps(alpha.scale, red.scale, green.scale, blue.scale);
    const __m128 offsets = _mm_set_ps(alpha.offset, red.offset, green.offset, blue.offset);
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t& sample : samples) {
        const __m128i bytes = _mm_cvtsi32_si128(static_cast<int32_t>(sample));
        const __m128 channels = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
        // Packing takes care of the lower bound, and turns not-a-number into 0.
        const __m128i mapped =
            _mm_cvttps_epi32(_mm_min_ps(_mm_set1_ps(UINT8_MAX), channels * scales + offsets));
        const auto color =
            static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(mapped, zero), zero)));
        sample = alphaOf(color) < FaintestAlpha ? 0 : color;
    }
}

// Follows a span from left to right. The coordinates in a tiled form are kept within it, so that the axes
// seldom have to divide.
class BitmapShader {
public:
    BitmapShader(BitmapFill& fill, std::span<const uint32_t> bits, const ColorTransform* transform, Span span)
        : fill_(fill),
          bits_(bits),
          transform_(transform),
          x_(span.left),
          s_(coordinateAt(fill, fill.sSlope, {span.left, span.y})),
          t_(coordinateAt(fill, fill.tSlope, {span.left, span.y})),
          origin_(static_cast<uint64_t>(s_.value) - static_cast<uint64_t>(s_.step) * x_) {
        keepWithinTile();
    }

    int32_t operator()(Samples samples, int32_t stride) {
        shadeFrom(s_, t_, samples, stride);
        const auto count = static_cast<int32_t>(samples.size());
        skip(count * stride);
        return count;
    }

    void shadeAt(int32_t x, Samples samples, int32_t stride) const {
        Coordinate s = s_;
        Coordinate t = t_;
        s.advance(x - x_);
        t.advance(x - x_);
        shadeFrom(s, t, samples, stride);
    }

    void skip(int32_t subPixels) {
        x_ += subPixels;
        s_.advance(subPixels);
        t_.advance(subPixels);
        keepWithinTile();
    }

    // Whole pixels look alike on all the sub-scan-lines of a row when they lie on one row of the form.
    std::optional<ShareKey> keyOfRow(int32_t y) const {
        if (t_.step != 0) return std::nullopt;
        const uint32_t* row = fill_.isTiled != 0 ? rowOf(TiledAxis{t_, fill_.height, 1})
                                                 : rowOf(ClippedAxis{t_, fill_.height, 1});
        return ShareKey{&fill_, row, origin_, s_.step, y};
    }

private:
    void keepWithinTile() {
        if (fill_.isTiled == 0) return;
        s_.value = wrapped(s_.value, fill_.width * FixedOne);
        t_.value = wrapped(t_.value, fill_.height * FixedOne);
    }

    const uint32_t* rowOf(auto rows) const { return bits_.data() + int64_t{rows.next()} * fill_.wordsPerRow; }

    void shadeFrom(Coordinate s, Coordinate t, Samples samples, int32_t stride) const {
        const bool mayMakeColors = !overlap(samples, bits_);
        const bool hasColors =
            fill_.isTiled != 0
                ? fetchPixels<TiledAxis>(samples, fill_, bits_.data(), s, t, stride, mayMakeColors)
                : fetchPixels<ClippedAxis>(samples, fill_, bits_.data(), s, t, stride, mayMakeColors);
        if (!hasColors) makeColors(samples, fill_);
        if (transform_ != nullptr) transformSamples(samples, *transform_);
    }

    BitmapFill& fill_;
    std::span<const uint32_t> bits_;
    const ColorTransform* transform_;
    int32_t x_;
    Coordinate s_;
    Coordinate t_;
    uint64_t origin_;  // of s at sub-pixel 0, as if it were not kept within the tile
};

}  // namespace

bool isConsistent(const BitmapFill& fill) {
    const PixelLayout layout{fill.width, fill.height, fill.depth};
    return layout.isValid() && fill.wordsPerRow == layout.wordsPerRow() &&
           fill.wordCount == int64_t{fill.wordsPerRow} * fill.height &&
           suitsDepth(fill.colorCount, fill.depth);
}

void paintBitmap(const SpanPainter& painter, BitmapFill& fill, std::span<const uint32_t> bits,
                 const ColorTransform* transform, Span span, ShareTable* table) {
    BitmapShader shader{fill, bits, transform, span};
    const std::optional<ShareKey> key = table != nullptr ? shader.keyOfRow(span.y) : std::nullopt;
    if (key)
        painter.paintRepeating(span.left, span.right, shader, *table, *key);
    else
        painter.paint(span.left, span.right, shader);
}

}  // namespace gorvel::b2d
