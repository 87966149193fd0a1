// The records in a work buffer's object area: edges, and the fills that they bound.
#pragma once

#include <cstdint>
#include <span>

#include "gorvel/pixel_values.h"
#include "header.h"
#include "wrapping.h"

namespace gorvel::b2d {

// 0 for none, a colour 0xAARRGGBB whose alpha is not 0, or else the index of a fill record.
using FillValue = uint32_t;

constexpr bool isColor(FillValue fill) { return alphaOf(fill) != 0; }
constexpr bool isFillIndex(FillValue fill) { return fill != 0 && !isColor(fill); }

// Edges are told apart by the low byte and fills by the high one.
enum class Kind : uint16_t {
    None = 0,
    ExternalEdge = 2,
    Line = 4,
    WideLine = 5,
    Bezier = 6,
    WideBezier = 7,
    ExternalFill = 0x100,
    LinearGradient = 0x200,
    RadialGradient = 0x300,
    Bitmap = 0x400,
    OtherBitmap = 0x500,  // drawn alike; no primitive makes one
};
constexpr uint16_t FillKindBits = 0xFF00;

struct Record {
    Kind kind;
    uint16_t fillsInvalid : 1;  // crossing the edge changes no area fill: so it is in the caps of a wide one
    int32_t length;
    int32_t imageIndex;  // the image's name for an external edge or fill, or a bitmap's place among the forms
    uint32_t reserved;

    Kind fillKind() const { return static_cast<Kind>(static_cast<uint16_t>(kind) & FillKindBits); }
    bool isFill() const { return fillKind() != Kind::None; }
    bool isEdge() const { return !isFill() && kind != Kind::None; }
    bool isWide() const { return kind == Kind::WideLine || kind == Kind::WideBezier; }
};

// Every edge runs downward. The image steps an external one, which has no more than this.
struct Edge : Record {
    Wrapping x;  // on the current scan line
    Wrapping startY;
    Wrapping depth;
    Wrapping linesLeft;
    FillValue leftFill;
    FillValue rightFill;
};

// The band that a wide edge draws.
struct Stroke {
    FillValue fill;
    Wrapping extent;  // to the right of the edge's x, on the current scan line
    Wrapping entry;   // scan lines since the top of the band
    Wrapping exit;    // negative until the area fills end, half a width above the bottom of the band
    Wrapping width;
};

// The part of a slope that is less than one sub-pixel for each scan line.
struct Fraction {
    Wrapping numerator;
    Wrapping denominator;
};

struct Line : Edge {
    Wrapping xDirection;
    Wrapping yDirection;  // -1 if it was given bottom first
    Wrapping xIncrement;
    Wrapping error;
    union {
        Point end;          // before the first step
        Fraction fraction;  // after it
    };
};

struct WideLine : Line {
    Stroke stroke;
};

// A point that moves along a curve by forward differences.
struct Tracer {
    Point position;  // with 8 fraction bits
    Point velocity;  // with 16 more
    Point acceleration;
};

struct CurveOutline {
    Point unused;
    Point control;
    Point end;
};

struct Bezier : Edge {
    union {
        CurveOutline outline;  // before the first step
        Tracer tracer;         // after it
    };
};

// Its band lies between two copies of the curve, one a width lower than the other.
struct WideBezier : Bezier {
    Stroke stroke;
    Wrapping finalX;  // where the upper copy comes to rest
    Tracer lowerTracer;
};

// A fill that gives each place coordinates s and t, with 16 fraction bits, in a ramp or a form.
struct OrientedFill : Record {
    Point origin;
    Point sSlope;  // how s changes with x and with y
    Point tSlope;
};

// The ramp of colours follows.
struct GradientFill : OrientedFill {
    int32_t colorCount;
    uint32_t padding;
};

// The colour map follows.
struct BitmapFill : OrientedFill {
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t wordCount;
    int32_t wordsPerRow;
    int32_t colorCount;
    int32_t isTiled;
    uint32_t padding;
};

// The colours that follow a gradient or bitmap record.
std::span<uint32_t> colorsOf(auto& fill) {
    return {reinterpret_cast<uint32_t*>(&fill + 1), static_cast<size_t>(fill.colorCount)};
}

static_assert(WordsIn<Record> == 4 && WordsIn<Edge> == 10);
static_assert(WordsIn<Line> == 16 && WordsIn<WideLine> == 21);
static_assert(WordsIn<Bezier> == 16 && WordsIn<WideBezier> == 28);
static_assert(WordsIn<GradientFill> == 12 && WordsIn<BitmapFill> == 18);

}  // namespace gorvel::b2d
