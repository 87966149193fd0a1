// The four scenes. Each is a function of the image that fills the screen's clipping area, whatever its size.
#pragma once

#include "samples/pen.h"
#include "samples/synthesiser.h"

namespace gorvel::sample {

// What the scenes draw with, and what moves them.
struct Studio {
    explicit Studio(Image& image)
        : screen(image),
          pen(image, screen),
          synthesiser(image),
          time(image, 0.0),
          leanX(image, 0.0),
          leanY(image, 0.0) {}

    Canvas screen;
    Pen pen;
    Synthesiser synthesiser;
    Global time;          // in seconds; it stands still during a pause
    Global leanX, leanY;  // the mouse, from -1.0 at the window's left or top to 1.0 at its right or bottom
};

Function defineKnot(Image& image, const Studio& studio);
Function defineLandscape(Image& image, const Studio& studio);
Function defineMosaic(Image& image, const Studio& studio);
Function defineChimes(Image& image, const Studio& studio);

inline Expr sine(const Expr& angle) { return angle.send("sin"); }
inline Expr cosine(const Expr& angle) { return angle.send("cos"); }

}  // namespace gorvel::sample
