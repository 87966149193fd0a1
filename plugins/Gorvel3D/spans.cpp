// Painting the visible stretches of faces: smooth colour, and texture modulated by it.
//
// A span is painted in blocks whose lengths are powers of two. Colours are kept in range and perspective is
// corrected at the ends of blocks; within one, everything advances by constant steps. The channels of a pixel
// go side by side in the lanes of a vector, blue first.
#include "spans.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "gorvel/numeric.h"
#include "primitive_object.h"

namespace gorvel::soft3d {
namespace {

constexpr int LongestBlockShift = 5;

// The lanes hold bytes, as 16-bit numbers.
uint32_t opaquePixel(__m128i channels) {
    return AlphaMask | static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(channels, channels)));
}

// An attribute along a span.
struct Ramp {
    double value, perPixel;
};

// Reads a face's attributes one after the other, at the start of a span.
class AttributeReader {
public:
    AttributeReader(const Face& face, int32_t x, int32_t y)
        : attribute_(face.attributes),
          right_(x - double{face.top->raster.x}),
          down_(y + 0.5 - face.top->raster.y) {}

    Ramp next() {
        const Attribute& attribute = *attribute_;
        attribute_ = attribute.link;
        return {attribute.atTop + right_ * attribute.perPixel + down_ * attribute.perLine,
                attribute.perPixel};
    }

private:
    Address<Attribute> attribute_;
    double right_, down_;  // from the top vertex
};

// ---- Colour

class SmoothColor {
public:
    explicit SmoothColor(AttributeReader& attributes) {
        const Ramp blue = attributes.next();
        const Ramp green = attributes.next();
        const Ramp red = attributes.next();
        levels_ = limited(toFixed(blue.value, green.value, red.value), Darkest, Brightest);
        // A step across the whole range reaches its end as surely as a larger one, and cannot overflow.
        steps_ = limited(toFixed(blue.perPixel, green.perPixel, red.perPixel), -Brightest, Brightest);
    }

    // Shortens the steps that would lead out of range within the block.
    void startBlock(int shift) {
        const __m128i ends =
            limited(_mm_add_epi32(levels_, _mm_slli_epi32(steps_, shift)), Darkest, Brightest);
        steps_ = _mm_srai_epi32(_mm_sub_epi32(ends, levels_), shift);
    }

    void advance() { levels_ = _mm_add_epi32(levels_, steps_); }

    uint32_t pixel() const { return opaquePixel(topBits(8)); }

    // That many bits of each channel, as 16-bit numbers.
    __m128i topBits(int count) const {
        const __m128i bits = _mm_srai_epi32(levels_, FractionBits + 8 - count);
        return _mm_packs_epi32(bits, bits);
    }

private:
    static constexpr float Darkest = 0.5 * FixedOne;
    static constexpr float Brightest = 255.5 * FixedOne;

    static __m128i toFixed(double blue, double green, double red) {
        const __m128d one = _mm_set1_pd(FixedOne);
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(_mm_mul_pd(_mm_set_pd(green, blue), one)),
                                  _mm_cvttpd_epi32(_mm_mul_pd(_mm_set_sd(red), one)));
    }

    // SSE2 has no minimum of 32-bit integers, but every number within the limits is exact as a float.
    static __m128i limited(__m128i values, float least, float most) {
        return _mm_cvttps_epi32(
            _mm_min_ps(_mm_max_ps(_mm_cvtepi32_ps(values), _mm_set1_ps(least)), _mm_set1_ps(most)));
    }

    __m128i levels_, steps_;  // in fixed point
};

// ---- Texture

// Texels are weighed in sixteenths, and every product is rounded down by itself.
constexpr int WeightBits = 4;
constexpr int FullWeight = 1 << WeightBits;

// For each fraction: the weight of the first of two texels in four lanes, and that of the second in the rest.
alignas(__m128i) constexpr auto Weights = [] {
    std::array<std::array<int16_t, 8>, FullWeight> weights{};
    for (int fraction = 0; fraction < FullWeight; ++fraction) {
        std::fill_n(weights[fraction].begin(), 4, FullWeight - fraction);
        std::fill_n(weights[fraction].begin() + 4, 4, fraction);
    }
    return weights;
}();

__m128i weighed(__m128i channels, __m128i weights) {
    return _mm_srli_epi16(_mm_mullo_epi16(channels, weights), WeightBits);
}

__m128i weightsAt(int32_t position) {
    const auto& weights = Weights[(position >> (FractionBits - WeightBits)) & (FullWeight - 1)];
    return _mm_load_si128(reinterpret_cast<const __m128i*>(weights.data()));
}

__m128i sideBySide(uint32_t first, uint32_t second) {
    const __m128i bytes = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(first)),
                                             _mm_cvtsi32_si128(static_cast<int>(second)));
    return _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
}

// The position in a texture along one of its axes, which repeats without end.
template <bool SizeIsPowerOfTwo>
class TextureAxis {
public:
    TextureAxis(int32_t size, Ramp overW, double w) : size_(size), overW_(overW), end_(positionFor(w)) {}

    // Goes to the end of the block before, as perspective has it.
    void correct() { position_ = end_; }

    void startBlock(int shift, double wAtEnd) {
        correct();
        overW_.value += overW_.perPixel * (1 << shift);
        end_ = positionFor(wAtEnd);
        step_ = static_cast<int32_t>((int64_t{end_} - position_) >> shift);
    }

    void advance() { position_ = wrappingAdd(position_, step_); }

    __m128i weights() const { return weightsAt(position_); }

