// Turns the glyphs' strokes into pixels, while the image is built.
#include "samples/font.h"

#include <complex>
#include <sstream>

#include "samples/glyphs.h"
#include "samples/stencil.h"

namespace gorvel::sample {

namespace {

using Point = std::complex<double>;

// Subtracting from this turns y downwards, as pixels count: the baseline at 3 lands on row 12, the
// top of an ascender at e on row 1.
constexpr int GridTop = 15;
constexpr int GridHeight = 16;
constexpr double LetterSpacing = 1.6;
constexpr double SpaceWidth = 2;

struct Segment {
    Point from, to;

    // The real part of the complex quotient is how far along the segment the nearest point lies.
    // Clamping it to 0..1 measures from an end when the point lies past it, which makes round
    // caps; a dot, where both ends agree, would divide by zero.
    double distanceTo(Point point) const {
        const double along = from == to ? 0 : std::clamp(((point - from) / (to - from)).real(), 0.0, 1.0);
        return std::abs(point - from - along * (to - from));
    }
};

struct Outline {
    void lineTo(Point point) { segments.push_back({std::exchange(pen, point), point}); }

    void curveTo(Point corner, Point end) {
        constexpr int Pieces = 6;
        constexpr double Pull = 0.75;  // 1 would give a parabola, and 0.71 a quarter of an ellipse
        // A copy, since lineTo moves the pen with every piece.
        const Point start = pen;
        for (int piece = 1; piece <= Pieces; ++piece) {
            const double t = double(piece) / Pieces;
            const double a = (1 - t) * (1 - t), b = 2 * Pull * t * (1 - t), c = t * t;
            lineTo((a * start + b * corner + c * end) / (a + b + c));
        }
    }

    Point pen;
    std::vector<Segment> segments;
    double width = 0;
};

// Between two corners in a row, the pen passes through the middle.
Outline outlineOf(char character) {
    Outline outline;
    std::vector<Point> corner;  // the one that the pen is turning, if any
    bool isLifted = true;
    std::istringstream words{std::string{strokesOf(character)}};
    for (std::string word; words >> word;) {
        if (word == "|") {
            isLifted = true;
            continue;
        }
        const bool isCorner = word.starts_with('*');
        // Read as one base-16 number and split again: "*3a" is 58, which gives x 3 and y 10.
        const auto [x, y] =
            std::div(std::stoi(word.substr(isCorner ? 1 : 0), nullptr, GridHeight), GridHeight);
        const Point point(x, GridTop - y);
        outline.width = std::max(outline.width, point.real());
        // A plain point after a lift then draws a line to itself, so a stroke of one point leaves
        // a dot.
        if (std::exchange(isLifted, false)) outline.pen = point;
        if (!corner.empty())
            outline.curveTo(corner.front(), isCorner ? (corner.front() + point) / 2.0 : point);
        else if (!isCorner)
            outline.lineTo(point);
        corner.assign(isCorner ? 1 : 0, point);
    }
    if (outline.segments.empty()) outline.width = SpaceWidth;
    return outline;
}

}  // namespace

Font::Font(Image& image, double step, double weight) : height(static_cast<int>(GridHeight * step + weight)) {
    std::vector<Outline> outlines;
    std::vector<int> lefts{0};
    for (char character = FirstGlyph; character <= LastGlyph; ++character) {
        const double width =
            (outlines.emplace_back(outlineOf(character)).width + LetterSpacing) * step + weight;
        // Rounded so that a glyph begins on a whole pixel: a space at step 1 and weight 1.3 takes
        // 4.9, which becomes 5.
        lefts.push_back(lefts.back() + static_cast<int>(std::lround(width)));
    }

    // The grid's lines run through the middles of pixels, which keeps thin strokes sharp.
    const Point origin{std::floor(weight / 2) + 1.5, 0.5};
    const auto depthAt = [&](double x, double y) {
        // The last left edge not beyond x marks the glyph: with edges 0, 5 and 9, x = 5.5 falls in
        // glyph 1. x has to stay below the strip's width, where the outlines end.
        const auto glyph = static_cast<size_t>(std::ranges::upper_bound(lefts, x) - lefts.begin() - 1);
        const Point point = (Point{x - lefts[glyph], y} - origin) / step;
        double nearest = GridHeight;
        for (const Segment& segment : outlines[glyph].segments)
            nearest = std::min(nearest, segment.distanceTo(point));
        return weight / 2 - nearest * step;
    };
    strip = image.add(stencilOf(lefts.back(), height, depthAt));
    edges = image.add(arrayOf({lefts.begin(), lefts.end()}));

    Literals glyphs;
    // Codes without a glyph show as '?', glyph 31.
    for (int code = 0; code <= UINT8_MAX; ++code)
        glyphs.emplace_back((code >= FirstGlyph && code <= LastGlyph ? code : '?') - FirstGlyph);
    glyphMap = image.add(arrayOf(glyphs));
}

Expr Font::widthOf(const Expr& text) const {
    Variable width = 0;
    forRange(1, text.size(), [&](Expr index) {
        // Arrays count from 1, codes and glyphs from 0: a space, code 32, reads glyphMap at 33,
        // gets glyph 0, and then needs edges 1 and 2.
        const Variable glyph = Expr{glyphMap}.at(text.send("basicAt:", index) + 1);
        width += Expr{edges}.at(glyph + 2) - Expr{edges}.at(glyph + 1);
    });
    return width;
}

}  // namespace gorvel::sample
