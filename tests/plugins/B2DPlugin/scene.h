// Scenes that both the engine and cairo can draw.
#pragma once

#include <cairo.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "drawing.h"

namespace gorvel::test {

// A paint is read by both EngineScene::fillOf and CairoCanvas::setSource, which have to give its
// fields the same meaning. A gradient is black at the origin and reaches the colour one direction
// away; a bitmap paint ignores the colour and lays one side of the texture along the direction, so
// (128, 0) makes each of the 64 texels two units wide. Kinds other than None and Solid need a
// direction that is not (0, 0), since setSource inverts a matrix built from it.
struct Paint {
    enum class Kind { None, Solid, Linear, Radial, Tiled, Clipped };

    Kind kind = Kind::None;
    uint32_t color = 0;  // gradients run from black to it
    int x = 0, y = 0;    // the origin
    int dx = 0, dy = 0;  // the direction; the normal is as long, and a quarter turn on
};

constexpr Paint solid(uint32_t color) { return {Paint::Kind::Solid, color}; }

struct Figure {
    enum class Kind { Polygon, Curves, Oval };

    Kind kind;
    // A polygon has to repeat its first point at the end, because AddPolygon does not close it.
    // Each curve is start, control and end, and its start has to equal the end before it.
    Integers points;  // of a closed outline, three to a curve; or the origin and corner of an oval
    Paint fill;
    int borderWidth = 0;
    uint32_t borderColor = 0;
};

// Each figure covers those before it.
using Scene = std::vector<Figure>;

constexpr int TextureSide = 64;

// Smooth even where it repeats, so that it matters little which of two neighbouring texels is taken.
inline Words texture() {
    Words texels;
    // Falls from 128 at place 0 to 0 at 32 and climbs to 124 at 63, so the step across the seam is
    // 4 like the others, and no value spills out of its byte.
    const auto wave = [](int place) { return static_cast<uint32_t>(std::abs(place - TextureSide / 2) * 4); };
    for (int y = 0; y < TextureSide; ++y)
        for (int x = 0; x < TextureSide; ++x) texels.push_back(0xFF000080 | wave(x) << 16 | wave(y) << 8);
    return texels;
}

// ---- The engine's side

// The calls that add a scene to a fresh drawing, with their arguments made once.
class EngineScene {
public:
    EngineScene(const Drawing& drawing, const Scene& scene) : drawing_(drawing) {
        drawing.engine.set(EngineField::Forms, arrayOf({form_}));
        for (const Figure& figure : scene) {
            // The depth is the figure's index, found by pointer distance; this needs the loop
            // variable to be a reference into the scene, not a copy.
            record("SetDepth", {&figure - scene.data()});
            // The fill is recorded ahead of the shape that uses it, so a replay makes the two in
            // the same order.
            const Literal fill = fillOf(figure.fill);
            const Integers& p = figure.points;
            if (figure.kind == Figure::Kind::Oval)
                record("AddOval", {pointOf(p[0], p[1]), pointOf(p[2], p[3]), fill, figure.borderWidth,
                                   figure.borderColor});
            else if (figure.kind == Figure::Kind::Curves)
                record("AddBezierShape", {p, p.size() / 6, fill, figure.borderWidth, figure.borderColor});
            else
                record("AddPolygon", {p, p.size() / 2, fill, figure.borderWidth, figure.borderColor});
        }
    }

    // Adds it once more, to a buffer that has been initialised again.
    void replay() const {
        // The recorded shapes hold the fills answered the first time, so the engine must answer
        // the same ones again. That is why the calls are repeated in their first order.
        for (const auto& [function, operands] : calls_)
            Machine::callInWith(Drawing::Module, function, operands);
    }

private:
    Literal record(const std::string& name, const Literals& arguments) {
        Literals operands{drawing_.engine};
        for (const Literal& argument : arguments) operands.push_back(Machine::make(argument));
        const Handle answer = Machine::callInWith(Drawing::Module, "primitive" + name, operands);
        // Thrown before the call is stored, so calls_ holds just those that succeeded.
        if (answer.failed()) throw std::logic_error(name + " failed");
        calls_.emplace_back("primitive" + name, operands);
        return answer;
    }

    Literal fillOf(const Paint& paint) {
        using enum Paint::Kind;
        // None passes its colour on as well, so a figure without a fill has to leave the colour at
        // 0.
        if (paint.kind == None || paint.kind == Solid) return paint.color;
        const Literal origin = pointOf(paint.x, paint.y);
        const Literal direction = pointOf(paint.dx, paint.dy);
        const Literal normal = pointOf(-paint.dy, paint.dx);
        if (paint.kind == Tiled || paint.kind == Clipped)
            return record("AddBitmapFill", {form_, nil, paint.kind == Tiled, origin, direction, normal, 1});
        // Entry 0 is opaque black and entry 255 the full colour. For 0x804020, entry 51 has 128 *
        // 51 / 255 = 25, 12 and 6, which gives 0xFF190C06.
        Words ramp(256, 0xFF000000);
        for (uint32_t i = 0; i < ramp.size(); ++i)
            for (const int shift : {0, 8, 16}) ramp[i] |= (paint.color >> shift & 0xFF) * i / 255 << shift;
        return record("AddGradientFill", {ramp, origin, direction, normal, paint.kind == Radial});
    }

