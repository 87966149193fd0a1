/*
 * Works out transfers, warps and lines on the plain words of a Blit, as a reference for checking a
 * blitter. A Run serves a single operation: its constructor settles which inputs count, clip finds
 * the rectangle that takes part, and the pixels then go through the colour map and the rule into
 * the destination, word by word. Rule 34 can take a separate path that writes pixel by pixel.
 * Destination and map table are changed in place through the caller's Blit, so anything that needs
 * their old state must use it beforehand.
 */
#include "model.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace gorvel::test::model {
namespace {

using Operation = std::function<uint32_t(uint32_t, uint32_t)>;

uint32_t bitsAt(uint32_t word, int shift, int count) {
    // The 64-bit one lets count be 32: the mask is then all ones, where a 32-bit shift by 32 would
    // be undefined.
    return static_cast<uint32_t>(word >> shift & ((1ULL << count) - 1));
}

// ---- Colours

// Red, green and blue, from one width to another.
uint32_t resized(uint32_t pixel, int from, int to) {
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t component = bitsAt(pixel, i * from, from);
        // Widening fills the low bits with zeros, so 31 becomes 248 from 5 to 8 bits, and
        // narrowing drops them. Bits above the third component, such as alpha, are lost.
        result |= (to > from ? component << (to - from) : component >> (from - to)) << i * to;
    }
    return result;
}

// Keeps a pixel that is not zero from becoming zero, which some rules treat as nothing to draw.
// From 8 to 5 bits, 0xFF000000 would give 0 and so becomes 1.
uint32_t converted(uint32_t pixel, int from, int to) {
    const uint32_t result = resized(pixel, from, to);
    return result == 0 && pixel != 0 ? 1 : result;
}

// Cuts both operands into count fields of the given width, lowest first, and trims each result to
// its field, so that nothing carries into the next. Bits above the last field come out zero.
uint32_t eachField(uint32_t s, uint32_t d, int bits, int count, const Operation& operation) {
    uint32_t result = 0;
    for (int i = 0; i < count; ++i)
        result |= bitsAt(operation(bitsAt(s, i * bits, bits), bitsAt(d, i * bits, bits)), 0, bits)
                  << i * bits;
    return result;
}

// Expects colours already multiplied by their alpha, since s is added unscaled. The shift by 8
// stands in for a division by 255 and loses a little: 255 under an alpha of 0 gives 255 * 255 >> 8
// = 254.
uint32_t over(uint32_t s, uint32_t d) {
    return eachField(
        s, d, 8, 4, [&](uint32_t a, uint32_t b) { return std::min(255U, a + (b * (255 - (s >> 24)) >> 8)); });
}

// Ten fixed colours come first, then thirty greys in steps of 1/32 (index 10 is 4/32, or
// 0xFF202020), then a cube of six levels for each component. In the cube green varies fastest,
// then blue, then red: 41 is 0xFF003300 and 255 is white. Entry 40 would be plain black and gets a
// blue of 1 instead.
uint32_t paletteColor(uint32_t index) {
    constexpr uint32_t First[] = {0,          0xFF000001, 0xFFFFFFFF, 0xFF808080, 0xFFFF0000,
                                  0xFF00FF00, 0xFF0000FF, 0xFF00FFFF, 0xFFFFFF00, 0xFFFF00FF};
    constexpr int Greys[] = {4,  8,  12, 20, 24, 28, 1,  2,  3,  5,  6,  7,  9,  10, 11,
                             13, 14, 15, 17, 18, 19, 21, 22, 23, 25, 26, 27, 29, 30, 31};
    if (index < 10) return First[index];
    if (index < 40)
        return 0xFF000000 + static_cast<uint32_t>(std::lround(Greys[index - 10] * 255.0 / 32)) * 0x010101;
    if (index == 40) return 0xFF000001;
    index -= 40;
    return 0xFF000000 + (index / 36 * 51 << 16) + (index % 6 * 51 << 8) + index / 6 % 6 * 51;
}

// Brings 8-bit components down to 5 bits, letting the position decide on rounding. For 100, value
// >> 3 is 12 and the low bits are 4, with threshold 8: half of the 16 matrix cells give 12, the
// others 11. Column and row must not be negative, or the matrix index would be too. The result is
// at least 1, so a drawn pixel never turns into zero.
uint32_t dithered(uint32_t color, int64_t column, int64_t row) {
    constexpr int Matrix[] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    constexpr int Thresholds[] = {0, 2, 4, 6, 8, 12, 14, 16};
    uint32_t result = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t value = bitsAt(color, i * 8, 8);
        const bool roundsUp = Matrix[row % 4 * 4 + column % 4] < Thresholds[value & 7];
        result |= (std::max(value >> 3, 1U) - 1 + (roundsUp ? 1 : 0)) << i * 5;
    }
    return std::max(result, 1U);
}

