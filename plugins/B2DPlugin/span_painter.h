// Putting colours into the span buffer, which holds one row of pixels.
//
// Without anti-aliasing, colours are stored. With it, each sub-scan-line adds its share: sub-pixel by
// sub-pixel in a span's first and last pixel, and with one sample for each pixel in between. Shares are
// rounded down, so that an opaque colour adds up to a little less than itself.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "canvas.h"
#include "header.h"
#include "pixel_runs.h"

namespace gorvel::b2d {

// Spans are given in sub-pixels, from `left` up to but not including `right`, and lie within the buffer.
class SpanPainter {
public:
    SpanPainter(Canvas& canvas, const Sampling& sampling)
        : pixels_(canvas.span.data()),
          pixelCount_(canvas.span.size()),
          adder_(canvas.adder),
          stale_(canvas.stale),
          shift_(sampling.shift),
          scanMask_(sampling.scanMask),
          colorShift_(sampling.colorShift),
          colorMask_(sampling.colorMask),
          pixelMask_(sampling.colorMask >> sampling.shift | HighHalves) {}

    void paintSolid(int32_t left, int32_t right, uint32_t color) const {
        if (left >= right) return;
        if (shift_ == 0) {
            stale_.reach(left);
            updatePixels(pixelsBetween(left, right),
                         [=]<class T>(T& pixels, int32_t) { pixels = T{} + color; });
            return stale_.pass(right);
        }
        const auto [wholeStart, wholeEnd] = wholePixelsOf(left, right);
        pixels_[left >> shift_] += shareOfSubPixel(color) * (wholeStart - left);
        adder_.add(pixelsBetween(wholeStart, wholeEnd), shareOfPixel(color));
        pixels_[(right - 1) >> shift_] += shareOfSubPixel(color) * (right - wholeEnd);
    }

    // `shade(colors, stride)` fills `colors` with its next samples, taken `stride` sub-pixels apart, and
    // answers their number. Fewer than were asked for end the painting. Answers how far it came.
    int32_t paint(int32_t left, int32_t right, auto&& shade) const {
        if (left >= right) return left;
        if (shift_ == 0) {
            stale_.reach(left);
            const int32_t end = left + shade(pixelsBetween(left, right), 1);
            stale_.pass(end);
            return end;
        }
        const auto [wholeStart, wholeEnd] = wholePixelsOf(left, right);
        int32_t x = paintSubPixels(left, wholeStart, shade);
        if (x == wholeStart) x = paintWholePixels(x, wholeEnd, shade);
        return x == wholeEnd ? paintSubPixels(x, right, shade) : x;
    }

    // Like paint(), for a shader whose samples at whole pixels are the same on every sub-scan-line of a row
    // that gives the same key. Those of long runs are made once into the table, and summed by the adder.
    // Besides shading, `shader.shadeAt(x, colors, stride)` shades from sub-pixel x without moving on, and
    // `shader.skip(count)` moves on by so many sub-pixels.
    int32_t paintRepeating(int32_t left, int32_t right, auto& shader, ShareTable& table, ShareKey key) const {
        const auto [wholeStart, wholeEnd] = wholePixelsOf(left, right);
        if (shift_ == 0 || ((wholeEnd - wholeStart) >> shift_) < RunAdder::ShortestHeld)
            return paint(left, right, shader);
        if (const int32_t x = paintSubPixels(left, wholeStart, shader); x != wholeStart) return x;
        key.row >>= shift_;
        if (!table.holds(key)) adder_.settle();
        const auto make = [&](int32_t pixel, std::span<uint32_t> shares) {
            shader.shadeAt(pixel << shift_, shares, 1 << shift_);
            updatePixels(shares, [mask = pixelMask_, shift = shift_](auto& colors, int32_t) {
                colors = (colors & mask) >> shift;
            });
        };
        const uint32_t* shares =
            table.cover(key, wholeStart >> shift_, wholeEnd >> shift_, pixelCount_, make);
        adder_.addEach(pixelsBetween(wholeStart, wholeEnd), shares);
        shader.skip(wholeEnd - wholeStart);
        return paintSubPixels(wholeEnd, right, shader);
    }

    // One colour for each sub-pixel from `left` on.
    void paintSamples(int32_t left, std::span<const uint32_t> colors) const {
        for (const uint32_t color : colors) {
            uint32_t& pixel = pixels_[left++ >> shift_];
            pixel = shift_ == 0 ? color : pixel + shareOfSubPixel(color);
        }
    }

private:
    static constexpr uint32_t HighHalves = 0xF0F0F0F0;
    static constexpr int32_t HighestLevel = 4;
    static constexpr int32_t BatchSize = 256;

    struct Stretch {
        int32_t start;
        int32_t end;
    };

    // The last pixel is never among them, even when the span covers it.
    Stretch wholePixelsOf(int32_t left, int32_t right) const {
        const int32_t start = std::min((left + scanMask_) & ~scanMask_, right);
        return {start, std::max((right - 1) & ~scanMask_, start)};
    }

    uint32_t shareOfSubPixel(uint32_t color) const { return (color & colorMask_) >> colorShift_; }
    uint32_t shareOfPixel(uint32_t color) const { return (color & pixelMask_) >> shift_; }

    std::span<uint32_t> pixelsBetween(int32_t left, int32_t right) const {
        return {pixels_ + (left >> shift_), pixels_ + (right >> shift_)};
    }

    int32_t paintSubPixels(int32_t left, int32_t right, auto& shade) const {
        std::array<uint32_t, HighestLevel> colors;
        const int32_t count = shade(std::span{colors}.first(right - left), 1);
        paintSamples(left, std::span{colors}.first(count));
        return left + count;
    }

    int32_t paintWholePixels(int32_t x, int32_t end, auto& shade) const {
        std::array<uint32_t, BatchSize> colors;
        while (x < end) {
            const int32_t wanted = std::min((end - x) >> shift_, BatchSize);
            const int32_t count = shade(std::span{colors}.first(wanted), 1 << shift_);
            updatePixels(pixelsBetween(x, x + (count << shift_)),
                         [&, mask = pixelMask_, shift = shift_]<class T>(T& pixels, int32_t i) {
                             T samples;
                             std::memcpy(&samples, &colors[i], sizeof samples);
                             pixels += (samples & mask) >> shift;
                         });
            x += count << shift_;
            if (count < wanted) break;
        }
        return x;
    }

    uint32_t* pixels_;
    size_t pixelCount_;
    RunAdder& adder_;
    StaleRun& stale_;
    int32_t shift_;
    int32_t scanMask_;
    int32_t colorShift_;
    uint32_t colorMask_;
    uint32_t pixelMask_;
};

// A stretch of one sub-scan-line.
struct Span {
    int32_t left;
    int32_t right;
    int32_t y;
};

}  // namespace gorvel::b2d
