// A transfer described by plain values, and the objects that say the same to BitBltPlugin.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "gorvel/bitblt_object.h"
#include "tests/support/machine.h"

namespace gorvel::test {

using Words = std::vector<uint32_t>;

struct Picture {
    int width = 0;
    int height = 0;
    int signedDepth = 32;
    Words words{};

    int depth() const { return std::abs(signedDepth); }
    int perWord() const { return 32 / depth(); }
    int wordsPerRow() const { return (width + perWord() - 1) / perWord(); }
    size_t indexOf(int64_t x, int64_t y) const {
        return static_cast<size_t>(y * wordsPerRow() + x / perWord());
    }
    uint32_t mask() const { return 0xFFFFFFFF >> (32 - depth()); }
    int shiftOf(int64_t x) const {
        const auto place = static_cast<int>(x % perWord());
        return signedDepth > 0 ? 32 - (place + 1) * depth() : place * depth();
    }
    uint32_t pixel(int64_t x, int64_t y) const { return words.at(indexOf(x, y)) >> shiftOf(x) & mask(); }

    Literal form() const { return formOf(width, height, signedDepth, words); }
};

struct MapParts {
    bool isExplicit = false;
    std::optional<std::array<int32_t, 4>> shifts{};
    std::optional<std::array<uint32_t, 4>> masks{};
    Words table{};

    Literal literal() const {
        if (!isExplicit) return table;
        return arrayOf(
            {shifts ? Literal{*shifts} : nil, masks ? Literal{*masks} : nil, table.empty() ? nil : table});
    }
};

struct Box {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;

    bool operator==(const Box&) const = default;
};

struct FixedPoint {
    int64_t x = 0;
    int64_t y = 0;
};

enum class From { Nothing, OtherForm, SameForm, SharedBits };

struct Blit {
    int rule = 3;
    Picture destination{};
    From from = From::Nothing;
    Picture source{};  // only its shape counts, unless it is another Form with bits of its own
    Words halftone{};
    Box area{};
    int64_t sourceX = 0;
    int64_t sourceY = 0;
    Box clip{};
    std::optional<MapParts> map{};
    int alpha = 0;

    std::array<FixedPoint, 4> corners{};  // top left, bottom left, bottom right, top right
    int smoothing = 1;
    Words sourceColors{};
};

// The fields by their short names. Those of each corner of a warp, from TopLeft on, are x, y and an unused z.
namespace field {
using enum BitBltField;
}

// A BitBlt object with nil in every field that is not given.
inline Handle makeBitBlt(const Literal& destination, const Literal& source, int rule,
                         std::initializer_list<std::pair<BitBltField, Literal>> others = {}) {
    Literals fields(fieldNumber(field::WarpCount));
    fields[fieldNumber(field::Destination)] = destination;
    fields[fieldNumber(field::Source)] = source;
    fields[fieldNumber(field::Rule)] = rule;
    for (const auto& [index, value] : others) fields[fieldNumber(index)] = value;
    return Machine::make(arrayOf(fields));
}

inline Handle makeBitBlt(const Blit& blit) {
    const Handle destination = Machine::make(blit.destination.form());
    Literal source;
    if (blit.from == From::OtherForm) source = blit.source.form();
    if (blit.from == From::SameForm) source = destination;
    if (blit.from == From::SharedBits)
        source = formOf(blit.source.width, blit.source.height, blit.source.signedDepth, destination[0]);

    Literals fields{destination, source, blit.halftone.empty() ? nil : blit.halftone, blit.rule};
    const auto addNumber = [&](int64_t number) {
        fields.push_back(fitsSmallInteger(number) ? Literal{number} : Literal{static_cast<double>(number)});
    };
    for (const int64_t number : {blit.area.x, blit.area.y, blit.area.width, blit.area.height, blit.sourceX,
                                 blit.sourceY, blit.clip.x, blit.clip.y, blit.clip.width, blit.clip.height})
        addNumber(number);
    fields.push_back(blit.map ? blit.map->literal() : nil);
    for (const auto& [x, y] : blit.corners)
        for (const int64_t number : {x, y, int64_t{0}}) addNumber(number);
    return Machine::make(arrayOf(fields));
}

// Sets the x and the y of each corner of a warp, leaving the z as it was.
inline void setCorners(const Handle& bitBlt, const std::array<FixedPoint, 4>& corners) {
    constexpr BitBltField Firsts[] = {field::TopLeft, field::BottomLeft, field::BottomRight, field::TopRight};
    for (size_t corner = 0; corner < corners.size(); ++corner) {
        bitBlt.set(Firsts[corner], corners[corner].x);
        bitBlt.set(fieldNumber(Firsts[corner]) + 1, corners[corner].y);
    }
}

inline Words bitsOf(const Handle& form) { return form[0].elements<uint32_t>(); }
inline Words drawnBy(const Handle& bitBlt) { return bitsOf(bitBlt[field::Destination]); }

}  // namespace gorvel::test