uint32_t distance(uint32_t a, uint32_t b) { return std::max(a, b) - std::min(a, b); }

// ---- One transfer

class Run {
public:
    explicit Run(Blit& blit) : blit_(blit), target_(blit.destination), depth_(target_.depth()) {
        // Holds for 0, 5, 10 and 15, whose results depend on the destination alone. Source,
        // halftone and map then play no part.
        const bool ignoresInputs = blit.rule <= 15 && blit.rule % 5 == 0;
        from_ = ignoresInputs ? From::Nothing : blit.from;
        // For the same Form this is a copy made before anything is drawn, so overlapping areas
        // read the original pixels. With shared bits, only the shape of source_ is used.
        source_ = from_ == From::SameForm ? target_ : blit.source;
        if (!ignoresInputs) halftone_ = blit.halftone;
        if (from_ != From::Nothing && blit.map) map_ = &*blit.map;
    }

    uint64_t copy() {
        if (!clip(from_ != From::Nothing)) return 0;
        // Blending from 32 bits this way bypasses mergeRow, so neither the halftone nor the
        // word-wide view of neighbours applies. The same Form as source, or 8 bits without a map,
        // takes the ordinary path below.
        if (blit_.rule == 34 && (from_ == From::OtherForm || from_ == From::SharedBits) &&
            source_.depth() == 32 && (depth_ >= 16 || (depth_ == 8 && map_ != nullptr))) {
            blendDirectly();
            return 0;
        }
        for (int64_t y = top_; y < bottom_; ++y) {
            if (from_ == From::Nothing)
                mergeRow(y, false, [](int64_t) { return 0xFFFFFFFF; });
            else
                copyRow(y);
        }
        return difference_;
    }

    // Walks down the left and right edges in step, and for each row from one edge to the other.
    // Steps count from the corner of the unclipped area, so clipping hides pixels without shifting
    // the rest. Source bounds do not clip here, because sample answers 0 outside them.
    void warp() {
        if (from_ == From::Nothing || !clip(false)) return;
        const auto& [topLeft, bottomLeft, bottomRight, topRight] = blit_.corners;
        const Stepping left{topLeft, bottomLeft, blit_.area.height};
        const Stepping right{topRight, bottomRight, blit_.area.height};
        for (int64_t y = top_; y < bottom_; ++y) {
            const Stepping row{left.at(y - blit_.area.y), right.at(y - blit_.area.y), blit_.area.width};
            mergeRow(y, true, [&](int64_t x) {
                const FixedPoint point = row.at(x - blit_.area.x);
                if (blit_.smoothing == 1) return mapped(sample(point.x, point.y));
                return mappedAverage(average(point, row.step, left.step));
            });
        }
    }

private:
    // Divides a way between two corners into steps of 14-bit fixed point, where 16384 is one
    // pixel. From 0 to 49152 over 4 pixels the step is (49152 + 16384) / 4 + 1 = 16385, and the
    // last position, 49155, is still in pixel 3. A falling axis is laid out from its end, so it
    // arrives exactly at b and starts slightly beyond a. Equal ends keep a step of 0.
    struct Stepping {
        FixedPoint start;
        FixedPoint step;

        Stepping(FixedPoint from, FixedPoint to, int64_t pixels) {
            const int64_t count = std::max<int64_t>(pixels - 1, 1);
            for (const auto axis : {&FixedPoint::x, &FixedPoint::y}) {
                const int64_t a = from.*axis;
                const int64_t b = to.*axis;
                if (b > a) step.*axis = (b - a + 16384) / (count + 1) + 1;
                if (b < a) step.*axis = -((a - b + 16384) / (count + 1) + 1);
                start.*axis = b < a ? b - count * step.*axis : a;
            }
        }
        FixedPoint at(int64_t i) const { return {start.x + i * step.x, start.y + i * step.y}; }
    };

    static bool holds(const Box& box, int64_t x, int64_t y) {
        // The right and bottom edges are outside, so a box with a width or height of zero or less
        // holds nothing.
        return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
    }