    // The two texels between which the position lies.
    std::pair<uint32_t, uint32_t> neighbours() const {
        const int32_t index = wholePart(position_);
        if constexpr (SizeIsPowerOfTwo) return {index & (size_ - 1), (index + 1) & (size_ - 1)};
        const int32_t remainder = index % size_;
        const int32_t first = remainder < 0 ? remainder + size_ : remainder;
        return {first, first + 1 == size_ ? 0 : first + 1};
    }

private:
    int32_t positionFor(double w) const {
        return truncateToInt32(overW_.value * w * (static_cast<double>(size_) * FixedOne));
    }

    int32_t size_;
    Ramp overW_;
    int32_t end_;  // in texels and fixed point, as are the next two
    int32_t position_ = 0;
    int32_t step_ = 0;
};

template <bool SizesArePowersOfTwo>
class LitTexture {
public:
    LitTexture(AttributeReader& attributes, const B3DPrimitiveTexture& texture)
        : color_(attributes),
          oneOverW_(attributes.next()),
          s_(texture.width, attributes.next(), w()),
          t_(texture.height, attributes.next(), w()),
          texels_(texture.texels.get()),
          rowLength_(texture.rowLength) {}

    void startBlock(int shift) {
        color_.startBlock(shift);
        oneOverW_.value += oneOverW_.perPixel * (1 << shift);
        s_.startBlock(shift, w());
        t_.startBlock(shift, w());
    }

    void startLastPixel() {
        s_.correct();
        t_.correct();
    }

    void advance() {
        color_.advance();
        s_.advance();
        t_.advance();
    }

    uint32_t pixel() const {
        const auto [left, right] = s_.neighbours();
        const auto [upper, lower] = t_.neighbours();
        const auto weighedPairIn = [&, left = left, right = right](uint32_t row) {
            const uint32_t* texels = texels_ + row * rowLength_;
            return weighed(sideBySide(texels[left], texels[right]), s_.weights());
        };
        const __m128i above = weighedPairIn(upper);
        const __m128i below = weighedPairIn(lower);
        const __m128i rows = weighed(
            _mm_add_epi16(_mm_unpacklo_epi64(above, below), _mm_unpackhi_epi64(above, below)), t_.weights());
        const __m128i texel = _mm_add_epi16(rows, _mm_unpackhi_epi64(rows, rows));
        // The brightest colour weighs fifteen sixteenths.
        return opaquePixel(weighed(texel, color_.topBits(WeightBits)));
    }

private:
    double w() const { return reciprocalOrZero(oneOverW_.value); }

    // In the order of the attributes that they read.
    SmoothColor color_;
    Ramp oneOverW_;
    TextureAxis<SizesArePowersOfTwo> s_, t_;
    const uint32_t* texels_;
    uint32_t rowLength_;
};

// ---- Spans

template <class Paint, class... Sources>
[[gnu::flatten]] void paintInBlocks(std::span<uint32_t> pixels, AttributeReader attributes,
                                    const Sources&... sources) {
    Paint paint{attributes, sources...};
    while (pixels.size() > 1) {
        const int shift = std::min(static_cast<int>(std::bit_width(pixels.size())) - 1, LongestBlockShift);
        const size_t length = size_t{1} << shift;
        paint.startBlock(shift);
        for (uint32_t& pixel : pixels.first(length)) {
            pixel = paint.pixel();
            paint.advance();
        }
        pixels = pixels.subspan(length);
    }
    if (pixels.empty()) return;
    if constexpr (requires { paint.startLastPixel(); }) paint.startLastPixel();
    pixels.front() = paint.pixel();
}

void b3dFillGouraudSpan(std::span<uint32_t> pixels, const AttributeReader& attributes) {
    paintInBlocks<SmoothColor>(pixels, attributes);
}

void b3dFillTexturedSpan(std::span<uint32_t> pixels, const AttributeReader& attributes,
                         const B3DPrimitiveTexture& texture) {
    if (texture.s.mask != 0 && texture.t.mask != 0)
        paintInBlocks<LitTexture<true>>(pixels, attributes, texture);
    else
        paintInBlocks<LitTexture<false>>(pixels, attributes, texture);
}

}  // namespace

bool b3dAllocFaceAttributes(B3DAttrAllocator& allocator, Face& face) {
    Address<Attribute>* link = &face.attributes;
    const auto add = [&](auto valueAt) {
        if (allocator.freeCount == 0) return false;
        const Address<Attribute> attribute = *link = allocator.allocate();
        *attribute = face.interpolate(valueAt(*face.top), valueAt(*face.middle), valueAt(*face.bottom));
        link = &attribute->link;
        return true;
    };
    const auto addChannel = [&](Channel channel) {
        return add([channel](const Vertex& vertex) { return channelOf(vertex.color, channel); });
    };
    const auto addOverW = [&](float Vertex::*coordinate) {
        return add(
            [coordinate](const Vertex& vertex) { return double{vertex.*coordinate} * vertex.raster.w; });
    };
    const auto oneOverW = [](const Vertex& vertex) { return vertex.raster.w; };

    if ((face.flags & HasColor) && !(addChannel(Blue) && addChannel(Green) && addChannel(Red))) return false;
    if ((face.flags & HasAlpha) && !addChannel(Alpha)) return false;
    if ((face.flags & HasTexture) && !(add(oneOverW) && addOverW(&Vertex::s) && addOverW(&Vertex::t)))
        return false;
    face.flags |= Face::HasAttributes;
    return true;
}

void fillSpan(std::span<uint32_t> pixels, int32_t x, int32_t y, const Face& face) {
    if ((face.flags & (HasColor | HasAlpha)) != HasColor) return;
    const AttributeReader attributes{face, x, y};
    if ((face.flags & HasTexture) && face.texture)
        b3dFillTexturedSpan(pixels, attributes, *face.texture);
    else
        b3dFillGouraudSpan(pixels, attributes);
}

}  // namespace gorvel::soft3d
