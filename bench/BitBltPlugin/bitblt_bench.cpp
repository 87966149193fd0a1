// Transfers of a whole screen and of small things, beside pixman doing the same to the bits of such Forms.
#include <pixman.h>

#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>

#include "bench/harness/suite.h"
#include "tests/plugins/BitBltPlugin/blit.h"

namespace gorvel::bench {
namespace {

using namespace test;

// Times BitBlt operations against the pixman calls that do the same work. Both sides build their
// Forms from the same noise before the timed loop, and pixman works directly on the bits of its
// Forms. Functions named our... go through the plugin and those named their... through pixman.
// Those with parameters return a Measure with the values bound, while the rest are loop bodies
// that declareBenchmarks wraps and pairs.
constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int Store = 3;
constexpr int Paint = 25;
constexpr int Over = 34;

// The plugin is loaded at the first use, and one machine then serves all the measurements.
Machine& machine() {
    static Machine instance{"BitBltPlugin"};
    return instance;
}

// At 32 bits the colours are premultiplied, and hardly any is opaque or clear.
Handle noise(int width, int height, int depth) {
    Handle form = machine().make(formOf(width, height, depth));
    // The generator has its default seed, so Forms of the same size and depth get the same bits on
    // both sides.
    std::minstd_rand random;
    for (uint32_t& word : form[0].body<uint32_t>()) {
        const auto bits = static_cast<uint32_t>(random());
        // Each colour byte is at most 127 and alpha at least 128, so no colour exceeds its alpha,
        // as premultiplied pixels require. For example, 0x12ABCDEF becomes 0x922B4D6F.
        word = depth == 32 ? (bits & 0x7F7F7F7F) | 0x80000000 : bits;
    }
    return form;
}

struct Scene {
    Scene(int sourceDepth, int destinationDepth)
        : source(noise(Width, Height, sourceDepth)), destination(noise(Width, Height, destinationDepth)) {}

    Handle source;
    Handle destination;
};

// ---- Our side

template <class... Arguments>
void repeatPrimitive(benchmark::State& state, const char* name, const Handle& bitBlt,
                     const Arguments&... arguments) {
    // The operands are converted once, outside the timed loop.
    const Literals operands{bitBlt, arguments...};
    for (auto _ : state)
        if (machine().callWith(name, operands).failed()) throw std::runtime_error{"the primitive failed"};
}

// The test machine's own way of calling a primitive would take longer than a small transfer does.
void repeatLoadAndCopy(benchmark::State& state, const Handle& bitBlt) {
    auto* const loadBitBltFrom = machine().exported<int32_t(Oop)>("loadBitBltFrom");
    auto* const copyBits = machine().exported<int32_t()>("copyBits");
    const Oop object = bitBlt.oop();
    for (auto _ : state) {
        // copyBits takes no arguments and works on what this call has loaded, so the two must stay
        // in this order. Loading is part of the measured time.
        if (loadBitBltFrom(object) == 0) throw std::runtime_error{"the BitBlt object was refused"};
        copyBits();
    }
}

// A smaller width and height limit only the transfer; the Forms keep their full size. They are
// made when the measurement runs, not when it is declared.
Measure ourCopy(int rule, int sourceDepth, int destinationDepth, int width = Width, int height = Height) {
    return loop([=](benchmark::State& state) {
        const Scene scene{sourceDepth, destinationDepth};
        repeatLoadAndCopy(state, makeBitBlt(scene.destination, scene.source, rule,
                                            {{field::Width, width}, {field::Height, height}}));
    });
}

void ourFill(benchmark::State& state) {
    repeatLoadAndCopy(
        state, makeBitBlt(noise(Width, Height, 32), nil, Store, {{field::Halftone, Words{0xFF336699}}}));
}

constexpr int ScrolledRows = 16;

// Source and destination are one Form, and row 0 receives row 16. The copy has to go from the top
// down, or rows would be overwritten before they are read.
void ourScroll(benchmark::State& state) {
    const Handle screen = noise(Width, Height, 32);
    repeatLoadAndCopy(state, makeBitBlt(screen, screen, Store, {{field::SourceY, ScrolledRows}}));
}

constexpr int SpanLength = 64;

void ourSpans(benchmark::State& state) {
    const Scene scene{32, 32};
    const Handle bitBlt = makeBitBlt(scene.destination, scene.source, Over, {{field::Height, 1}});
    // The object is loaded once, outside the loop, so that only the span copying is timed.
    machine().exported<int32_t(Oop)>("loadBitBltFrom")(bitBlt.oop());
    auto* const copySpan = machine().exported<int32_t(int32_t, int32_t, int32_t)>("copyBitsFromtoat");
    for (auto _ : state) copySpan(0, SpanLength, 0);
}

// A view of the source's middle, enlarged and turned.
struct View {
    double scale;
    double angle;

