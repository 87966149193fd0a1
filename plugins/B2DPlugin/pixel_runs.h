// Changing runs of neighbouring pixels.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

namespace gorvel::b2d {

// Four pixels in one register.
using FourPixels [[gnu::vector_size(16)]] = uint32_t;
constexpr int32_t PixelsPerVector = sizeof(FourPixels) / sizeof(uint32_t);

// Calls `change` with four pixels at a time, or with one, and with their place among the pixels.
inline void updatePixels(std::span<uint32_t> pixels, auto change) {
    const auto count = static_cast<int32_t>(pixels.size());
    int32_t i = 0;
#pragma GCC unroll 4
    for (; i + PixelsPerVector <= count; i += PixelsPerVector) {
        FourPixels four;
        std::memcpy(&four, &pixels[i], sizeof four);
        change(four, i);
        std::memcpy(&pixels[i], &four, sizeof four);
    }
    for (; i < count; ++i) change(pixels[i], i);
}

// Pixels of the last row that are yet to be cleared, from `first` up to but not including `end`.
//
// Without anti-aliasing, painting stores over pixels, so that only those that it does not reach need
// clearing. They are cleared just before painting passes them, and the rest when the fill step ends.
class StaleRun {
public:
    void hold(std::span<uint32_t> pixels, int32_t first, int32_t end) {
        pixels_ = pixels.data();
        first_ = first;
        end_ = end;
    }

    // Before pixels from `first` on are stored: clears those before them.
    void reach(int32_t first) {
        if (first_ >= end_) return;
        const int32_t clearedEnd = std::min(first, end_);
        if (first_ < clearedEnd) std::fill(pixels_ + first_, pixels_ + clearedEnd, 0);
        first_ = std::max(first_, first);
    }
    // After they are stored up to `end`.
    void pass(int32_t end) { first_ = std::max(first_, end); }

    void clearRest() { reach(end_); }

private:
    uint32_t* pixels_ = nullptr;
    int32_t first_ = 0;
    int32_t end_ = 0;
};

// Adds shares of colours to runs of pixels, though not always at once.
//
// The sub-scan-lines of a row mostly add to the same long runs, and the order of sums does not matter. So
// where long runs overlap, their shares are summed here, and the pixels are gone over only once.
class RunAdder {
public:
    void add(std::span<uint32_t> pixels, uint32_t share) {
        const Run run{pixels.data(), pixels.data() + pixels.size(), share};
        if (std::ssize(pixels) < ShortestHeld || !hold(run)) apply(run);
    }

    // Must come before the pixels are shown or cleared, and before the primitive ends.
    void settle() {
        while (heldCount_ > 0) apply(held_[--heldCount_]);
    }

private:
    struct Run {
        uint32_t* first;
        uint32_t* end;
        uint32_t share;
    };

    static constexpr ptrdiff_t ShortestHeld = 96;
    static constexpr size_t MostHeld = 8;

    static void apply(Run run) {
        updatePixels({run.first, run.end}, [=](auto& pixels, int32_t) { pixels += run.share; });
    }

    bool hold(Run run) {
        for (Run& held : std::span{held_}.first(heldCount_)) {
            const Run common{std::max(held.first, run.first), std::min(held.end, run.end),
                             held.share + run.share};
            if (common.end - common.first < ShortestHeld) continue;
            const Run& leftmost = held.first < run.first ? held : run;
            const Run& rightmost = held.end > run.end ? held : run;
            apply({leftmost.first, common.first, leftmost.share});
            apply({common.end, rightmost.end, rightmost.share});
            held = common;
            return true;
        }
        if (heldCount_ == MostHeld) return false;
        held_[heldCount_++] = run;
        return true;
    }

    std::array<Run, MostHeld> held_{};
    size_t heldCount_ = 0;
};

}  // namespace gorvel::b2d
