// The module's glue, the loading of meshes, matrices and the transformation of vertices.
#include <cmath>
#include <string>

#include "engine_test.h"
#include "models.h"

namespace gorvel::test {
namespace {

using b3d::IdentityMatrix;
using b3d::Matrix;
using testing::FloatNear;
using testing::Pointwise;

using Floats = std::vector<float>;
using Point = std::array<double, 4>;

struct Transforms : EngineTest {
    Matrix anyMatrix() {
        Matrix matrix{};
        for (float& element : matrix) element = between(-2, 2);
        return matrix;
    }
};
GORVEL_RUN_BOTH_WAYS(Transforms);

// Matrices are stored by rows and multiply a column: element i belongs to row i / 4 and column i %
// 4, so elements 3, 7 and 11 move a point. The sums are kept in double precision.
Point times(const Matrix& matrix, const Point& point) {
    Point result{};
    for (size_t i = 0; i < matrix.size(); ++i) result[i / 4] += matrix[i] * point[i % 4];
    return result;
}

// A w of 1 lets a matrix move the point; a w of 0, used for normals, leaves the movement out.
Point pointFrom(b3d::Vector3 vector, double w) { return {vector.x, vector.y, vector.z, w}; }

// Drops the fourth component; a divisor of 1 merely narrows the others to float.
b3d::Vector3 divided(const Point& p, double divisor) {
    return {static_cast<float>(p[0] / divisor), static_cast<float>(p[1] / divisor),
            static_cast<float>(p[2] / divisor)};
}

constexpr Matrix Doubling{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};

TEST_P(Transforms, TheModuleDescribesItself) {
    EXPECT_STREQ(exported<const char*()>("getModuleName")(), "Gorvel3D 5 September 2002 (i)");
    EXPECT_EQ(call("b3dPrimitiveObjectSize"), 38);
    EXPECT_EQ(call("b3dPrimitiveTextureSize"), 12);
    for (const char* version : {"b3dRasterizerVersion", "b3dShaderVersion", "b3dTransformerVersion"})
        EXPECT_EQ(call(version), 1);
}

TEST_P(Transforms, LoadingTakesWhatTheMeshLacksFromTheDefaultVertex) {
    // All fields of the old vertex and the defaults hold different numbers, so each value in the
    // result tells where it came from.
    const Vertex old{{-1, -1, -1}, {-2, -2, -2}, -3, -3, {4, 5, 6, 7}, 8, 9, 10, 11};
    const Vertex defaults{{20, 20, 20}, {21, 22, 23}, 24, 25, {}, 26, 27, 28, 29};
    const Handle vertices = make(wordsOf(std::vector(4, old)));
    // The 1 after the buffer is the number of vertices to skip, so vertex 0 stays as it was.
    // Normal, texture coordinates and colour are nil and come from the defaults.
    EXPECT_EQ(
        call3d("b3dLoadVertexBuffer", vertices, 1, Floats{1, 2, 3}, nil, nil, nil, 1, wordsOfOne(defaults)),
        1);
    EXPECT_EQ(
        call3d("b3dLoadVertexBuffer", vertices, 2, Floats{1, 2, 3, 4, 5, 6}, Floats{7, 8, 9, 10, 11, 12},
               std::vector{13U, 14U}, Floats{15, 16, 17, 18}, 2, wordsOfOne(defaults)),
        2);
    // Loading writes position, normal, texture coordinates and colour. The raster position and the
    // last three words keep their old values, whatever the defaults hold.
    EXPECT_EQ(vertices,
              wordsOf(std::vector<Vertex>{old,
                                          {{1, 2, 3}, {21, 22, 23}, 24, 25, old.raster, 26, 9, 10, 11},
                                          {{1, 2, 3}, {7, 8, 9}, 15, 16, old.raster, 13, 9, 10, 11},
                                          {{4, 5, 6}, {10, 11, 12}, 17, 18, old.raster, 14, 9, 10, 11}}));
}

TEST_P(Transforms, LoadingIndicesAddsTheOffsetAndStopsAtTheFirstBadOne) {
    const Handle indices = make(std::vector<int32_t>(5));
    // Skips three places and reads two indices, so the 99 is never looked at: 1 and 3 plus the
    // offset 10 become 11 and 13.
    EXPECT_EQ(call3d("b3dLoadIndexArray", indices, 3, std::vector{1, 3, 99}, 2, 3, 10), 2);
    // The largest index allowed is 3, so the 4 ends the loading. The 2 before it has been stored
    // as 22 by then and stays, although the call fails.
    EXPECT_EQ(call3d("b3dLoadIndexArray", indices, 0, std::vector{2, 4, 1}, 3, 3, 20), failure);
    EXPECT_EQ(indices, (std::vector{22, 0, 0, 11, 13}));
}

TEST_P(Transforms, AVertexBufferAgreesWithDoublePrecisionForEveryKindOfMatrix) {
    const Matrix rigid = placement(0.7F, {1, 2, -3});
    // The flag says whether normals are brought back to length 1, which the engine does for
    // matrices that may change lengths and skips for rigid ones.
    const std::pair<Matrix, bool> modelViewsAndRescaling[] = {
        {IdentityMatrix, false}, {placement(1, {}), false}, {rigid, false}, {Doubling, true}, {Camera, true}};
    for (const auto& [modelView, rescales] : modelViewsAndRescaling) {
        for (const Matrix& projection : {IdentityMatrix, rigid, Camera, anyMatrix()}) {
            for (const uint32_t flags : {0U, b3d::B3D_VB_HAS_NORMALS}) {
                const Vertex given{anyVector(5), anyVector(2), 1, 2, {}, 0, 0, 0, 0};
                // Only two of the three vertices are to be transformed; the third must come back
                // unchanged.
                const Handle vertices = make(wordsOf(std::vector(3, given)));
                EXPECT_EQ(call3d("b3dTransformVertexBuffer", vertices, 2, modelView, projection, flags), nil);

                Vertex expected = given;
                const Point eye = times(modelView, pointFrom(given.position, 1));
                // The position is divided by its w before the projection sees it, so the
                // projection starts from a w of 1 again.
                expected.position = divided(eye, eye[3]);
                const Point normal = times(modelView, pointFrom(given.normal, 0));
                // Without the flag for normals, the normal must stay as given.
                if (flags)
                    expected.normal =
                        divided(normal, rescales ? std::hypot(normal[0], normal[1], normal[2]) : 1);
                // The raster position keeps its w undivided, since the division belongs to the
                // building of objects.
                const Point clip = times(projection, pointFrom(expected.position, 1));
                const auto [x, y, z] = divided(clip, 1);
                expected.raster = {x, y, z, static_cast<float>(clip[3])};
                EXPECT_THAT(vertices.elements<float>(),
                            Pointwise(testing::FloatEq(),
                                      wordsOf(std::vector{expected, expected, given}).elements<float>()));
            }
        }
    }
}

TEST_P(Transforms, OneVertexIsTransformedFieldByField) {
    // The given vector serves as both position and normal. The word is where the result starts in
    // the vertex: 0 for the position, 3 for the normal, and 8 for the raster position, which has
    // four components and not three.
    const auto after = [this](const char* primitive, b3d::Vector3 given, size_t word,
                              const auto&... arguments) {
        const Handle vertex = make(wordsOfOne(Vertex{given, given, 0, 0, {}, 0, 0, 0, 0}));
        // The 7 stands in the receiver's place and must come back as the answer, so the result is
        // to be found in the vertex alone.
        EXPECT_EQ(call(primitive, 7, vertex, arguments...), 7);
        const Floats words = vertex.elements<float>();
        return Floats(words.begin() + word, words.begin() + word + (word == 8 ? 4 : 3));
    };
    // The last row copies z into w: 2, 6, 4 is divided by 4 and gives 0.5, 1.5, 1.
    constexpr Matrix DividingByZ{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    EXPECT_EQ(after("b3dTransformPrimitivePosition", {2, 6, 4}, 0, DividingByZ), (Floats{0.5, 1.5, 1}));
    // Here w is 0, and the position becomes zero instead of infinite.
    EXPECT_EQ(after("b3dTransformPrimitivePosition", {2, 6, 0}, 0, DividingByZ), (Floats{0, 0, 0}));
    EXPECT_EQ(after("b3dTransformPrimitiveRasterPosition", {2, 6, 4}, 8, DividingByZ), (Floats{2, 6, 4, 4}));

    // With nil the matrix decides: the identity keeps the length 2, while Doubling has its result
    // cut to 1. True forces a length of 1 and false keeps the 4 that Doubling gives.
    const char* normal = "b3dTransformPrimitiveNormal";
    EXPECT_EQ(after(normal, {0, 0, 2}, 3, IdentityMatrix, nil), (Floats{0, 0, 2}));
    EXPECT_EQ(after(normal, {0, 0, 2}, 3, IdentityMatrix, true), (Floats{0, 0, 1}));
    EXPECT_EQ(after(normal, {0, 0, 2}, 3, Doubling, nil), (Floats{0, 0, 1}));
    EXPECT_EQ(after(normal, {0, 0, 2}, 3, Doubling, false), (Floats{0, 0, 4}));
    // The normal is too short to be scaled to length 1 and becomes zero.
    EXPECT_EQ(after(normal, {0, 0, 1e-11F}, 3, IdentityMatrix, true), (Floats{0, 0, 0}));
}

TEST_P(Transforms, AProductMayReplaceItsLeftFactorButNotItsRightOne) {
    const Matrix a = anyMatrix();
    const Matrix b = anyMatrix();
    Matrix expected{};
    for (size_t column = 0; column < 4; ++column) {
        // Column by column: the left matrix times a column of the right one is that column of the
        // product.
        const Point product = times(a, {b[column], b[4 + column], b[8 + column], b[12 + column]});
        for (size_t row = 0; row < 4; ++row) expected[4 * row + column] = static_cast<float>(product[row]);
    }
    const Handle left = make(a);
    const Handle right = make(b);
    // The refused call comes first, so the right product on the next line also shows that it
    // changed neither factor.
    EXPECT_EQ(call3d("b3dTransformMatrixWithInto", left, right, right), failure);
    EXPECT_EQ(call3d("b3dTransformMatrixWithInto", left, right, left), nil);
    EXPECT_EQ(left, expected);
}

TEST_P(Transforms, AMatrixTimesItsInverseIsTheIdentity) {
    for (const Matrix& matrix : {IdentityMatrix, Camera, placement(2, {4, 5, 6}), anyMatrix(), anyMatrix()}) {
        const Handle inverse = make(matrix);
        EXPECT_EQ(call("b3dInplaceHouseHolderInvert", inverse), inverse);
        // The inverse is the left factor here, the one that the product may replace.
        call3d("b3dTransformMatrixWithInto", inverse, matrix, inverse);
        EXPECT_THAT(inverse.elements<float>(), Pointwise(FloatNear(1e-5F), IdentityMatrix));
    }
    // The third column is all zeros, so there is no inverse. The matrix must come through the
    // failed call unchanged.
    constexpr Matrix Singular{1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 1, 1, 0, 1};
    const Handle singular = make(Singular);
    EXPECT_EQ(call("b3dInplaceHouseHolderInvert", singular), failure);
    EXPECT_EQ(singular, Singular);
    EXPECT_EQ(call("b3dInplaceHouseHolderInvert", zeroWords(17)), failure);
}

TEST_P(Transforms, BadArgumentsAreRefused) {
    // A vertex has 16 words, and 16 times this number is 2 to the 32nd, which wraps to 0 in 32
    // bits. A size check on the wrapped product would let it pass.
    constexpr int32_t WrapsTimesSixteen = 1 << 28;
    // The good call skips one vertex and loads two, which just fills the buffer of three, so
    // skipping two is too many. Positions may not be nil, unlike the other arrays, and the default
    // must be exactly one vertex.
    expectRefusals(
        "b3dLoadVertexBuffer",
        {blankVertices(3), 1, zeroWords(6), zeroWords(6), zeroWords(2), zeroWords(4), 2, blankVertices(1)},
        {{0, zeroWords(49)},
         {1, 2},
         {1, -1},
         {1, WrapsTimesSixteen},
         {2, nil},
         {2, zeroWords(7)},
         {3, zeroWords(5)},
         {4, zeroBytes(8)},
         {5, zeroWords(6)},
         {6, -2},
         {7, blankVertices(2)}});
    // One index skipped and two loaded fill the array exactly. An index of 0 fails just as one
    // above the limit does, and the offset must be an integer, not 0.0.
    expectRefusals(
        "b3dLoadIndexArray", {zeroWords(3), 1, std::vector{1, 2}, 2, 2, 0},
        {{0, zeroWords(2)}, {1, -1}, {2, std::vector{1}}, {2, std::vector{1, 0}}, {3, -1}, {4, 1}, {5, 0.0}});
    expectRefusals("b3dTransformVertexBuffer", {blankVertices(2), 2, Camera, Camera, 0},
                   {{0, 5}, {1, 3}, {1, -1}, {1, WrapsTimesSixteen}, {2, nil}, {3, zeroWords(15)}, {4, nil}});
    expectRefusals("b3dTransformPrimitivePosition", {blankVertices(1), Camera},
                   {{0, blankVertices(2)}, {1, nil}});
    // The last argument may be true, false or nil, but not a number.
    expectRefusals("b3dTransformPrimitiveNormal", {blankVertices(1), Camera, nil},
                   {{0, nil}, {1, 1}, {2, 1}});
    expectRefusals("b3dTransformMatrixWithInto", {Camera, Camera, Camera},
                   {{0, nil}, {1, 1}, {2, zeroWords(15)}});
    expectRefusals("primitiveSetBitBltPlugin", {"BitBltPlugin"},
                   {{0, std::string(256, 'x')}, {0, zeroWords(1)}});
}

}  // namespace
}  // namespace gorvel::test