    int64_t sourceXOf(int64_t x) const { return x - blit_.area.x + blit_.sourceX; }
    int64_t sourceYOf(int64_t y) const { return y - blit_.area.y + blit_.sourceY; }
    bool sourceHolds(int64_t x, int64_t y) const {
        return holds({0, 0, source_.width, source_.height}, x, y);
    }

    // Asks every pixel whether it takes part.
    bool clip(bool needsSourcePixel) {
        for (int64_t y = 0; y < target_.height; ++y) {
            for (int64_t x = 0; x < target_.width; ++x) {
                if (!holds(blit_.area, x, y) || !holds(blit_.clip, x, y)) continue;
                if (needsSourcePixel && !sourceHolds(sourceXOf(x), sourceYOf(y))) continue;
                left_ = std::min(left_, x);
                top_ = std::min(top_, y);
                // The pixels that take part form a rectangle, so the last one visited has the
                // largest x and y.
                right_ = x + 1;
                bottom_ = y + 1;
            }
        }
        // The scan starts at 0, so a single pixel is enough to make right_ at least 1.
        return right_ > 0;
    }

    // Reads a pixel in the shape of the source but from the words as they are now. Unless the
    // source has bits of its own, those are the destination's, including what was drawn a moment
    // ago.
    uint32_t livePixel(int64_t x, int64_t y) const {
        const Words& words = from_ == From::OtherForm ? source_.words : target_.words;
        return words.at(source_.indexOf(x, y)) >> source_.shiftOf(x) & source_.mask();
    }

    // ---- Colour maps

    bool hasTable() const { return map_ != nullptr && !map_->table.empty(); }
    bool isExplicit() const { return map_ != nullptr && map_->isExplicit; }
    uint32_t lookedUp(uint32_t index) const {
        return hasTable() ? map_->table[index % map_->table.size()] : index;
    }

    int tableBits() const {
        const size_t size = hasTable() ? map_->table.size() : 0;
        // These sizes are 2 to the power of 9, 12 and 15, that is three components of 3, 4 or 5
        // bits. Zero stands for any other size.
        return size == 512 ? 3 : size == 4096 ? 4 : size == 32768 ? 5 : 0;
    }

    uint32_t shiftedAndMasked(uint32_t pixel) const {
        constexpr std::array<uint32_t, 4> Identity{0xFF0000, 0xFF00, 0xFF, 0xFF000000};
        if (!map_->shifts || !map_->masks ||
            (*map_->shifts == std::array<int32_t, 4>{} && *map_->masks == Identity))
            return pixel;
        uint32_t result = 0;
        for (size_t i = 0; i < 4; ++i) {
            // Held in 64 bits, a part can be shifted by the full 32 places either way; the cast
            // then leaves 0 of it.
            const int64_t shift = std::clamp((*map_->shifts)[i], -32, 32);
            const uint64_t part = pixel & (*map_->masks)[i];
            result |= static_cast<uint32_t>(shift >= 0 ? part << shift : part >> -shift);
        }
        return result == 0 && pixel != 0 ? 1 : result;
    }

    // An explicit map replaces the conversion of widths altogether. Otherwise the components take
    // the width of the table, or of the destination if there is no such table. A 32-bit 0x00FF8000
    // with 512 entries gives red 7, green 4 and blue 0, thus index 7 * 64 + 4 * 8 = 480. Sources
    // below 16 bits index the table directly.
    uint32_t mapped(uint32_t pixel) const {
        if (isExplicit()) return lookedUp(shiftedAndMasked(pixel));
        const int from = source_.depth() == 32 ? 8 : 5;
        const int to = tableBits() != 0 ? tableBits() : depth_ == 32 ? 8 : depth_ == 16 ? 5 : from;
        return lookedUp(source_.depth() >= 16 && from != to ? converted(pixel, from, to) : pixel);
    }

    // An average comes with 8 bits for each component whatever the depth of the source, so the
    // width mapped would assume may be wrong here.
    uint32_t mappedAverage(uint32_t color) const {
        if (isExplicit()) return mapped(color);
        if (hasTable()) return lookedUp(converted(color, 8, tableBits()));
        return depth_ == 16 ? converted(color, 8, 5) : color;
    }

    // ---- Rules

    int componentBits() const { return depth_ == 32 ? 8 : depth_ == 16 ? 5 : depth_; }

    uint32_t eachPixel(uint32_t s, uint32_t d, const Operation& operation) const {
        return eachField(s, d, depth_, 32 / depth_, operation);
    }

