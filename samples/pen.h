// Anti-aliased shapes and gradients on a Canvas, by B2DPlugin. Coordinates are pixels, and need not be whole.
#pragma once

#include "samples/canvas.h"

namespace gorvel::sample {

class Pen {
public:
    Pen(Image& image, const Canvas& canvas);

    // A paint is a Colour, or one of these.
    Expr linearGradient(const Colors& stops, const Expr& top, const Expr& height) const;
    Expr radialGradient(const Colors& stops, const Position& centre, const Expr& radius) const;

    // Covers all of the canvas's clipping area.
    void wash(const Expr& paint) const;
    void disc(const Position& centre, const Expr& radius, const Expr& paint) const;
    void roundedBox(const Area& area, const Expr& radius, const Expr& paint) const;

    // These take an Array of what `point` answers. An outline has three for each curve: its start, the point
    // that it bends towards, and its end.
    void fillOutline(const Expr& points, const Expr& paint) const;
    void stroke(const Expr& points, int width, Color color) const;
    static Expr point(const Position& place);

private:
    Expr call(std::string_view primitiveName, const auto&... arguments) const {
        return named("B2DPlugin", primitiveName, engine_, arguments...).orStop();
    }
    void draw(int samplesEachWay, const Statements& addShapes) const;

    Canvas canvas_;
    Object engine_;
    Function begin_;
};

}  // namespace gorvel::sample
