/*
 * Calls the matrix primitives with small matrices whose results can be worked out by hand. A
 * matrix is six floats in two rows of three, and the third of a row is its shift. The compose and
 * rectangle primitives write into an object passed in, so their tests look at that object as well
 * as at the answer.
 */
#include <limits>
#include <vector>

#include "tests/support/module_test.h"

namespace gorvel::test {
namespace {

using Matrix = std::vector<float>;

const Matrix Identity{1, 0, 0, 0, 1, 0};
const Matrix Shift{1, 0, 10, 0, 1, -5};
const Matrix QuarterTurn{0, -1, 0, 1, 0, 0};
// Sends (3, 2) to x = 2*3 + 1*2 + 3 = 11 and y = 1*3 + 4*2 + 5 = 16.
const Matrix Skew{2, 1, 3, 1, 4, 5};
// Its determinant, 1*4 - 2*2, is 0, so it has no inverse.
const Matrix Singular{1, 2, 0, 2, 4, 0};

Literal rectangleOf(const Literal& left, const Literal& top, const Literal& right, const Literal& bottom) {
    return instanceOf("Rectangle", {pointOf(left, top), pointOf(right, bottom)});
}

GORVEL_MODULE_SUITE(Matrices, "Matrix2x3Plugin");

TEST_P(Matrices, ComposeSoThatTheArgumentAppliesFirstEvenInPlace) {
    const Handle result = make(Matrix(6));
    EXPECT_EQ(call("primitiveComposeMatrix", Skew, Shift, result), result);
    EXPECT_EQ(result, (Matrix{2, 1, 18, 1, 4, -5}));
    // One object is both operands and the result, so no element may be overwritten while it is
    // still needed.
    EXPECT_EQ(call("primitiveComposeMatrix", result, result, result), (Matrix{5, 6, 49, 6, 17, -7}));
}

TEST_P(Matrices, MapPointsRoundingNegativeResultsTowardZero) {
    // Rounding adds a half and then cuts toward zero: 0.6 becomes 1.1 and so 1, but -5 becomes
    // -4.5 and so -4.
    const struct {
        const char* function;
        Matrix matrix;
        Literal point;
        Literal expected;
    } cases[] = {
        {"primitiveTransformPoint", Identity, pointOf(0.4, 0.6), pointOf(0, 1)},
        {"primitiveTransformPoint", Shift, pointOf(0, 0), pointOf(10, -4)},
        {"primitiveTransformPoint", Skew, pointOf(3, 2), pointOf(11, 16)},
        {"primitiveTransformPoint", Identity, pointOf(MaxSmallInteger - 1, 0),
         pointOf(MaxSmallInteger - 1, 0)},
        {"primitiveTransformPoint", Identity, pointOf(0, 1073741824.0), failure},
        {"primitiveTransformPoint", Identity, pointOf(std::numeric_limits<double>::quiet_NaN(), 0), failure},
        {"primitiveTransformPoint", Identity, pointOf(nil, 0), failure},
        {"primitiveTransformPoint", Identity, arrayOf({1, 2}), failure},
        {"primitiveTransformPoint", Matrix(5), pointOf(1, 2), failure},
        {"primitiveInvertPoint", Skew, pointOf(11, 16), pointOf(3, 2)},
        {"primitiveInvertPoint", Singular, pointOf(1, 2), failure},
    };
    for (const auto& [function, matrix, point, expected] : cases)
        EXPECT_EQ(call(function, matrix, point), expected) << function << ' ' << point;
}

TEST_P(Matrices, MapRectanglesToTheBoxRoundTheirCorners) {
    // Two opposite corners are not enough: with {1, -1, 20, 1, 1, 0} the least x, 14, comes from
    // (0, 6) and the greatest, 24, from (4, 0). The quarter turn puts the left edge at -10, which
    // rounds to -9.
    const struct {
        const char* function;
        Matrix matrix;
        Literal source;
        Literal expected;
    } cases[] = {
        {"primitiveTransformRectInto", QuarterTurn, rectangleOf(0, 0, 10, 10), rectangleOf(-9, 0, 0, 10)},
        {"primitiveTransformRectInto",
         {1, -1, 20, 1, 1, 0},
         rectangleOf(0, 0, 4.0, 6),
         rectangleOf(14, 0, 24, 10)},
        {"primitiveInvertRectInto", {2, 0, 2, 0, -4, 40}, rectangleOf(4, 8, 10, 20), rectangleOf(1, 5, 4, 8)},
        {"primitiveInvertRectInto", Singular, rectangleOf(0, 0, 1, 1), failure},
        {"primitiveTransformRectInto", Skew, rectangleOf(0, 0, MaxSmallInteger, 1), failure},
        {"primitiveTransformRectInto", Identity, arrayOf({pointOf(0, 0), pointOf(1, 1)}), failure},
    };
    for (const auto& [function, matrix, source, expected] : cases) {
        const Literal blank = instanceOf("Rectangle", {nil, nil});
        const Handle destination = make(blank);
        collectGarbage();  // it is old now, and its new Points are young
        const Handle answer = call(function, matrix, source, destination);
        EXPECT_EQ(answer, expected) << function << ' ' << source;
        EXPECT_EQ(destination, answer.failed() ? blank : expected);
        // The collector has to know of an old object that points to young ones, so the heap is
        // checked after the Points are stored.
        EXPECT_EQ(heapFault(), "");
    }
}

TEST_P(Matrices, KnowWhetherTheyOnlyTranslate) {
    for (size_t changed = 0; changed < Identity.size(); ++changed) {
        Matrix matrix = Identity;
        matrix[changed] += 0.5F;
        EXPECT_EQ(call("primitiveIsIdentity", matrix), false);
        // Elements 2 and 5 are the shifts.
        EXPECT_EQ(call("primitiveIsPureTranslation", matrix), changed % 3 == 2);
    }
    EXPECT_EQ(call("primitiveIsIdentity", Identity), true);
    // Twenty-four bytes are the size of six floats, but in the wrong kind of object.
    EXPECT_EQ(call("primitiveIsIdentity", zeroBytes(24)), failure);
}

}  // namespace
}  // namespace gorvel::test