    // Maps a destination pixel back to the source point it shows. Dividing by the scale makes a
    // larger scale show a smaller part. At scale 1.5 without turning, (0, 0) is (-640, -360) from
    // the centre and maps to (320, 180). Turned by 0.5 radians, it maps to about (571, -83), above
    // the source, so such a view also asks for pixels outside it.
    std::array<double, 2> sourceOf(double x, double y) const {
        const double u = (x - Width / 2) / scale;
        const double v = (y - Height / 2) / scale;
        return {Width / 2 + u * std::cos(angle) - v * std::sin(angle),
                Height / 2 + u * std::sin(angle) + v * std::cos(angle)};
    }
};

Measure ourWarp(View view, int smoothing) {
    return loop([=](benchmark::State& state) {
        // One source pixel is 16384 units, 14 bits of fraction, so x = 320 becomes 5242880.
        constexpr int Pixel = 16384;
        const Scene scene{32, 32};
        const Handle bitBlt = makeBitBlt(scene.destination, scene.source, Store);
        const auto sourceOf = [&](int x, int y) {
            const auto [u, v] = view.sourceOf(x, y);
            return FixedPoint{std::lround(u * Pixel), std::lround(v * Pixel)};
        };
        // The corners run top left, bottom left, bottom right, top right. They are those of the
        // last row and column, hence the - 1, and not of the edge beyond them.
        setCorners(bitBlt, {sourceOf(0, 0), sourceOf(0, Height - 1), sourceOf(Width - 1, Height - 1),
                            sourceOf(Width - 1, 0)});
        repeatPrimitive(state, "primitiveWarpBits", bitBlt, smoothing, nil);
    });
}

constexpr int GlyphWidth = 7;
constexpr int GlyphHeight = 14;
constexpr int GlyphCount = 256;

void ourGlyphs(benchmark::State& state) {
    const Scene scene{1, 32};
    Literals glyphs;
    // Glyph i lies between edges i and i + 1, so there is one edge more than glyphs. The last is
    // 256 * 7 = 1792, which still fits the Form's width of 1920.
    Literals edges{0};
    std::vector<uint8_t> text;
    for (int i = 0; i < GlyphCount; ++i) {
        glyphs.emplace_back(i);
        edges.emplace_back((i + 1) * GlyphWidth);
        text.push_back(static_cast<uint8_t>(i));
    }
    // The colour map turns clear bits into 0 and set bits into 0xFF000001.
    const Handle bitBlt = makeBitBlt(scene.destination, scene.source, Paint,
                                     {{field::Height, GlyphHeight}, {field::ColorMap, Words{0, 0xFF000001}}});
    // The range from 1 to GlyphCount is inclusive and counts from 1, so the whole text is shown.
    repeatPrimitive(state, "primitiveDisplayString", bitBlt, Machine::make(text), 1, GlyphCount,
                    Machine::make(arrayOf(glyphs)), Machine::make(arrayOf(edges)), 0);
}

// ---- pixman's side

using Image = std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>;

// pixman is fastest at 16 bits with six of them green, so that is what it gets.
Image imageOn(const Handle& form) {
    const auto depth = static_cast<int>(form[3].integer());
    // Any depth other than 32 and 16 is taken as 1 bit.
    const pixman_format_code_t format = depth == 32   ? PIXMAN_a8r8g8b8
                                        : depth == 16 ? PIXMAN_r5g6b5
                                                      : PIXMAN_a1;
    // The image borrows the Form's bits, so the Form must outlive it and measure Width by Height.
    // The last number is the row length in bytes, which pixman needs as a multiple of 4: 240 at 1
    // bit, 3840 at 16 and 7680 at 32.
    return {
        pixman_image_create_bits(format, Width, Height, form[0].body<uint32_t>().data(), Width * depth / 8),
        pixman_image_unref};
}

Measure theirCopy(pixman_op_t operation, int sourceDepth, int destinationDepth, int width = Width,
                  int height = Height) {
    return loop([=](benchmark::State& state) {
        const Scene scene{sourceDepth, destinationDepth};
        const Image source = imageOn(scene.source);
        const Image destination = imageOn(scene.destination);
        for (auto _ : state)
            pixman_image_composite32(operation, source.get(), nullptr, destination.get(), 0, 0, 0, 0, 0, 0,
                                     width, height);
    });
}

void theirFill(benchmark::State& state) {
    const Handle screen = noise(Width, Height, 32);
    uint32_t* bits = screen[0].body<uint32_t>().data();
    for (auto _ : state) pixman_fill(bits, Width, 32, 0, 0, Width, Height, 0xFF336699);
}

void theirScroll(benchmark::State& state) {
    const Handle screen = noise(Width, Height, 32);
    uint32_t* bits = screen[0].body<uint32_t>().data();
    // The strides are in 32-bit words, so they equal Width. Only 1080 - 16 = 1064 rows are moved,
    // because the last 16 have no source below them.
    for (auto _ : state)
        pixman_blt(bits, bits, Width, Width, 32, 32, 0, ScrolledRows, 0, 0, Width, Height - ScrolledRows);
}

Measure theirWarp(View view, pixman_filter_t filter) {
    return loop([=](benchmark::State& state) {
        const Scene scene{32, 32};
        const Image source = imageOn(scene.source);
        const Image destination = imageOn(scene.destination);
        const auto origin = view.sourceOf(0, 0);
        pixman_transform_t transform;
        pixman_transform_init_identity(&transform);
        // pixman's transform also leads from destination to source. Its first two columns are the
        // steps in the source for one pixel right and one down, and the third is where (0, 0)
        // lands. Enlarged 1.5 times, a step is about 0.667 and the origin (320, 180).
        for (size_t axis = 0; axis < 2; ++axis) {
            transform.matrix[axis][0] = pixman_double_to_fixed(view.sourceOf(1, 0)[axis] - origin[axis]);
            transform.matrix[axis][1] = pixman_double_to_fixed(view.sourceOf(0, 1)[axis] - origin[axis]);
            transform.matrix[axis][2] = pixman_double_to_fixed(origin[axis]);
        }
        pixman_image_set_transform(source.get(), &transform);
        pixman_image_set_filter(source.get(), filter, nullptr, 0);
        for (auto _ : state)
            pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, destination.get(), 0, 0, 0, 0, 0,
                                     0, Width, Height);
    });
}

void theirGlyphs(benchmark::State& state) {
    const Scene scene{1, 32};
    const Image glyphs = imageOn(scene.source);
    const Image destination = imageOn(scene.destination);
    const pixman_color_t black{0, 0, 0, 0xFFFF};
    const Image ink{pixman_image_create_solid_fill(&black), pixman_image_unref};
    for (auto _ : state) {
        // pixman has no string call here, so each glyph is a composite of its own: black ink
        // through the 1-bit Form as mask, at the same x in mask and destination.
        for (int x = 0; x < GlyphCount * GlyphWidth; x += GlyphWidth)
            pixman_image_composite32(PIXMAN_OP_OVER, ink.get(), glyphs.get(), destination.get(), 0, 0, x, 0,
                                     x, 0, GlyphWidth, GlyphHeight);
    }
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    const auto add = [&](const std::string& name, Measure ours, Measure theirs, Target target = {}) {
        // The Measures are moved on, so each call of add uses up the two it is given.
        suite.add({"bitblt/" + name, std::move(ours), "pixman", std::move(theirs), target});
    };
    constexpr View Enlarged{1.5, 0};
    constexpr View Turned{1.5, 0.5};

    add("fill", loop(ourFill), loop(theirFill), within(1.2));
    add("copy", ourCopy(Store, 32, 32), theirCopy(PIXMAN_OP_SRC, 32, 32), within(1.2));
    add("scroll", loop(ourScroll), loop(theirScroll), within(1.2));
    add("over", ourCopy(Over, 32, 32), theirCopy(PIXMAN_OP_OVER, 32, 32), within(1.5));
    add("16 to 32 bits", ourCopy(Store, 16, 32), theirCopy(PIXMAN_OP_SRC, 16, 32), within(2));
    add("32 to 16 bits", ourCopy(Store, 32, 16), theirCopy(PIXMAN_OP_SRC, 32, 16), within(2));
    add("warp, enlarged", ourWarp(Enlarged, 1), theirWarp(Enlarged, PIXMAN_FILTER_NEAREST), within(2));
    add("warp, turned", ourWarp(Turned, 1), theirWarp(Turned, PIXMAN_FILTER_NEAREST), within(2));
    add("warp, turned and smoothed", ourWarp(Turned, 2), theirWarp(Turned, PIXMAN_FILTER_BILINEAR));
    add("over 16 bits, dithered", ourCopy(Over, 32, 16), theirCopy(PIXMAN_OP_OVER, 32, 16));
    add("256 glyphs of 1 bit", loop(ourGlyphs), loop(theirGlyphs));
    add("16x16 copy", ourCopy(Store, 32, 32, 16, 16), theirCopy(PIXMAN_OP_SRC, 32, 32, 16, 16));
    add("16x16 over", ourCopy(Over, 32, 32, 16, 16), theirCopy(PIXMAN_OP_OVER, 32, 32, 16, 16));
    // The peer of a span is a composite one row high.
    add("span of 64 pixels", loop(ourSpans), theirCopy(PIXMAN_OP_OVER, 32, 32, SpanLength, 1));
}

}  // namespace gorvel::bench
