// Changing runs of neighbouring pixels.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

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

// Whether two runs of pixels share any, as a form and the span buffer may.
inline bool overlap(std::span<const uint32_t> a, std::span<const uint32_t> b) {
    return a.data() < b.data() + b.size() && b.data() < a.data() + a.size();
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

// What makes the shares of a row's pixels, in the same way on each of its sub-scan-lines.
struct ShareKey {
    const void* fill;
    const void* source;  // what the fill draws from on this row
    uint64_t origin;     // its place at sub-pixel 0, from which it moves by `step` at each sub-pixel
    int64_t step;
    int32_t row;  // of pixels, given by a shader as the sub-scan-line's y

    bool operator==(const ShareKey&) const = default;
};

// Shares of pixels that one key has made, kept at the pixels' places until another key comes.
class ShareTable {
public:
    bool holds(const ShareKey& key) const { return key == key_; }

    // Makes room for the shares of so many pixels.
    void reserve(size_t pixelCount) {
        if (shares_.size() < pixelCount) shares_.resize(pixelCount);
    }

    // Answers the shares of pixels `first` up to `end`, of `pixelCount`, and has `make(first, shares)` make
    // those that it lacks.
    const uint32_t* cover(const ShareKey& key, int32_t first, int32_t end, size_t pixelCount, auto make) {
        reserve(pixelCount);
        const auto makeBetween = [&](int32_t from, int32_t to) {
            make(from, std::span{shares_}.subspan(from, to - from));
        };
        if (key != key_ || end < first_ || first > end_) {
            key_ = key;
            makeBetween(first, end);
            first_ = first;
            end_ = end;
        } else {
            if (first < first_) makeBetween(first, std::exchange(first_, first));
            if (end > end_) makeBetween(std::exchange(end_, end), end);
        }
        return shares_.data() + first;
    }

private:
    std::vector<uint32_t> shares_;
    ShareKey key_{};
    int32_t first_ = 0;
    int32_t end_ = 0;
};

// Adds shares of colours to runs of pixels, though not always at once.
//
// The sub-scan-lines of a row mostly add to the same long runs, and the order of sums does not matter. So
// where long runs overlap, their shares are summed here, and the pixels are gone over only once. A run has
// one share for all its pixels, or one for each from a share table, which it adds a number of times.
class RunAdder {
public:
    static constexpr ptrdiff_t ShortestHeld = 96;

    void add(std::span<uint32_t> pixels, uint32_t share) {
        addRun({pixels.data(), pixels.data() + pixels.size(), share});
    }
    // The shares are those of a table, which must keep them until the adder is settled.
    void addEach(std::span<uint32_t> pixels, const uint32_t* shares) {
        addRun({pixels.data(), pixels.data() + pixels.size(), 0, shares, 1});
    }

    // Must come before the pixels are shown or cleared, before a table changes its key, and before the
    // primitive ends.
    void settle() {
        while (heldCount_ > 0) {
            const Run& run = held_[--heldCount_];
            apply(run, run.first, run.end);
        }
    }

private:
    struct Run {
        uint32_t* first;
        uint32_t* end;
        uint32_t share;
        const uint32_t* shares = nullptr;  // one for each pixel, instead
        uint32_t times = 1;
    };

    static constexpr size_t MostHeld = 8;

    void addRun(const Run& run) {
        if (run.end - run.first < ShortestHeld || !hold(run)) apply(run, run.first, run.end);
    }

    // Adds to the pixels of the run from `first` up to `end`. Runs are changed in place, and parts of them
    // are not copied, since that is slower than what it saves.
    static void apply(const Run& run, uint32_t* first, uint32_t* end) {
        if (run.shares == nullptr)
            return updatePixels({first, end},
                                [share = run.share](auto& pixels, int32_t) { pixels += share; });
        const auto addTimes = [&, shares = run.shares + (first - run.first)](auto times) {
            updatePixels({first, end}, [=]<class T>(T& pixels, int32_t i) {
                T some;
                std::memcpy(&some, shares + i, sizeof some);
                pixels += times(some);
            });
        };
        // Four registers of pixels have no product of their own, but can be shifted.
        if (!std::has_single_bit(run.times))
            return addTimes([times = run.times](auto some) { return some * times; });
        addTimes([shift = std::countr_zero(run.times)](auto some) { return some << shift; });
    }

    bool hold(const Run& run) {
        for (Run& held : std::span{held_}.first(heldCount_)) {
            if ((held.shares == nullptr) != (run.shares == nullptr)) continue;
            uint32_t* const first = std::max(held.first, run.first);
            uint32_t* const end = std::min(held.end, run.end);
            if (end - first < ShortestHeld) continue;
            const Run& leftmost = held.first < run.first ? held : run;
            const Run& rightmost = held.end > run.end ? held : run;
            apply(leftmost, leftmost.first, first);
            apply(rightmost, end, rightmost.end);
            if (held.shares != nullptr) held.shares += first - held.first;
            held.first = first;
            held.end = end;
            held.share += run.share;
            held.times += run.times;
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
