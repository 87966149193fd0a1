// The first 128 words of a work buffer.
//
// Coordinates are in sub-pixels, that is pixels times the anti-aliasing level, unless they say otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "wrapping.h"

namespace gorvel::b2d {

// What happens next. Each sub-scan-line goes through GlobalEdges, Fills, Display and ActiveEdges.
enum class State : int32_t {
    Adding,
    GlobalEdges,
    AwaitingNewEdge,
    Fills,
    AwaitingFill,
    Display,
    ActiveEdges,
    AwaitingSteppedEdge,
    Finished,
};

// Why the engine stopped, or the last primitive failed.
enum class Reason : int32_t {
    None,
    NoRoom,
    WrongState,
    NeedsFlush,
    NewExternalEdge,
    ExternalFill,
    ActiveExternalEdge,
};

// What the statistics measure.
enum class Activity {
    Initialising,
    Finishing,
    GlobalEdges,
    AddingEdge,
    Fills,
    Merging,
    Display,
    ActiveEdges,
    ChangingEdge,
    Count,
};

struct Timing {
    Wrapping milliseconds;
    Wrapping calls;
};

// How often curves were split, and why.
struct CurveStatistics {
    Wrapping atTurningPoint;
    Wrapping tooHigh;
    Wrapping tooFlat;
    Wrapping spare;
};

struct EdgeTransform {
    float a11, a12, a13;
    float a21, a22, a23;
};

struct ChannelTransform {
    float scale;
    float offset;  // in units of a channel's value, 256 to the whole range
};

struct ColorTransform {
    ChannelTransform red, green, blue, alpha;
};

struct ClipBox {
    int32_t left, right, top, bottom;
};

struct Sampling {
    int32_t level;       // sub-pixels along each side of a pixel: 1, 2 or 4
    int32_t shift;       // its logarithm
    int32_t colorShift;  // divides a colour among the sub-pixels of a pixel...
    uint32_t colorMask;  // ...once this has cleared the bits that would reach the next channel
    int32_t scanMask;    // picks a sub-pixel's place within its pixel
    int32_t shiftAgain;

    bool operator==(const Sampling&) const = default;
};

// The stretch of a scan line that a fill record is to cover.
struct FillRequest {
    int32_t fill;
    int32_t left;
    int32_t right;
};

// Words that the engine neither reads nor writes.
template <size_t Count>
using Reserved = std::array<uint32_t, Count>;

struct Header {
    uint32_t magic;
    int32_t size;
    State state;
    Reserved<5> reserved3;
    int32_t objectsStart;
    int32_t objectWords;
    int32_t stackTop;
    int32_t globalScan;  // the next edge to become active
    int32_t globalCount;
    int32_t activeScan;  // the active edge in hand
    int32_t activeCount;
    Reserved<1> reserved15;
    int32_t usesEdgeTransform;
    int32_t usesColorTransform;
    EdgeTransform edgeTransform;  // with the offset folded in
    ColorTransform colorTransform;
    int32_t dirtyLeft;  // with dirtyRight, what has been painted since the span buffer was cleared
    int32_t spanSize;   // in pixels: one less than the span buffer holds
    int32_t dirtyRight;
    int32_t filledUpTo;  // on this sub-scan-line
    ClipBox clip;
    Reserved<2> reserved40;
    ClipBox pixelClip;
    Point offset;  // in pixels
    Sampling sampling;
    Reserved<9> reserved54;
    int32_t needsFlush;
    Reason reason;
    int32_t exportedEdge;
    FillRequest exportedFill;
    int32_t spanClearPending;
    Reserved<10> reserved70;
    // The points of the shape being added, in sub-pixels once transformed. The first also carries a radial
    // gradient's two coordinates from one part of a span to the next.
    std::array<Point, 4> points;
    Wrapping currentY;
    Reserved<1> reserved89;
    std::array<Timing, static_cast<size_t>(Activity::Count)> timings;
    CurveStatistics splits;
    Reserved<1> reserved112;
    int32_t depth;  // of the edges added next
    Reserved<14> reserved114;
};

template <class T>
constexpr int32_t WordsIn = sizeof(T) / sizeof(uint32_t);

// The image knows these words by number.
static_assert(offsetof(Header, dirtyLeft) == 32 * sizeof(uint32_t));
static_assert(offsetof(Header, reason) == 64 * sizeof(uint32_t));
static_assert(offsetof(Header, points) == 80 * sizeof(uint32_t));
static_assert(offsetof(Header, timings) == 90 * sizeof(uint32_t));
static_assert(WordsIn<Header> == 128);

}  // namespace gorvel::b2d
