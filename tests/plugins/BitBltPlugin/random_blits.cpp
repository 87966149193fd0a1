/*
 * Draws sizes, depths, pixels and boxes from one generator and joins them into a Blit that the
 * module should accept. A warp starts as a copy and gains corners, smoothing and, for shallow
 * sources, a colour table. The helpers favour rare cases by chance: zeros, extreme coordinates,
 * overlap and rows of many words. Since later choices depend on earlier ones, such as the source
 * on the destination, the order of the steps in copy matters.
 */
#include "random_blits.h"

#include <algorithm>
#include <sstream>

namespace gorvel::test {

int RandomBlits::rule() {
    if (oneIn(4)) return anyOf({3, 25, 34});
    const int number = between(0, 38);
    // Skips 16 and 17, which the module refuses: 15 stays 15, 16 becomes 18 and 38 becomes 40.
    return number < 16 ? number : number + 2;
}

uint32_t RandomBlits::word() {
    // One draw serves all the choices. Some masks make pixels fully opaque or clear; the one with
    // 0x80008000 gives 16-bit pixels that are not 0 but have no colour.
    const auto bits = static_cast<uint32_t>(random_());
    return anyOf<uint32_t>({bits, bits, bits, bits | 0xFF000000, bits & 0x00FFFFFF, bits & 0xFFFF0000,
                            bits & 0x8000FFFF, bits & 0x01030107, bits & 0x80008000, 0});
}

// Runs of equal words reach the paths that skip what is opaque or clear.
Words RandomBlits::words(size_t count) {
    Words result;
    while (result.size() < count) {
        const size_t length = oneIn(8) ? between(2, 9) : 1;
        result.insert(result.end(), length, word());
    }
    // The last run may go past the end.
    result.resize(count);
    return result;
}

int RandomBlits::depth() {
    const int bits = anyOf({1, 2, 4, 8, 8, 16, 16, 32, 32, 32});
    return oneIn(3) ? -bits : bits;
}

Picture RandomBlits::picture(int width, int signedDepth) {
    // Wide pictures get at most two rows, which keeps them small.
    Picture result{width, between(1, width > 100 ? 2 : 7), signedDepth};
    result.words = words(static_cast<size_t>(result.wordsPerRow()) * result.height);
    return result;
}

MapParts RandomBlits::map() {
    MapParts parts{.isExplicit = oneIn(2)};
    // The sizes are 0 or a power of two, as the module refuses others.
    const size_t size = oneIn(20) ? anyOf({4096, 32768}) : anyOf({0, 0, 1, 2, 16, 256, 512});
    parts.table.resize(size);
    std::ranges::generate(parts.table, [&] { return static_cast<uint32_t>(random_()); });
    if (!parts.isExplicit) return parts;

    // No shifts, and masks that pass each channel whole: a map that leaves colours as they are.
    if (oneIn(6)) return {true, {{0, 0, 0, 0}}, {{0xFF0000, 0xFF00, 0xFF, 0xFF000000}}, parts.table};
    // A shift by 32 or more is undefined in C++ for a 32-bit value, and INT32_MIN cannot be
    // negated.
    const auto shift = [&] { return oneIn(10) ? anyOf({INT32_MIN, -32, 32, 100}) : between(-31, 31); };
    if (!oneIn(6)) parts.shifts = {shift(), shift(), shift(), shift()};
    if (!oneIn(6)) parts.masks = {word(), word(), word(), word()};
    return parts;
}

Box RandomBlits::boxAround(const Picture& picture) {
    // Here x plus width can exceed 32 bits: INT32_MAX twice is 4294967294.
    if (oneIn(30))
        return {anyOf<int64_t>({INT32_MIN, -2, INT32_MAX}), anyOf<int64_t>({INT32_MIN + 4, -1, 0}), INT32_MAX,
                INT32_MAX};
    return {between(-3, picture.width / 2), between(-2, picture.height / 2), between(-1, picture.width + 3),
            between(1, picture.height + 2)};
}

Blit RandomBlits::copy(int rule) {
    Blit blit{.rule = rule, .alpha = oneIn(4) ? anyOf({0, 255}) : between(0, 255)};
    const int signedDepth = depth();
    // The factor turns a count of pixels into one of words: at depth 1, 1300 * 32 pixels fill 1300
    // words.
    const int width =
        oneIn(20) ? between(600, 1300) * (oneIn(4) ? 32 / std::abs(signedDepth) : 1) : between(1, 80);
    blit.destination = picture(width, signedDepth);
    blit.from = anyOf(
        {From::Nothing, From::OtherForm, From::OtherForm, From::OtherForm, From::SameForm, From::SharedBits});

    const int sourceDepth = rule == 34 && oneIn(2) ? 32 : oneIn(2) ? signedDepth : depth();
    blit.source = blit.destination;
    if (blit.from == From::OtherForm)
        blit.source = picture(std::max(1, width + between(-9, 40)), sourceDepth);
    // The same words seen at another depth. The width is chosen to keep the words in a row: 3
    // words are 12 pixels at depth 8.
    if (blit.from == From::SharedBits)
        blit.source = {blit.destination.wordsPerRow() * (32 / std::abs(sourceDepth)), blit.destination.height,
                       sourceDepth};

    blit.area = boxAround(blit.destination);
    blit.clip = oneIn(3) ? boxAround(blit.destination) : Box{0, 0, width, blit.destination.height};
    // Near positions make source and destination overlap by a few pixels. The test keeps extreme x
    // values out of the sum; y needs none, as INT32_MIN + 4 - 1 still fits.
    const bool isNear = oneIn(2) && blit.area.x > -10 && blit.area.x < width;
    blit.sourceX = isNear ? blit.area.x + between(-3, 3) : between(-3, blit.source.width / 2);
    blit.sourceY = isNear ? blit.area.y + between(-1, 1) : between(-1, blit.source.height / 2);
    if (oneIn(3)) blit.halftone = words(between(1, 5));
    if (oneIn(3)) blit.map = map();
    return blit;
}

Blit RandomBlits::warp(int rule) {
    constexpr int Pixel = 16384;
    Blit blit = copy(rule);
    const int margin = oneIn(2) ? 0 : 2 * Pixel;
    for (FixedPoint& corner : blit.corners) {
        corner = {between(-margin, (blit.source.width - 1) * Pixel + margin),
                  between(-margin, (blit.source.height - 1) * Pixel + margin)};
        if (oneIn(50)) corner.x = anyOf({INT32_MIN, INT32_MAX});
        if (oneIn(50)) corner.y = anyOf({INT32_MIN, INT32_MAX});
    }
    // With the top and bottom edges level, each row of the destination reads along a single row of
    // the source.
    if (oneIn(3)) {
        blit.corners[3].y = blit.corners[0].y;
        blit.corners[2].y = blit.corners[1].y;
    }
    blit.smoothing = anyOf({1, 1, 1, 2, 2, 3, 4});
    // One colour for each pixel value, so depth 4 needs 16.
    if (blit.source.depth() < 16) blit.sourceColors = words(size_t{1} << blit.source.depth());
    return blit;
}

std::string describe(const Blit& blit) {
    std::ostringstream out;
    out << "rule " << blit.rule << ", source kind " << static_cast<int>(blit.from) << ", depth "
        << blit.source.signedDepth << " to " << blit.destination.signedDepth << ", " << blit.area.width << "x"
        << blit.area.height << " from " << blit.sourceX << "," << blit.sourceY << " to " << blit.area.x << ","
        << blit.area.y << ", smoothing " << blit.smoothing;
    if (blit.map)
        out << ", " << (blit.map->isExplicit ? "explicit" : "plain") << " map of " << blit.map->table.size();
    return out.str();
}

}  // namespace gorvel::test
