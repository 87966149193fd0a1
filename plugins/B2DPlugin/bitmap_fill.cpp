// Bitmap fills. Samples go through three passes: fetching pixel values, making colours of them, and the
// colour transform.
#include "bitmap_fill.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>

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
    int64_t reduced(int64_t value) const {
        if (value >= 0 && value < period_) return value;
        const int64_t rest = value % period_;
        return rest < 0 ? rest + period_ : rest;
    }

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

// The common case of a form that is neither turned nor scaled.
void copyRuns(Samples samples, const uint32_t* row, auto columns) {
    while (!samples.empty()) {
        const Run run = columns.nextRun(static_cast<int32_t>(samples.size()));
        if (run.count == 1)
            samples.front() = row[run.first];
        else
            std::memmove(samples.data(), row + run.first, run.count * sizeof *row);
        samples = samples.subspan(run.count);
    }
}

template <class Axis>
void fetchPixels(Samples samples, const BitmapFill& fill, const uint32_t* bits, Coordinate s, Coordinate t,
                 int32_t stride) {
    const Axis columns{s, fill.width, stride};
    Axis rows{t, fill.height, stride};
    const PixelLayout layout{.depth = fill.depth};
    if (layout.depth == 32 && rows.isStill() && columns.goesOneByOne())
        return copyRuns(samples, bits + rows.next() * fill.wordsPerRow, columns);
    if (layout.depth == 32)
        return fetch(samples, bits, fill.wordsPerRow, columns, rows,
                     [](const uint32_t* row, int32_t x) { return row[x]; });
    const int wordShift = std::countr_zero(static_cast<uint32_t>(layout.pixelsPerWord()));
    fetch(samples, bits, fill.wordsPerRow, columns, rows, [=](const uint32_t* row, int32_t x) {
        return row[x >> wordShift] >> layout.shiftOfColumn(x) & layout.pixelMask();
    });
}

// ---- From pixel values to colours, in which 0 stays transparent

// Many forms of depth 32 carry no alpha.
void supplyAlpha(Samples samples) {
    updatePixels(samples, [](auto& pixels, int32_t) {
        const auto lacksAlpha = (pixels != 0) & (pixels >> AlphaShift == 0);
        pixels = lacksAlpha ? pixels | AlphaMask : pixels;
    });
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

}  // namespace

bool isConsistent(const BitmapFill& fill) {
    const PixelLayout layout{fill.width, fill.height, fill.depth};
    return layout.isValid() && fill.wordsPerRow == layout.wordsPerRow() &&
           fill.wordCount == int64_t{fill.wordsPerRow} * fill.height &&
           suitsDepth(fill.colorCount, fill.depth);
}

void paintBitmap(const SpanPainter& painter, BitmapFill& fill, std::span<const uint32_t> bits,
                 const ColorTransform* transform, Span span) {
    Coordinate s = coordinateAt(fill, fill.sSlope, {span.left, span.y});
    Coordinate t = coordinateAt(fill, fill.tSlope, {span.left, span.y});
    const auto fetchSamples = fill.isTiled != 0 ? fetchPixels<TiledAxis> : fetchPixels<ClippedAxis>;
    painter.paint(span.left, span.right, [&](Samples samples, int32_t stride) {
        fetchSamples(samples, fill, bits.data(), s, t, stride);
        makeColors(samples, fill);
        if (transform != nullptr) transformSamples(samples, *transform);
        const auto count = static_cast<int32_t>(samples.size());
        s.advance(count * stride);
        t.advance(count * stride);
        return count;
    });
}

}  // namespace gorvel::b2d
