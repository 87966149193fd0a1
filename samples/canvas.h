// A 32-bit Form, and drawing on it with BitBltPlugin.
//
// Like most of the sample, these functions draw nothing themselves: they write, into the method that is being
// recorded, the code that will.
#pragma once

#include <array>

#include "samples/font.h"
#include "samples/palette.h"
#include "tools/imagebuilder/globals.h"

namespace gorvel::sample {

struct Position {
    Expr x, y;
};

struct Area {
    Expr left, top, width, height;

    Expr right() const { return left + width; }
    Expr bottom() const { return top + height; }
    // The place that lies these fractions of the way across and down.
    Position at(const Expr& across, const Expr& down) const {
        return {across * width + left, down * height + top};
    }
    Expr contains(const Position& place) const {
        return place.x >= left && place.x < right() && place.y >= top && place.y < bottom();
    }
};

// How a pixel meets the one that is there already.
enum class Rule {
    Replace = 3,
    Blend = 24,    // by its alpha
    Overlay = 34,  // likewise, for colours that are already scaled by their alpha
};

class Canvas {
public:
    explicit Canvas(Image& image);

    Expr form() const { return form_; }
    Expr bits() const;
    Area bounds() const;
    // Takes a new Form unless the size is the same, and lifts the clipping.
    void resize(const Expr& width, const Expr& height) const;

    // Nothing is drawn outside this area.
    Area clip() const { return {clipLeft_, clipTop_, clipWidth_, clipHeight_}; }
    void clipTo(const Area& area) const;

    void fill(const Area& area, const Expr& pattern) const;
    // Fills the area through the part of a stencil that begins at `from`.
    void stamp(const Area& area, const Expr& stencil, const Position& from, const Expr& ink) const;
    // Stretches four corners of the source over the area: top left, bottom left, bottom right and top right.
    void warp(const Area& area, const Expr& source, const std::array<Position, 4>& corners, Rule rule) const;
    void write(const Expr& text, const Position& topLeft, const Font& font, const Expr& ink) const;

    // The BitBlt through which a drawing engine hands over the rows that it makes in a WordArray.
    Expr rowBlitter(const Expr& row, Rule rule) const;

private:
    struct Transfer;
    std::vector<Expr> fieldsOf(const Transfer& transfer) const;

    Global form_;
    Global clipLeft_, clipTop_, clipWidth_, clipHeight_;
};

// The pattern of one colour.
inline Literal plain(Color color) { return Colors{color}; }

}  // namespace gorvel::sample