    // Below 16 bits a whole pixel counts as one component. Above, only three fields are combined,
    // so the alpha of a 32-bit result, or the top bit of a 16-bit one, comes out zero.
    uint32_t eachComponent(uint32_t s, uint32_t d, const Operation& operation) const {
        if (depth_ < 16) return eachPixel(s, d, operation);
        return eachPixel(
            s, d, [&](uint32_t a, uint32_t b) { return eachField(a, b, componentBits(), 3, operation); });
    }

    // Adds to difference_ one for each differing pixel below 16 bits, and otherwise the distances
    // of the three components. A full mask, as rule 22 passes, also counts pixels beside the
    // rectangle that share its words.
    void count(uint32_t s, uint32_t d, uint32_t mask) {
        for (int shift = 0; shift < 32; shift += depth_) {
            if (bitsAt(mask, shift, depth_) == 0) continue;
            const int bits = componentBits();
            if (depth_ < 16) difference_ += bitsAt(s, shift, bits) != bitsAt(d, shift, bits) ? 1 : 0;
            for (int i = 0; i < 3 && depth_ >= 16; ++i)
                difference_ += distance(bitsAt(s, shift + i * bits, bits), bitsAt(d, shift + i * bits, bits));
        }
    }

    // Uses each destination pixel under the mask as an index and raises that entry. map_ points
    // into the caller's Blit, so the counts remain there after the Run. Without a table the loop
    // does not start.
    void tally(uint32_t d, uint32_t mask) {
        for (int shift = 0; shift < 32 && hasTable(); shift += depth_) {
            if (bitsAt(mask, shift, depth_) == 0) continue;
            uint32_t index = bitsAt(d, shift, depth_);
            if (depth_ >= 16 && tableBits() != componentBits())
                index = converted(index, componentBits(), tableBits());
            ++map_->table[index % map_->table.size()];
        }
    }

    uint32_t mixWithAlpha(uint32_t s, uint32_t d, bool skipsZero) const {
        const auto alpha = static_cast<uint32_t>(blit_.alpha);
        // Adding 254 rounds up: with alpha 1, 1 over 0 gives (1 + 254) / 255 = 1. Alpha 255 yields
        // exactly a, and 0 exactly b.
        const auto mix = [=](uint32_t a, uint32_t b) { return (a * alpha + b * (255 - alpha) + 254) / 255; };
        return eachPixel(s, d, [&](uint32_t a, uint32_t b) {
            if (depth_ < 16 || (skipsZero && a == 0)) return b;
            return depth_ == 16 ? eachField(a, b, 5, 3, mix) : eachField(a, b, 8, 4, mix);
        });
    }

    uint32_t rule(uint32_t s, uint32_t d, uint32_t mask) {
        using W = uint32_t;
        const W most = bitsAt(~0U, 0, componentBits());
        const W alpha = s >> 24;
        // Below 15, the number of a rule is its truth table.
        const auto ifBit = [&](int bit, W word) { return (blit_.rule >> bit & 1) != 0 ? word : 0; };
        switch (blit_.rule) {
        case 15: return d;
        // Adds the words as a whole, so a carry runs from one pixel into the next, unlike in rule
        // 20.
        case 18: return s + d;
        case 19: return s - d;
        case 20: return eachComponent(s, d, [=](W a, W b) { return std::min(a + b, most); });
        case 21: return eachComponent(s, d, distance);
        case 22: count(s, d, ~0U); return d;
        case 23: tally(d, ~0U); return d;
        case 24:
            if (alpha == 0 || alpha == 255) return alpha == 0 ? d : s;
            return eachField(s, d, 8, 4,
                             [=](W a, W b) { return (a * alpha + b * (255 - alpha) + 254) / 255; });
        case 25: return eachPixel(s, d, [](W a, W b) { return a == 0 ? b : a; });
        case 26: return eachPixel(s, d, [](W a, W b) { return a == 0 ? b : 0; });
        case 27: return eachComponent(s, d, [](W a, W b) { return std::max(a, b); });
        case 28: return eachComponent(s, d, [](W a, W b) { return std::min(a, b); });
        case 29: return eachComponent(~s, d, [](W a, W b) { return std::min(a, b); });
        case 30: return mixWithAlpha(s, d, false);
        case 31: return mixWithAlpha(s, d, true);
        case 32: count(s, d, mask); return d;
        case 33: tally(d, mask); return d;
        case 34:
        case 35:
        case 36: return over(s, d);
        case 37:
            // The added ones make full times full stay full: with 8 bits, (256 * 256 - 1) >> 8 =
            // 255, while 0 times 255 gives 0.
            return eachComponent(s, d, [&](W a, W b) { return ((a + 1) * (b + 1) - 1) >> componentBits(); });
        case 38: {
            // Reverses the pixels within the word: at 8 bits 0x11223344 becomes 0x44332211. This
            // relies on eachField going from the lowest field upwards.
            int shift = 32;
            return eachPixel(s, d, [&](W, W) { return bitsAt(d, shift -= depth_, depth_); });
        }
        case 39: return eachPixel(s, d, [](W a, W b) { return a == b ? 0 : b; });
        case 40: return depth_ == 32 && d != 0 && d >> 24 == 0 ? d | (s & 0xFF000000) : d;
        // Each bit of the number admits one combination of s and d. Rule 3 has bits 0 and 1, (s &
        // d) | (s & ~d), which is s.
        default: return ifBit(0, s & d) | ifBit(1, s & ~d) | ifBit(2, ~s & d) | ifBit(3, ~s & ~d);
        }
    }

