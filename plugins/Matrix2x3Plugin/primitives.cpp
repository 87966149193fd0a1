// Matrix2x3Plugin: composing affine transforms, and mapping points and rectangles through them and back.
#include <algorithm>

#include "gorvel/module.h"
#include "gorvel/numeric.h"
#include "gorvel/rectangle.h"
#include "matrix.h"

namespace gorvel::matrix2x3 {
namespace {

using Mapping = std::optional<Point> (*)(const Matrix&, Point);

// Results are rounded by adding a half and truncating, so negative ones move toward zero: -5 gives -4.
constexpr double Half = 0.5;

// Answers a copy, so later writes to the object do not change it. Without a record it gives all
// zeros, which lets a caller nest this call in an expression.
Matrix readMatrix(Value value) {
    const Matrix* matrix = value.wordRecord<Matrix>();
    return matrix != nullptr ? *matrix : Matrix{};
}

Point readPoint(Value value) {
    const Fields fields = value.pointFields();
    return {fields[PointField::X].number(), fields[PointField::Y].number()};
}

// The mapped point, ready to be truncated.
Point mapAndAddHalf(Mapping map, const Matrix& matrix, Point point) {
    // preimageOf has no answer for a singular matrix, and that fails the primitive here. The
    // truncation is left to the callers, who add their own range checks.
    const std::optional<Point> mapped = map(matrix, point);
    return require(mapped.has_value()) ? Point{mapped->x + Half, mapped->y + Half} : Point{};
}

void primitiveComposeMatrix() {
    const Call call{2};
    // The argument is applied first and the receiver second. For a point p the result gives
    // receiver(argument(p)).
    const Matrix composed = compose(readMatrix(call.receiver()), readMatrix(call[0]));
    // The product is already complete in a local, so the result may be the same object as the
    // receiver or the argument.
    auto* result = call[1].wordRecord<Matrix>();
    if (failed()) return;
    *result = composed;
    call.answer(call[1]);
}

// The mapping is a template parameter because the module's table holds plain functions. Each
// direction becomes a primitive of its own.
template <Mapping Map>
void primitiveMapPoint() {
    const Call call{1};
    const Point point = mapAndAddHalf(Map, readMatrix(call.receiver()), readPoint(call[0]));
    // The range is checked on the doubles, before they are narrowed to integers. A NaN fails both
    // comparisons and is refused as well.
    for (const double coordinate : {point.x, point.y})
        require(coordinate >= MinSmallInteger && coordinate <= MaxSmallInteger);
    if (failed()) return;
    call.answer(newPoint(truncateToInt32(point.x), truncateToInt32(point.y)));
}

// Rounding keeps the order of numbers, so the box round the rounded corners is the rounded box.
Bounds boundsOfMapped(Mapping map, const Matrix& matrix, Point origin, Point corner) {
    // The box starts inside out, so the first vertex sets all four sides.
    Bounds box{
        .left = MaxSmallInteger, .top = MaxSmallInteger, .right = MinSmallInteger, .bottom = MinSmallInteger};
    // All four vertices are needed, because a rotation or shear can make any of them the
    // outermost. With x' = x - y and y' = x + y, the square from (0, 0) to (4, 4) has its own
    // corners at (0, 0) and (0, 8), with no width between them. The other two land at (4, 4) and
    // (-4, 4), and the rounded box runs from (-3, 0) to (4, 8).
    for (const Point vertex : {origin, corner, Point{corner.x, origin.y}, Point{origin.x, corner.y}}) {
        const Point mapped = mapAndAddHalf(map, matrix, vertex);
        const int32_t x = truncateToInt32(mapped.x);
        const int32_t y = truncateToInt32(mapped.y);
        require(fitsSmallInteger(x) && fitsSmallInteger(y));
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
    }
    return box;
}

template <Mapping Map>
void primitiveMapRectInto() {
    const Call call{2};
    const Fields source = call[0].fields();
    // No class is asked for by name. The result must have the source's class, and both must have
    // exactly the fields of a rectangle.
    require(call[1].isInstanceOf(vm->classOfObject(call[0].oop())));
    require(source.size() == static_cast<size_t>(RectangleField::Count) &&
            call[1].fields().size() == source.size());
    const Bounds box =
        boundsOfMapped(Map, readMatrix(call.receiver()), readPoint(source[RectangleField::Origin]),
                       readPoint(source[RectangleField::Corner]));
    // The box is complete before anything is stored, so a failure at any vertex leaves the result
    // object untouched.
    if (failed()) return;
    storeBounds(call[1], box);
    call.answer(call[1]);
}

// Makes a primitive of a predicate on the receiver's matrix. The predicates compare exactly, so an
// a11 that is slightly off 1 already answers false.
template <bool (*Holds)(const Matrix&)>
void primitiveTest() {
    const Call call{0};
    call.answerBoolean(Holds(readMatrix(call.receiver())));
}

}  // namespace

// clang-format off
GORVEL_MODULE(Matrix2x3Plugin, "Matrix2x3Plugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveComposeMatrix),
    {"primitiveTransformPoint", primitiveMapPoint<imageOf>},
    {"primitiveInvertPoint", primitiveMapPoint<preimageOf>},
    {"primitiveTransformRectInto", primitiveMapRectInto<imageOf>},
    {"primitiveInvertRectInto", primitiveMapRectInto<preimageOf>},
    {"primitiveIsIdentity", primitiveTest<isIdentity>},
    {"primitiveIsPureTranslation", primitiveTest<isPureTranslation>})
// clang-format on

}  // namespace gorvel::matrix2x3
