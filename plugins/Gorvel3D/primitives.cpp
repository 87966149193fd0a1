// Gorvel3D: the software 3D engine. The image drives its pipeline step by step: load, transform, light, clip,
// build primitive objects, rasterize.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "bounds.h"
#include "clipping.h"
#include "gorvel/blitter.h"
#include "gorvel/module.h"
#include "lighting.h"
#include "loading.h"
#include "matrix.h"
#include "state_object.h"
#include "transform.h"

namespace gorvel::soft3d {
namespace {

using b3d::readIndexArray;
using b3d::readVertexArray;

// Gives the image its entry points to the engine, one for each step, and lists them in the table
// at the end. An entry typically reads its arguments, tests once whether anything failed, and only
// then works on the heap objects and answers. That order matters, because the pointers and spans
// are usable only if the reading succeeded, and because a refused call should not leave half its
// work behind. Vertex arrays carry the results from step to step, while the blitter is kept
// between calls and handed to the rasterizer.
constexpr int32_t EngineVersion = 1;

// ---- The module

Blitter blitter;

int initialiseModule() { return blitter.lookUp(); }
void moduleUnloaded(const char* name) { blitter.forgetIfNamed(name); }
void primitiveSetBitBltPlugin() { blitter.setModule(Call{1}); }

// The constant is a template argument, so that the table gets a plain function without parameters
// for each one.
template <int32_t Constant>
void answerConstant() {
    Call{0}.answerInteger(Constant);
}

// ---- Arguments

// A vertex array, and its count in the next argument.
std::span<Vertex> b3dStackVertexBuffer(const Call& call, int first) {
    return readVertexArray(call[first], call[first + 1].smallInteger());
}

// The same for an index array into those vertices.
std::span<int32_t> b3dStackIndexArray(const Call& call, int first, std::span<const Vertex> vertices) {
    return readIndexArray(call[first], call[first + 1].smallInteger(), static_cast<int32_t>(vertices.size()));
}

// Five arguments: type, vertex array and count, index array and count.
Geometry readGeometry(const Call& call, int first) {
    // The vertices are read first, since their number goes into reading the indices. With `first`
    // at 1, the type is argument 1, the vertices are 2 and 3, and the indices 4 and 5.
    const auto vertices = b3dStackVertexBuffer(call, first + 1);
    return {b3d::readPrimitiveType(call[first]), vertices, b3dStackIndexArray(call, first + 3, vertices)};
}

template <class T>
std::span<const T> readExactly(Value array, int32_t count) {
    // Sizes are compared in bytes and in 64 bits, so a large count cannot overflow, and a negative
    // one matches no array. Ten colors of type uint32_t need exactly 40 bytes.
    require(std::cmp_equal(array.words<uint8_t>().size(), int64_t{count} * int64_t{sizeof(T)}));
    return array.words<const T>();
}

template <class T>
std::span<const T> b3dStackOptionalFloatArray(Value array, int32_t count) {
    // An empty span stands for an array that was left out; one that is given must have the full
    // count.
    return array.isNil() ? std::span<const T>{} : readExactly<T>(array, count);
}

// Copies the lights from their separate records into one contiguous list. The vector may throw, so
// the caller has to turn that into a failure.
std::vector<b3d::B3DLight> b3dCheckLightArray(Value array) {
    const Fields elements = b3d::readLightArray(array);
    std::vector<b3d::B3DLight> lights(elements.size());
    for (size_t index = 0; index < lights.size(); ++index)
        lights[index] = *elements[index].wordRecord<b3d::B3DLight>();
    return lights;
}

// ---- Loading. Starts count from 0.

void b3dLoadVertexBuffer() {
    const Call call{8};
    const int32_t count = call[6].smallInteger();
    // A slice counts from 1, hence the added 1: a start of 4 with a count of 3 takes the fifth to
    // the seventh vertex.
    const auto vertices = slice(readVertexArray(call[0]), call[1].smallInteger() + 1, count);
    const MeshArrays mesh{readExactly<b3d::Vector3>(call[2], count),
                          b3dStackOptionalFloatArray<b3d::Vector3>(call[3], count),
                          b3dStackOptionalFloatArray<uint32_t>(call[4], count),
                          b3dStackOptionalFloatArray<TextureCoordinates>(call[5], count)};
    const auto* defaults = call[7].wordRecord<Vertex>();
    if (failed()) return;
    loadVertices(vertices, mesh, *defaults);
    call.answerInteger(count);
}

void b3dLoadIndexArray() {
    const Call call{6};
    const int32_t count = call[3].smallInteger();
    const auto destination = slice(call[0].words<int32_t>(), call[1].smallInteger() + 1, count);
    // Only the destination has a start; the source is read from its first index.
    const auto source = slice(call[2].words<const int32_t>(), 1, count);
    const int32_t largest = call[4].smallInteger();
    const int32_t offset = call[5].smallInteger();
    if (failed()) return;
    require(loadIndices(destination, source, largest, offset));
    call.answerInteger(count);
}

// ---- Transformation

void b3dTransformVertexBuffer() {
    const Call call{5};
    const auto vertices = b3dStackVertexBuffer(call, 0);
    const auto* modelView = call[2].wordRecord<Matrix>();
    const auto* projection = call[3].wordRecord<Matrix>();
    const int32_t flags = call[4].smallInteger();
    if (failed()) return;
    b3dTransformVertices(vertices, *modelView, *projection, static_cast<uint32_t>(flags));
    call.answerReceiver();
}

// The transformation is a template argument, so two rows of the table share the reading and
// checking of the arguments.
template <void Transform(Vertex&, const Matrix&)>
void transformOneVertex() {
    const Call call{2};
    auto* vertex = call[0].wordRecord<Vertex>();
    const auto* matrix = call[1].wordRecord<Matrix>();
    if (failed()) return;
    Transform(*vertex, *matrix);
    call.answerReceiver();
}

// With nil for the last argument, the matrix decides whether to rescale.
void b3dTransformPrimitiveNormal() {
    const Call call{3};
    auto* vertex = call[0].wordRecord<Vertex>();
    const auto* matrix = call[1].wordRecord<Matrix>();
    // Needed before the next line, which may already read the matrix to decide about rescaling.
    if (failed()) return;
    const bool rescale = call[2].isNil() ? scalesNormals(*matrix) : call[2].boolean();
    // Tested again because the last argument may be neither nil nor a boolean, and the vertex must
    // not change then.
    if (failed()) return;
    b3dTransformNormal(*vertex, *matrix, rescale);
    call.answerReceiver();
}

void b3dTransformMatrixWithInto() {
    const Call call{3};
    const auto* a = call[0].wordRecord<Matrix>();
    const auto* b = call[1].wordRecord<Matrix>();
    auto* product = call[2].wordRecord<Matrix>();
    // The product may replace the first matrix but not the second.
    require(call[2] != call[1]);
    if (failed()) return;
    *product = b3dMultiplyMatrices(*a, *b);
    call.answerReceiver();
}

void b3dInplaceHouseHolderInvert() {
    const Call call{0};
    auto* matrix = call.receiver().wordRecord<Matrix>();
    if (failed()) return;
    // The inverse is built apart from the receiver, so a singular matrix fails the call and keeps
    // its values.
    const auto inverse = inverseOf(*matrix);
    if (!inverse) return fail();
    *matrix = *inverse;
    call.answerReceiver();
}

// ---- Lighting

void b3dShadeVertexBuffer() {
    const Call call{5};
    const auto vertices = b3dStackVertexBuffer(call, 0);
    // An exception must not leave the primitive, so a lack of memory becomes an ordinary failure,
    // caught by the test below.
    const auto lights = valueOrFailOnBadAlloc([&] { return b3dCheckLightArray(call[2]); });
    const auto* material = call[3].wordRecord<b3d::B3DMaterial>();
    const int32_t flags = call[4].smallInteger();
    if (failed()) return;
    shadeVertices(vertices, lights, *material, static_cast<uint32_t>(flags));
    call.answerBoolean(true);
}

// ---- Clipping and mapping

void b3dDetermineClipFlags() {
    const Call call{2};
    const auto vertices = b3dStackVertexBuffer(call, 0);
    if (failed()) return;
    call.answerInteger(b3dComputeClipFlags(vertices));
}

void b3dPrimitiveNextClippedTriangle() {
    const Call call{5};
    const int32_t position = call[0].smallInteger(1);
    const auto vertices = b3dStackVertexBuffer(call, 1);
    const auto indices = b3dStackIndexArray(call, 3, vertices);
    if (failed()) return;
    call.answerInteger(nextClippedTriangle(vertices, indices, position));
}

void b3dClipPolygon() {
    const Call call{4};
    const auto vertices = readVertexArray(call[0]);
    // The lower limit of 0 matters to the cast, which would turn a negative count into a huge one.
    const auto count = static_cast<size_t>(call[1].smallInteger(0));
    const auto temporary = readVertexArray(call[2]);
    const int32_t mask = call[3].smallInteger();
    // Clipping can add corners, so both arrays need spare places: a polygon of 4 requires 4 +
    // ClipReserve vertices in each.
    require(count + ClipReserve <= vertices.size() && count + ClipReserve <= temporary.size());
    if (failed()) return;
    const auto clippedCount = valueOrFailOnBadAlloc(
        [&] { return b3dClipPolygonPlanes(vertices, temporary, count, static_cast<uint32_t>(mask)); });
    if (!clippedCount) return fail();
    call.answerInteger(static_cast<int64_t>(*clippedCount));
}

void b3dMapVertexBuffer() {
    const Call call{3};
    const auto [minX, minY, maxX, maxY] = b3dComputeDeviceBounds(b3dStackVertexBuffer(call, 0));
    const std::array limits{minX, minY, maxX, maxY};
    // The four limits are stored in the order minX, minY, maxX, maxY, so the array must have
    // exactly four elements.
    require(call[2].arrayElements().size() == limits.size());
    if (failed()) return;
    // Each new float may set off a garbage collection that moves the array, so it is reached
    // through a guarded reference and not a plain one.
    const GcSafe bounds{call[2]};
    for (size_t index = 0; index < limits.size(); ++index) bounds.set(index, newFloat(limits[index]));
    call.answerReceiver();
}

void b3dComputeMinZ() {
    const Call call{5};
    const Geometry geometry = readGeometry(call, 0);
    if (failed()) return;
    call.answerFloat(b3dMinZ(geometry));
}

void b3dComputeMinIndexZ() {
    const Call call{5};
    const Geometry geometry = readGeometry(call, 0);
    if (failed()) return;
    // Takes the same arguments as b3dComputeMinZ, but answers an integer index where that one
    // answers a depth.
    call.answerInteger(b3dMinZIndex(geometry));
}

// ---- The rasterizer

void b3dInitializeRasterizerState() {
    const Call call{0};
    const WorkArrays arrays = readWorkArrays(call.receiver());
    if (failed()) return;
    require(stampWorkAreas(arrays));
    call.answerReceiver();
}

void b3dInitPrimitiveObject() {
    const Call call{8};
    const auto array = addressableWords(call[0]);
    const Geometry geometry = readGeometry(call, 1);
    const Viewport viewport = b3dLoadViewport(call[6]);
    // A number without a texture is not refused here; the run then sets no texture for the object.
    const int32_t textureIndex = call[7].smallInteger();
    // Built on top of its own vertices or indices, the object would overwrite what has been checked.
    require(call[0] != call[2] && call[0] != call[4]);
    if (failed()) return;
    // Too small an array or a type without faces becomes a failure of the call, with the array
    // unchanged.
    require(buildPrimitiveObject(array, geometry, viewport, textureIndex));
    call.answer(call[0]);
}

void b3dStartRasterizer() {
    const Call call{3};
    if (failed()) return;
    const B3DRasterizerState state =
        valueOrFailOnBadAlloc([&] { return loadRun(call[0], call[1], call[2], blitter); });
    if (failed()) return;
    const Result result = b3dRunScanlines(state);
    // The objects are stored even after a run that stopped early. Such a stop is no failure of the
    // call: the image gets the result as a number.
    b3dStoreObjects(state, call[1]);
    call.answerInteger(static_cast<int32_t>(result));
}

}  // namespace

// clang-format off
GORVEL_MODULE(Gorvel3D, "Gorvel3D 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(moduleUnloaded),
    GORVEL_ROW(primitiveSetBitBltPlugin),
    {"b3dPrimitiveObjectSize", answerConstant<AdvertisedObjectSize>},
    {"b3dPrimitiveTextureSize", answerConstant<AdvertisedTextureSize>},
    {"b3dRasterizerVersion", answerConstant<EngineVersion>},
    {"b3dShaderVersion", answerConstant<EngineVersion>},
    {"b3dTransformerVersion", answerConstant<EngineVersion>},
    GORVEL_ROW(b3dLoadVertexBuffer),
    GORVEL_ROW(b3dLoadIndexArray),
    GORVEL_ROW(b3dTransformVertexBuffer),
    {"b3dTransformPrimitivePosition", transformOneVertex<b3dTransformPoint>},
    {"b3dTransformPrimitiveRasterPosition", transformOneVertex<b3dTransformRasterPosition>},
    GORVEL_ROW(b3dTransformPrimitiveNormal),
    GORVEL_ROW(b3dTransformMatrixWithInto),
    GORVEL_ROW(b3dInplaceHouseHolderInvert),
    GORVEL_ROW(b3dShadeVertexBuffer),
    GORVEL_ROW(b3dDetermineClipFlags),
    GORVEL_ROW(b3dPrimitiveNextClippedTriangle),
    GORVEL_ROW(b3dClipPolygon),
    GORVEL_ROW(b3dMapVertexBuffer),
    GORVEL_ROW(b3dComputeMinZ),
    GORVEL_ROW(b3dComputeMinIndexZ),
    GORVEL_ROW(b3dInitializeRasterizerState),
    GORVEL_ROW(b3dInitPrimitiveObject),
    GORVEL_ROW(b3dStartRasterizer))
// clang-format on

}  // namespace gorvel::soft3d
