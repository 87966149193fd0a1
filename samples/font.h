// A font in the form that BitBltPlugin draws: one strip of all the glyphs, and where in it each begins.
#pragma once

#include "tools/imagebuilder/image.h"

namespace gorvel::sample {

using namespace builder;

struct Font {
    // Both are in pixels: one step of the glyphs' grid, and the width of the pen.
    Font(Image& image, double step, double weight);

    // The width of a String.
    Expr widthOf(const Expr& text) const;

    int height;
    Object strip;     // a stencil
    Object edges;     // the left edge of each glyph, and the right edge of the last
    Object glyphMap;  // from each of the 256 codes to its glyph, counting from 0
};

}  // namespace gorvel::sample
