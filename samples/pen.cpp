// The engine collects edges and fills in a work buffer, then renders them row by row through a BitBlt. Each
// shape here is a drawing of its own, so that it blends with those before it.
#include "samples/pen.h"

namespace gorvel::sample {

namespace {

enum EngineField { WorkBufferField, SpanField, BlitterField, FormsField, EngineFieldCount = 12 };
constexpr size_t WorkBufferWords = 16384;
constexpr size_t ExportFieldCount = 6;

constexpr int Sharp = 1;
constexpr int Smooth = 4;
constexpr int NoBorder = 0;

// The engine takes whole numbers, so it is given sixteenths of a pixel, and a transform that scales them
// back.
constexpr int Fineness = 16;
constexpr std::array<float, 6> ToPixels{1.0F / Fineness, 0, 0, 0, 1.0F / Fineness, 0};

Literal newEngine() {
    Literals fields(EngineFieldCount);
    fields[WorkBufferField] = zeroWords(WorkBufferWords);
    fields[FormsField] = arrayOf({});
    return instanceOf("Engine", fields);
}

}  // namespace

Pen::Pen(Image& image, const Canvas& canvas)
    : canvas_(canvas),
      engine_(image.add(newEngine())),
      begin_(image, "beginDrawing", [this](Expr samplesEachWay) {
          const Expr engine = engine_;
          const Area clip = canvas_.clip();
          const Variable span = newObject("WordArray", clip.right() + 1);
          engine.setField(SpanField, span);
          engine.setField(BlitterField, canvas_.rowBlitter(span, Rule::Overlay));
          call("primitiveInitializeBuffer", engine.field(WorkBufferField));
          call("primitiveSetAALevel", samplesEachWay);
          call("primitiveSetClipRect",
               newArrayOf({clip.left.send("@", clip.top), clip.right().send("@", clip.bottom())}));
          call("primitiveSetEdgeTransform", ToPixels);
      }) {}

// A paint is evaluated where it is used, so its gradient goes into the buffer that has just been emptied.
void Pen::draw(int samplesEachWay, const Statements& addShapes) const {
    begin_(samplesEachWay);
    addShapes();
    call("primitiveRenderImage", arrayOf(Literals(ExportFieldCount)), arrayOf(Literals(ExportFieldCount)));
}

Expr Pen::point(const Position& place) {
    return (place.x * Fineness).send("truncated").send("@", (place.y * Fineness).send("truncated"));
}

Expr Pen::linearGradient(const Colors& stops, const Expr& top, const Expr& height) const {
    return call("primitiveAddGradientFill", ramp(stops), point({0, top}), point({0, height}),
                point({height, 0}), false);
}

Expr Pen::radialGradient(const Colors& stops, const Position& centre, const Expr& radius) const {
    return call("primitiveAddGradientFill", ramp(stops), point(centre), point({radius, 0}),
                point({0, radius}), true);
}

void Pen::wash(const Expr& paint) const {
    const Area all = canvas_.clip();
    draw(Sharp, [&] {
        call("primitiveAddRect", point({all.left, all.top}), point({all.right(), all.bottom()}), paint,
             NoBorder, Clear);
    });
}

void Pen::disc(const Position& centre, const Expr& radius, const Expr& paint) const {
    const auto& [x, y] = centre;
    const Expr topLeft = point({x - radius, y - radius});
    const Expr bottomRight = point({x + radius, y + radius});
    draw(Smooth, [&] { call("primitiveAddOval", topLeft, bottomRight, paint, NoBorder, Clear); });
}

void Pen::roundedBox(const Area& area, const Expr& radius, const Expr& paint) const {
    const Variable left = area.left, top = area.top, right = area.right(), bottom = area.bottom();
    const std::array<std::array<Position, 3>, 4> corners{{
        {{{left, top + radius}, {left, top}, {left + radius, top}}},
        {{{right - radius, top}, {right, top}, {right, top + radius}}},
        {{{right, bottom - radius}, {right, bottom}, {right - radius, bottom}}},
        {{{left + radius, bottom}, {left, bottom}, {left, bottom - radius}}},
    }};
    std::vector<Expr> points;
    for (size_t index = 0; index < corners.size(); ++index) {
        const auto& [start, bend, end] = corners[index];
        const Position& next = corners[(index + 1) % corners.size()].front();
        // A curve that bends towards its own start is a straight side.
        for (const Position& place : {start, bend, end, end, end, next}) points.push_back(point(place));
    }
    fillOutline(Variable{newArrayOf(points)}, paint);
}

void Pen::fillOutline(const Expr& points, const Expr& paint) const {
    draw(Smooth,
         [&] { call("primitiveAddBezierShape", points, points.size().div(3), paint, NoBorder, Clear); });
}

void Pen::stroke(const Expr& points, int width, Color color) const {
    draw(Smooth, [&] { call("primitiveAddPolygon", points, points.size(), Clear, width * Fineness, color); });
}

}  // namespace gorvel::sample