    // ---- Rows

    // Rules work on whole words, so some of them see the pixels beside the rectangle too.
    void mergeRow(int64_t y, bool hidesNeighbours, const std::function<uint32_t(int64_t)>& pixelAt,
                  const std::function<void(int64_t)>& beforeStoring = {}) {
        const int perWord = target_.perWord();
        const uint32_t halftone =
            halftone_.empty() ? ~0U : halftone_[static_cast<size_t>(y) % halftone_.size()];
        // Starts at a word boundary: with four pixels to a word and left_ at 5, the first word
        // begins at 4.
        for (int64_t start = left_ - left_ % perWord; start < right_; start += perWord) {
            uint32_t s = 0;
            uint32_t mask = 0;
            for (int64_t x = start; x < start + perWord; ++x) {
                const bool isInside = x >= left_ && x < right_;
                if (isInside) mask |= target_.mask() << target_.shiftOf(x);
                if (isInside || !hidesNeighbours) s |= (pixelAt(x) & target_.mask()) << target_.shiftOf(x);
            }
            // Has to come before the store, since a source sharing these bits must deliver its
            // next word still unchanged.
            if (beforeStoring) beforeStoring(start + perWord);
            uint32_t& d = target_.words.at(target_.indexOf(start, y));
            // The final mask keeps the pixels outside the rectangle, whatever the rule made of
            // them.
            d = (rule(s & halftone, hidesNeighbours ? d & mask : d, mask) & mask) | (d & ~mask);
        }
    }

    // Each source word is read once, just before the word in front of its first pixel is stored. That only
    // shows when the bits are shared.
    void copyRow(int64_t y) {
        const int64_t sourceY = sourceYOf(y);
        const int perWord = source_.perWord();
        // Whole source words are read, so the range is widened to word boundaries on both sides.
        // Clipping has made these coordinates at least 0.
        const int64_t first = sourceXOf(left_) / perWord * perWord;
        const int64_t end = (sourceXOf(right_ - 1) / perWord + 1) * perWord;
        Words pixels;
        // Appends source pixels up to the end of the word that holds x, and does nothing if they
        // are there already. Entry i of pixels belongs to source column first + i.
        const auto readUpTo = [&](int64_t x) {
            const int64_t limit = std::min((sourceXOf(x) / perWord + 1) * perWord, end);
            for (int64_t next = first + std::ssize(pixels); next < limit; ++next)
                pixels.push_back(from_ == From::SameForm ? source_.pixel(next, sourceY)
                                                         : livePixel(next, sourceY));
        };
        // Once pixels are mapped or laid out differently, the rule sees zeros in place of the
        // neighbours.
        const bool converts = map_ != nullptr || source_.signedDepth != target_.signedDepth;
        const auto pixelAt = [&](int64_t x) {
            if (sourceXOf(x) < first || sourceXOf(x) >= end) return 0U;
            readUpTo(x);
            return mapped(pixels.at(static_cast<size_t>(sourceXOf(x) - first)));
        };
        mergeRow(y, converts, pixelAt, readUpTo);
    }