    const Drawing& drawing_;
    Handle form_ = Machine::make(formOf(TextureSide, TextureSide, 32, texture()));
    std::vector<std::pair<std::string, Literals>> calls_;
};

// ---- Cairo's side

class CairoCanvas {
public:
    CairoCanvas(int width, int height, bool isAntiAliased) : pixels(width * height) {
        cairo_surface_t* surface = surfaceOn(pixels, width, height);
        context_.reset(cairo_create(surface));
        // The context holds its own reference, so the surface lives exactly as long as it needs.
        cairo_surface_destroy(surface);
        cairo_set_antialias(context_.get(), isAntiAliased ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
        cairo_set_fill_rule(context_.get(), CAIRO_FILL_RULE_EVEN_ODD);
        cairo_set_line_join(context_.get(), CAIRO_LINE_JOIN_ROUND);
    }

    void draw(const Scene& scene) {
        cairo_t* context = context_.get();
        for (const Figure& figure : scene) {
            trace(figure);
            if (figure.fill.kind != Paint::Kind::None) {
                setSource(figure.fill);
                // Keeps the path for the border, which is stroked second and so covers the edge of
                // the fill.
                cairo_fill_preserve(context);
            }
            if (figure.borderWidth != 0) {
                setSource(solid(figure.borderColor));
                cairo_set_line_width(context, figure.borderWidth);
                cairo_stroke(context);
            }
            // A figure without a border still has its path here, and the next figure would be
            // joined to it.
            cairo_new_path(context);
        }
        // Cairo may hold drawing back until a flush, so pixels are read after this.
        cairo_surface_flush(cairo_get_target(context));
    }

    Words pixels;

private:
    // The surface points into the words without copying them, so they must outlive it and must not
    // be resized.
    static cairo_surface_t* surfaceOn(Words& words, int width, int height) {
        return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(words.data()),
                                                   CAIRO_FORMAT_ARGB32, width, height, 4 * width);
    }

    void trace(const Figure& figure) {
        cairo_t* context = context_.get();
        const Integers& p = figure.points;
        if (figure.kind == Figure::Kind::Oval) {
            // A unit circle is stretched to fit: corners (2, 4) and (12, 10) give the centre (7,
            // 7) and radii 5 and 3. Neither side may be zero, as cairo refuses such a scale.
            cairo_translate(context, (p[0] + p[2]) / 2.0, (p[1] + p[3]) / 2.0);
            cairo_scale(context, (p[2] - p[0]) / 2.0, (p[3] - p[1]) / 2.0);
            cairo_arc(context, 0, 0, 1, 0, 2 * std::numbers::pi);
            // The path is already placed; resetting the matrix now keeps the border from being
            // stretched with the circle.
            cairo_identity_matrix(context);
        } else if (figure.kind == Figure::Kind::Curves) {
            // Cairo's curves are cubic.
            const auto toward = [&](size_t end, size_t control) { return (p[end] + 2 * p[control]) / 3.0; };
            cairo_move_to(context, p[0], p[1]);
            // The curve (0, 0), (30, 60), (60, 0) gets the cubic controls (20, 40) and (40, 40).
            for (size_t i = 0; i < p.size(); i += 6)
                cairo_curve_to(context, toward(i, i + 2), toward(i + 1, i + 3), toward(i + 4, i + 2),
                               toward(i + 5, i + 3), p[i + 4], p[i + 5]);
        } else {
            // With no current point the first line_to acts as a move_to, which relies on draw
            // having cleared the path.
            for (size_t i = 0; i < p.size(); i += 2) cairo_line_to(context, p[i], p[i + 1]);
        }
        cairo_close_path(context);
    }

    // Patterns are made in a space where the direction is (1, 0), or one texture's side long.
    void setSource(const Paint& paint) {
        using enum Paint::Kind;
        const auto channel = [&](int shift) { return (paint.color >> shift & 0xFF) / 255.0; };
        if (paint.kind == Solid)
            return cairo_set_source_rgb(context_.get(), channel(16), channel(8), channel(0));
        cairo_pattern_t* pattern = nullptr;
        double unit = 1;
        if (paint.kind == Tiled || paint.kind == Clipped) {
            cairo_surface_t* surface = surfaceOn(texture_, TextureSide, TextureSide);
            pattern = cairo_pattern_create_for_surface(surface);
            cairo_surface_destroy(surface);
            cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
            unit = TextureSide;
        } else {
            pattern = paint.kind == Linear ? cairo_pattern_create_linear(0, 0, 1, 0)
                                           : cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
            cairo_pattern_add_color_stop_rgb(pattern, 0, 0, 0, 0);
            cairo_pattern_add_color_stop_rgb(pattern, 1, channel(16), channel(8), channel(0));
        }
        cairo_pattern_set_extend(pattern, paint.kind == Tiled ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
        cairo_matrix_t matrix;
        // Takes (1, 0) to the direction and (0, 1) to the normal, both divided by the unit, then
        // adds the origin.
        cairo_matrix_init(&matrix, paint.dx / unit, paint.dy / unit, -paint.dy / unit, paint.dx / unit,
                          paint.x, paint.y);
        // Cairo wants the way from the drawing to the pattern, the reverse of what was just built.
        cairo_matrix_invert(&matrix);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(context_.get(), pattern);
        cairo_pattern_destroy(pattern);
    }

    Words texture_ = texture();
    // Declared after both word lists, so it is destroyed first, while the memory its surfaces
    // point to still exists.
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context_{nullptr, cairo_destroy};
};

}  // namespace gorvel::test
