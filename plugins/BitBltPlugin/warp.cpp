#include "warp.h"

#include <algorithm>
#include <cstdlib>

#include "row_writer.h"

namespace gorvel::bitblt {
namespace {

// Evenly spaced points in the source.
struct Walk {
    WarpPoint start;
    WarpPoint step;

    WarpPoint at(int64_t index) const { return start + step * index; }
};

// The step is a little long, so that the far end's pixel gets its full share.
int64_t stepBetween(int64_t from, int64_t to, int64_t steps) {
    constexpr int64_t OnePixel = 1 << WarpPoint::FractionBits;
    if (from == to) return 0;
    const int64_t length = (std::abs(to - from) + OnePixel) / (steps + 1) + 1;
    return to > from ? length : -length;
}

// Along each axis the walk is anchored at its lower end, so that a mirrored warp picks the same pixels.
Walk walkBetween(const WarpPoint& from, const WarpPoint& to, int64_t pixelCount) {
    const int64_t steps = std::max<int64_t>(pixelCount - 1, 1);
    const WarpPoint step{stepBetween(from.x, to.x, steps), stepBetween(from.y, to.y, steps)};
    return {{step.x < 0 ? to.x - steps * step.x : from.x, step.y < 0 ? to.y - steps * step.y : from.y}, step};
}

template <int32_t Depth>
class Sampler {
public:
    explicit Sampler(const Raster& source) : source_(source) {}

    bool covers(const WarpPoint& point) const {
        return static_cast<uint64_t>(point.x >> WarpPoint::FractionBits) <
                   static_cast<uint64_t>(source_.width) &&
               static_cast<uint64_t>(point.y >> WarpPoint::FractionBits) <
                   static_cast<uint64_t>(source_.height);
    }

    const uint32_t* rowAt(int64_t y) const {
        return source_.row(static_cast<int32_t>(y >> WarpPoint::FractionBits));
    }

    uint32_t pixelIn(const uint32_t* row, int64_t x) const {
        const PixelLayout layout{.depth = Depth, .mostSignificantFirst = source_.mostSignificantFirst};
        const auto column = static_cast<size_t>(x >> WarpPoint::FractionBits);
        const uint32_t word = row[column / layout.pixelsPerWord()];
        return word >> layout.shiftOfColumn(static_cast<int32_t>(column)) & layout.pixelMask();
    }

    uint32_t pixelAt(const WarpPoint& point) const {
        return covers(point) ? pixelIn(rowAt(point.y), point.x) : 0;
    }

private:
    Raster source_;
};

// What it takes to pick the pixels of a piece.
struct Picking {
    const Transfer& transfer;
    const Warp& warp;
    Walk along;
    WarpPoint rowStep;
};

template <int32_t Depth>
void pickPixels(const Picking& picking, uint32_t* pixels, int32_t count) {
    const Sampler<Depth> sampler{picking.transfer.source};
    auto [point, step] = picking.along;
    // The walk is straight, so it stays inside the source if both its ends do.
    if (!sampler.covers(point) || !sampler.covers(picking.along.at(count - 1))) {
        for (int32_t i = 0; i < count; ++i, point = point + step) pixels[i] = sampler.pixelAt(point);
    } else if (step.y != 0) {
        for (int32_t i = 0; i < count; ++i, point = point + step)
            pixels[i] = sampler.pixelIn(sampler.rowAt(point.y), point.x);
    } else {
        const uint32_t* row = sampler.rowAt(point.y);
        for (int32_t i = 0; i < count; ++i, point.x += step.x) pixels[i] = sampler.pixelIn(row, point.x);
    }
}

class ColorSum {
public:
    uint32_t count() const { return count_; }

    // Two components share each sum, with 32 bits to grow in.
    void add(uint32_t color) {
        const uint64_t spread = uint64_t{color} << 16 | color;
        redAndBlue_ += spread & Pair;
        alphaAndGreen_ += spread >> 8 & Pair;
        ++count_;
    }

