// Every operation is a BitBlt object, which says what goes where, and one primitive that carries it out.
#include "samples/canvas.h"

namespace gorvel::sample {

namespace {

// Turns drawing calls into recorded primitive calls whose receiver is a BitBlt in the shape of a
// plain Array. The drawing methods differ in the Transfer they describe; fieldsOf flattens it, and
// run or rowBlitter wraps the result in the Array. The Form and the clip rectangle live in globals
// of the image, which is why methods that change them can be const. A canvas starts as a 0 by 0
// Form, so resize comes first: it makes the pixels and sets the clip.
enum FormField { BitsField, WidthField, HeightField, DepthField };
constexpr int Depth = 32;

Expr newForm(const Expr& width, const Expr& height, const Expr& bits) {
    const Variable form = newObject("Form");
    form.setField(BitsField, bits);
    form.setField(WidthField, width);
    form.setField(HeightField, height);
    form.setField(DepthField, Depth);
    return form;
}

void run(std::string_view primitiveName, const std::vector<Expr>& fields, const auto&... arguments) {
    named("BitBltPlugin", primitiveName, newArrayOf(fields), arguments...).orStop();
}

}  // namespace

struct Canvas::Transfer {
    Area to;
    Rule rule = Rule::Replace;
    Expr source = nil;
    Position from{0, 0};
    Expr pattern = nil;
    Expr colorMap = nil;
};

Canvas::Canvas(Image& image)
    : form_(image, formOf(0, 0, Depth)),
      clipLeft_(image),
      clipTop_(image),
      clipWidth_(image),
      clipHeight_(image) {}

Expr Canvas::bits() const { return form_.field(BitsField); }

Area Canvas::bounds() const { return {0, 0, form_.field(WidthField), form_.field(HeightField)}; }

void Canvas::resize(const Expr& width, const Expr& height) const {
    const Area old = bounds();
    ifTrue(width != old.width || height != old.height,
           [&] { form_ = newForm(width, height, newObject("WordArray", width * height)); });
    // Outside the ifTrue, so the clip is reset even when the old Form is kept.
    clipTo(bounds());
}

void Canvas::clipTo(const Area& area) const {
    clipLeft_ = area.left;
    clipTop_ = area.top;
    clipWidth_ = area.width;
    clipHeight_ = area.height;
}

std::vector<Expr> Canvas::fieldsOf(const Transfer& transfer) const {
    const auto& [to, rule, source, from, pattern, colorMap] = transfer;
    // BitBlt finds its fields by position, so this order is fixed.
    return {form_,  source, pattern,   rule,     to.left,    to.top,      to.width, to.height,
            from.x, from.y, clipLeft_, clipTop_, clipWidth_, clipHeight_, colorMap};
}

void Canvas::fill(const Area& area, const Expr& pattern) const {
    run("primitiveCopyBits", fieldsOf({.to = area, .pattern = pattern}));
}

void Canvas::stamp(const Area& area, const Expr& stencil, const Position& from, const Expr& ink) const {
    run("primitiveCopyBits",
        fieldsOf({.to = area, .rule = Rule::Blend, .source = stencil, .from = from, .colorMap = ink}));
}

void Canvas::warp(const Area& area, const Expr& source, const std::array<Position, 4>& corners,
                  Rule rule) const {
    // Source corners are fixed-point numbers with 14 bits of fraction: pixel 3 becomes 49152.
    constexpr int OnePixel = 1 << 14;
    constexpr int SamplesEachWay = 2;
    std::vector<Expr> fields = fieldsOf({.to = area, .rule = rule, .source = source});
    // WarpBlt adds twelve fields to the fifteen of BitBlt: x, y and z for each corner.
    for (const auto& [x, y] : corners)
        for (const Expr& coordinate : {x * OnePixel, y * OnePixel, Expr{0}}) fields.push_back(coordinate);
    run("primitiveWarpBits", fields, SamplesEachWay, nil);
}

void Canvas::write(const Expr& text, const Position& topLeft, const Font& font, const Expr& ink) const {
    constexpr int Kerning = 0;
    const Variable string = text;
    // The width can be 0, because the primitive takes it from the edges, glyph by glyph.
    const Area line{topLeft.x, topLeft.y, 0, font.height};
    run("primitiveDisplayString",
        fieldsOf({.to = line, .rule = Rule::Blend, .source = font.strip, .colorMap = ink}), string, 1,
        string.size(), font.glyphMap, font.edges, Kerning);
}

Expr Canvas::rowBlitter(const Expr& row, Rule rule) const {
    // One word is one pixel at this depth, so the row serves as a Form of height 1.
    return newArrayOf(fieldsOf({.to = {0, 0, 0, 1}, .rule = rule, .source = newForm(row.size(), 1, row)}));
}

}  // namespace gorvel::sample