    void blendDirectly() {
        uint32_t pattern = (left_ + top_) % 2 == 1 ? 0x1F1F1F1F : 0;
        for (int64_t y = top_; y < bottom_; ++y) {
            // The pattern flips after each pixel and once more for each row. Rows therefore start
            // in opposite phases if the width is even, and in the same phase if it is odd.
            pattern ^= 0x1F1F1F1F;
            for (int64_t x = left_; x < right_; ++x, pattern ^= 0x1F1F1F1F) {
                const uint32_t s = livePixel(sourceXOf(x), sourceYOf(y)) | (depth_ == 8 ? pattern : 0);
                const uint32_t d = target_.pixel(x, y);
                // At 8 bits the pattern alone can lift an alpha of 0 to 31, so anything up to 31
                // still counts as transparent.
                if (s >> 24 <= (depth_ == 8 ? 31U : 0U)) continue;
                uint32_t result = over(s, d);
                if (depth_ == 16) result = dithered(over(s, 0xFF000000 | resized(d, 5, 8)), sourceXOf(x), y);
                // Above 223 the upper three bits of alpha are all set, and the pixel is taken as
                // opaque without looking at the destination.
                if (depth_ == 8) result = mapped(s >> 24 > 223 ? s : over(s, paletteColor(d))) & 255;
                // The exclusive or turns d into result within this pixel's bits and leaves the
                // rest of the word alone.
                target_.words.at(target_.indexOf(x, y)) ^= (d ^ result) << target_.shiftOf(x);
            }
        }
    }

    // ---- Warping

    uint32_t sample(int64_t x, int64_t y) const {
        // The shift rounds towards minus infinity, so a coordinate of -1 falls in pixel -1,
        // outside, where a division would give 0.
        return sourceHolds(x >> 14, y >> 14) ? livePixel(x >> 14, y >> 14) : 0;
    }

    // Takes n by n samples, spaced by an n-th of the steps along the row and down the left edge,
    // and averages each 8-bit component, alpha included. Under rule 25 zero pixels are left out,
    // and if fewer than n * n / 2 samples remain the answer is 0. As n is at least 2 here, colors
    // is not empty past that test.
    uint32_t average(FixedPoint point, FixedPoint along, FixedPoint across) const {
        const int n = blit_.smoothing;
        // Shift and division differ for negative odd steps: -3 >> 1 is -2, but -3 / 2 would be -1.
        const auto part = [n](int64_t step) { return n == 2 ? step >> 1 : step / n; };
        Words colors;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                const uint32_t pixel = sample(point.x + i * part(across.x) + j * part(along.x),
                                              point.y + i * part(across.y) + j * part(along.y));
                if (blit_.rule == 25 && pixel == 0) continue;
                colors.push_back(source_.depth() < 16    ? blit_.sourceColors.at(pixel)
                                 : source_.depth() == 16 ? resized(pixel, 5, 8)
                                                         : pixel);
            }
        }
        if (std::ssize(colors) < n * n / 2) return 0;
        uint32_t result = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            size_t sum = 0;
            for (const uint32_t color : colors) sum += bitsAt(color, shift, 8);
            result |= static_cast<uint32_t>(sum / colors.size()) << shift;
        }
        return result == 0 && std::ranges::max(colors) != 0 ? 1 : result;
    }

    Blit& blit_;
    Picture& target_;
    int depth_;
    From from_;
    Picture source_;
    Words halftone_;
    MapParts* map_ = nullptr;
    int64_t left_ = INT64_MAX;
    int64_t top_ = INT64_MAX;
    int64_t right_ = 0;
    int64_t bottom_ = 0;
    uint64_t difference_ = 0;
};

}  // namespace

// A new Run for each call matters, because the bounds and the difference are only ever widened or
// added to.
uint64_t copy(Blit& blit) { return Run{blit}.copy(); }
void warp(Blit& blit) { Run{blit}.warp(); }

// Moves the area itself one pixel at a time along the longer axis, and along the other whenever
// the error drops below zero. Deltas of 4 and 2 draw at (1,0), (2,1) and (3,1) and then move to
// (4,2) without drawing, so neither end is drawn by this function. Equal deltas make y the longer
// axis.
void drawLine(Blit& blit, int deltaX, int deltaY) {
    const bool isFlat = std::abs(deltaX) > std::abs(deltaY);
    int64_t& major = isFlat ? blit.area.x : blit.area.y;
    int64_t& minor = isFlat ? blit.area.y : blit.area.x;
    const int majorDelta = isFlat ? deltaX : deltaY;
    const int minorDelta = isFlat ? deltaY : deltaX;
    const int length = std::abs(majorDelta);
    int error = length / 2;
    for (int i = 1; i <= length; ++i) {
        major += majorDelta > 0 ? 1 : -1;
        error -= std::abs(minorDelta);
        if (error < 0) {
            minor += minorDelta > 0 ? 1 : -1;
            error += length;
        }
        if (i < length) copy(blit);
    }
}

}  // namespace gorvel::test::model