    uint32_t average() const {
        if (count_ == 0) return 0;
        const auto averagePair = [this](uint64_t sums) {
            // Two samples by two is by far the commonest case, and needs no division.
            if (count_ == 4)
                return static_cast<uint32_t>(sums >> 34 << 16) | static_cast<uint32_t>(sums) >> 2;
            return static_cast<uint32_t>(sums >> 32) / count_ << 16 | static_cast<uint32_t>(sums) / count_;
        };
        return keptVisible(averagePair(alphaAndGreen_) << 8 | averagePair(redAndBlue_),
                           (alphaAndGreen_ | redAndBlue_) != 0);
    }

private:
    static constexpr uint64_t Pair = 0x000000FF000000FF;

    uint64_t redAndBlue_ = 0;
    uint64_t alphaAndGreen_ = 0;
    uint32_t count_ = 0;
};

WarpPoint sampleStep(const WarpPoint& step, int32_t smoothing) {
    // Halving rounds down; every other division rounds toward zero.
    if (smoothing == 2) return {step.x >> 1, step.y >> 1};
    return {step.x / smoothing, step.y / smoothing};
}

// When painting, transparent samples are left out, and a pixel with too few others is transparent itself.
template <int32_t Depth>
void pickSmoothedPixels(const Picking& picking, uint32_t* pixels, int32_t count) {
    const Sampler<Depth> sampler{picking.transfer.source};
    const int32_t smoothing = picking.warp.smoothing;
    const auto colors = picking.warp.sourceColors;
    const WarpPoint along = sampleStep(picking.along.step, smoothing);
    const WarpPoint across = sampleStep(picking.rowStep, smoothing);
    const bool isPainting = picking.transfer.rule == Rule::Paint;
    const auto fewestSamples = static_cast<uint32_t>(smoothing * smoothing / 2);

    for (int32_t x = 0; x < count; ++x) {
        ColorSum sum;
        WarpPoint rowStart = picking.along.at(x);
        for (int32_t i = 0; i < smoothing; ++i, rowStart = rowStart + across) {
            WarpPoint point = rowStart;
            for (int32_t j = 0; j < smoothing; ++j, point = point + along) {
                const uint32_t pixel = sampler.pixelAt(point);
                if (pixel == 0 && isPainting) continue;
                sum.add(Depth < 16 ? colors[pixel] : Depth == 16 ? widenedPixel(pixel) : pixel);
            }
        }
        pixels[x] = sum.count() < fewestSamples ? 0 : sum.average();
    }
}

}  // namespace

void warpRows(const Transfer& transfer, const Warp& warp, const Request& request, const Region& region) {
    const bool isSmoothed = warp.smoothing > 1;
    ColorMap map = transfer.map;
    if (isSmoothed) map.setupSmoothingMasks(transfer.destination.depth);
    const auto pick = withDepth(transfer.source.depth, [=](auto depth) {
        return isSmoothed ? pickSmoothedPixels<depth> : pickPixels<depth>;
    });

    RowWriter writer{transfer, region, RowWriter::Input::Pixels};
    // A warp over its own source meets each word as soon as it is written.
    const int32_t pieceSize = transfer.sourceKind == SourceKind::Apart ? writer.wordsPerPiece() : 1;
    const Walk leftEdge = walkBetween(warp.topLeft, warp.bottomLeft, request.height);
    const Walk rightEdge = walkBetween(warp.topRight, warp.bottomRight, request.height);

    for (int32_t y = region.y; y < region.y + region.height; ++y) {
        const Walk row = walkBetween(leftEdge.at(y - request.y), rightEdge.at(y - request.y), request.width);
        for (int32_t word = 0; word < writer.wordsPerRow(); word += pieceSize) {
            const Piece piece = writer.pieceAt(word, pieceSize);
            const Walk along{row.at(region.x - request.x + piece.firstPixel), row.step};
            writer.writePixels(y, piece, [&](uint32_t* pixels) {
                pick({transfer, warp, along, leftEdge.step}, pixels, piece.pixelCount);
                map.mapPixels(pixels, pixels, piece.pixelCount);
            });
        }
    }
}

}  // namespace gorvel::bitblt
