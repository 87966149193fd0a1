// B3DAcceleratorPlugin: 3D rendering on the graphics hardware. Each primitive reads its arguments and hands
// them to the back end that was chosen when the module started.
#include "backend.h"
#include "gorvel/module.h"
#include "gorvel/pixel_layout.h"
#include "log.h"

namespace gorvel::b3dx {
namespace {

constexpr int32_t RendererVersion = 1;
constexpr int32_t BitsPerWord = 32;

// Never null: it starts at one back end and b3dxChooseBackend assigns the address of one or the
// other. The primitives therefore call through it without a test.
const Backend* backend = &Direct3DBackend;

// ---- Arguments and answers

Area readArea(const Call& call, int first) {
    // Takes four arguments in a row as x, y, width and height, so a first of 2 reads arguments 2
    // to 5. Callers test failed() before they use the area.
    return {call[first].smallInteger(), call[first + 1].smallInteger(), call[first + 2].smallInteger(),
            call[first + 3].smallInteger()};
}

// The span does not own the pixels, so a Picture is of use only as long as the words it was made
// from stay in place.
struct Picture {
    Extent extent;
    std::span<const uint32_t> pixels;
};

// Unlike other Forms, a texture's may have a depth that does not divide a word.
Picture readTextureForm(Value value) {
    const Fields form = value.fields<FormField>();
    const Extent extent{form[FormField::Width].smallInteger(0), form[FormField::Height].smallInteger(0),
                        form[FormField::Depth].smallInteger()};
    const auto pixels = form[FormField::Bits].words<const uint32_t>();
    // Has to come before the divisions: a depth of 0 would divide by zero at once, and one above
    // 32 would make pixelsPerWord 0 and do so in the row computation.
    if (!require(extent.depth >= 1 && extent.depth <= BitsPerWord)) return {};
    // A pixel does not straddle two words; leftover bits stay unused. Depth 24 gives 32 / 24 = 1
    // pixel per word, depth 5 gives 6.
    const int32_t pixelsPerWord = BitsPerWord / extent.depth;
    // Rounds up to whole words: at depth 16 and width 5 this is (5 + 2 - 1) / 2 = 3.
    const uint64_t wordsPerRow = (extent.width + pixelsPerWord - 1) / pixelsPerWord;
    // The size must match exactly, so a longer bitmap is refused like a shorter one. With 3 words
    // per row and a height of 4 that is 12 words. The product is taken in 64 bits.
    require(pixels.size() == wordsPerRow * extent.height);
    return {extent, pixels};
}

// answerMasks stores one element per mask without looking at the array's size, so this check has
// to come before it.
void requireMasksArray(Value value) {
    require(value.arrayElements().size() == std::tuple_size_v<ColorMasks>);
}

void answerIfDone(const Call& call, bool isDone) {
    if (require(isDone)) call.answerReceiver();
}

// Counts every negative result as a failure. 0 is a proper answer, since the first renderer slot
// has that number.
void answerUnlessNone(const Call& call, int32_t result) {
    if (require(result >= 0)) call.answerInteger(result);
}

// The array is the last argument.
void answerMasks(const Call& call, const std::optional<ColorMasks>& masks) {
    if (!require(masks.has_value())) return;
    // The array is held in a GcSafe for the whole loop, because newInteger may make an object
    // between one store and the next.
    const GcSafe array{call[call.argumentCount() - 1]};
    for (size_t index = 0; index < masks->size(); ++index) array.set(index, newInteger((*masks)[index]));
    call.answerReceiver();
}

// ---- The module

void primitiveRendererVersion() { Call{0}.answerInteger(RendererVersion); }

void primitiveSetVerboseLevel() {
    const Call call{1};
    const int32_t level = call[0].smallInteger();
    if (failed()) return;
    // The level is taken as it is, with no range check; a negative one silences the log.
    setVerboseLevel(level);
    call.answerInteger(1);
}

// ---- Renderers

void primitiveCreateRenderer() {
    const Call call{6};
    // Packs the two booleans into the flags word that primitiveCreateRendererFlags receives ready
    // made: true and false give AllowSoftware alone.
    const uint32_t flags = (call[0].boolean() ? AllowSoftware : 0) | (call[1].boolean() ? AllowHardware : 0);
    const Area buffer = readArea(call, 2);
    if (failed()) return;
    answerUnlessNone(call, backend->createRenderer(buffer, flags));
}

void primitiveCreateRendererFlags() {
    const Call call{5};
    const auto flags = static_cast<uint32_t>(call[0].smallInteger());
    // The area starts at argument 1 here, as a single flags word stands in place of the two
    // booleans.
    const Area buffer = readArea(call, 1);
    if (failed()) return;
    answerUnlessNone(call, backend->createRenderer(buffer, flags));
}

// Operation is a pointer to a member of Backend and is applied to the back end in use at the time
// of the call. One body thus serves every operation that takes a renderer alone and reports
// whether it was done.
template <auto Operation>
void primitiveOnRenderer() {
    const Call call{1};
    const int32_t renderer = call[0].smallInteger();
    if (failed()) return;
    answerIfDone(call, (backend->*Operation)(renderer));
}

// The same for operations that also take an area, in arguments 1 to 4.
template <auto Operation>
void primitiveWithArea() {
    const Call call{5};
    const int32_t renderer = call[0].smallInteger();
    const Area area = readArea(call, 1);
    if (failed()) return;
    answerIfDone(call, (backend->*Operation)(renderer, area));
}

void primitiveIsOverlayRenderer() {
    const Call call{1};
    // The renderer is checked for its kind only and not looked up, because the answer belongs to
    // the back end as a whole.
    if (require(call[0].isSmallInteger())) call.answerBoolean(backend->isOverlay);
}

void primitiveGetRendererSurfaceHandle() {
    const Call call{1};
    const int32_t renderer = call[0].smallInteger();
    if (failed()) return;
    answerUnlessNone(call, backend->surfaceHandle(renderer));
}

template <int32_t Extent::*Measure>
void primitiveSurfaceMeasure() {
    const Call call{1};
    const int32_t renderer = call[0].smallInteger();
    if (failed()) return;
    const auto extent = backend->surfaceExtent(renderer);
    // A missing extent turns into None, which makes the primitive fail. A measure of 0 is still
    // answered.
    answerUnlessNone(call, extent ? *extent.*Measure : None);
}

void primitiveGetRendererColorMasks() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    requireMasksArray(call[1]);
    if (failed()) return;
    answerMasks(call, backend->colorMasks(renderer));
}

// ---- Textures

void primitiveAllocateTexture() {
    const Call call{4};
    const int32_t renderer = call[0].smallInteger();
    // The arguments come as depth, width, height, while Extent has the depth last; hence the
    // indices 2, 3, 1.
    const Extent extent{
        .width = call[2].smallInteger(), .height = call[3].smallInteger(), .depth = call[1].smallInteger()};
    if (failed()) return;
    answerUnlessNone(call, backend->allocateTexture(renderer, extent));
}

// Answer has to suit the result of Operation: answerIfDone for a bool, answerUnlessNone for a
// number that may be None.
template <auto Operation, auto Answer>
void primitiveOnTexture() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    const int32_t texture = call[1].smallInteger();
    if (failed()) return;
    Answer(call, (backend->*Operation)(renderer, texture));
}

void primitiveTextureByteSex() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    // The texture must be a small integer but is not used further, as the byte order is asked of
    // the renderer.
    require(call[1].isSmallInteger());
    if (failed()) return;
    const int32_t order = backend->textureByteSex(renderer);
    // Three outcomes share one number: None fails, 0 answers false and anything else true.
    if (require(order != None)) call.answerBoolean(order != 0);
}

void primitiveTextureGetColorMasks() {
    const Call call{3};
    const int32_t renderer = call[0].smallInteger();
    const int32_t texture = call[1].smallInteger();
    requireMasksArray(call[2]);
    if (failed()) return;
    answerMasks(call, backend->textureColorMasks(renderer, texture));
}

void primitiveTextureUpload() {
    const Call call{3};
    const int32_t renderer = call[0].smallInteger();
    const int32_t texture = call[1].smallInteger();
    // The form is checked in full before the back end sees it, so uploadTexture can count on as
    // many words as the extent calls for.
    const Picture picture = readTextureForm(call[2]);
    if (failed()) return;
    answerIfDone(call, backend->uploadTexture(renderer, texture, picture.extent, picture.pixels));
}

void primitiveCompositeTexture() {
    const Call call{7};
    const int32_t renderer = call[0].smallInteger();
    const int32_t texture = call[1].smallInteger();
    const Area area = readArea(call, 2);
    const bool isTranslucent = call[6].boolean();
    if (failed()) return;
    answerIfDone(call, backend->compositeTexture(renderer, texture, area, isTranslucent));
}

// ---- Drawing

// The last argument is the colour as a pixel value, which neither back end needs.
void primitiveClearViewport() {
    const Call call{3};
    const int32_t renderer = call[0].smallInteger();
    const uint32_t color = call[1].unsigned32();
    // Read for its check alone, so that an argument of the wrong kind still fails the primitive.
    call[2].unsigned32();
    if (failed()) return;
    answerIfDone(call, backend->clearViewport(renderer, color));
}

// Succeeds even for an invalid renderer.
void primitiveSetTransform() {
    const Call call{3};
    const int32_t renderer = call[0].smallInteger();
    const auto* modelView = readOptionalRecord<Matrix>(call[1]);
    const auto* projection = readOptionalRecord<Matrix>(call[2]);
    if (failed()) return;
    backend->setTransform(renderer, modelView, projection);
    call.answerReceiver();
}

void primitiveSetLights() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    // Nil becomes an empty list. The loop then has nothing to load, and the call just switches the
    // lights off.
    const Fields lights = call[1].isNil() ? Fields{} : readLightArray(call[1]);
    if (failed()) return;
    // Switching off comes first, or lights from a longer earlier list would stay on: after five
    // lights, a list of two must leave two. The first failure ends the loop, and lights loaded
    // before it are not taken back here.
    bool isDone = backend->disableLights(renderer);
    for (int32_t index = 0; isDone && index < std::ssize(lights); ++index)
        isDone = backend->loadLight(renderer, index, lights[index].wordRecord<B3DLight>());
    answerIfDone(call, isDone);
}

void primitiveSetMaterial() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    const auto* material = readOptionalRecord<B3DMaterial>(call[1]);
    if (failed()) return;
    answerIfDone(call, backend->setMaterial(renderer, material));
}

void primitiveSetFog() {
    const Call call{6};
    const int32_t renderer = call[0].smallInteger();
    // The image's floats are narrowed to single precision. The type goes to the back end
    // unchecked.
    const Fog fog{.type = call[1].smallInteger(),
                  .density = static_cast<float>(call[2].floatValue()),
                  .start = static_cast<float>(call[3].floatValue()),
                  .end = static_cast<float>(call[4].floatValue()),
                  .color = call[5].unsigned32()};
    if (failed()) return;
    answerIfDone(call, backend->setFog(renderer, fog));
}

void primitiveGetIntProperty() {
    const Call call{2};
    const int32_t renderer = call[0].smallInteger();
    const Property property{call[1].smallInteger()};
    if (failed()) return;
    // Does not go through answerUnlessNone, so a negative value reaches the image as an answer and
    // is no failure.
    call.answerInteger(backend->getIntProperty(renderer, property));
}

void primitiveSetIntProperty() {
    const Call call{3};
    const int32_t renderer = call[0].smallInteger();
    const Property property{call[1].smallInteger()};
    const int32_t value = call[2].smallInteger();
    if (failed()) return;
    answerIfDone(call, backend->setIntProperty(renderer, property, value));
}

void primitiveRenderVertexBuffer() {
    const Call call{8};
    const int32_t renderer = call[0].smallInteger();
    // Read ahead of its turn because the readers of both the vertices and the indices need it.
    const int32_t vertexCount = call[5].smallInteger();
    const VertexBuffer buffer{.type = readPrimitiveType(call[1]),
                              .flags = static_cast<uint32_t>(call[2].smallInteger()),
                              .texture = call[3].smallInteger(),
                              .vertices = readVertexArray(call[4], vertexCount),
                              .indices = readIndexArray(call[6], call[7].smallInteger(), vertexCount)};
    // One test covers all the reads above, so nothing is drawn from a partly valid buffer.
    if (failed()) return;
    // The driver's index list may find no room.
    failOnBadAlloc([&] { answerIfDone(call, backend->renderVertexBuffer(renderer, buffer)); });
}

// A change of the preference takes effect when the module is next loaded.
int b3dxChooseBackend() {
    const int* useOpenGL = findExport<int>("fUseOpenGL", "");
    // OpenGL is used only if the preference is found and is not 0; otherwise Direct3D is.
    backend = useOpenGL != nullptr && *useOpenGL != 0 ? &OpenGLBackend : &Direct3DBackend;
    // Must follow the choice, as it starts up the chosen back end. Its result is passed on as that
    // of the module's initialiser.
    return backend->initialize();
}

int shutdownModule() {
    // Reaches the back end that was initialized, since backend is not reassigned in between.
    backend->shutdown();
    return 1;
}

}  // namespace

// clang-format off
GORVEL_MODULE(B3DAcceleratorPlugin, "B3DAcceleratorPlugin 5 September 2002 (i)",
    {"initialiseModule", b3dxChooseBackend},
    GORVEL_ROW(shutdownModule),
    GORVEL_ROW(primitiveRendererVersion),
    GORVEL_ROW(primitiveSetVerboseLevel),
    GORVEL_ROW(primitiveCreateRenderer),
    GORVEL_ROW(primitiveCreateRendererFlags),
    {"primitiveDestroyRenderer", primitiveOnRenderer<&Backend::destroyRenderer>},
    GORVEL_ROW(primitiveIsOverlayRenderer),
    {"primitiveSetBufferRect", primitiveWithArea<&Backend::setBufferRect>},
    GORVEL_ROW(primitiveGetRendererSurfaceHandle),
    {"primitiveGetRendererSurfaceWidth", primitiveSurfaceMeasure<&Extent::width>},
    {"primitiveGetRendererSurfaceHeight", primitiveSurfaceMeasure<&Extent::height>},
    {"primitiveGetRendererSurfaceDepth", primitiveSurfaceMeasure<&Extent::depth>},
    GORVEL_ROW(primitiveGetRendererColorMasks),
    GORVEL_ROW(primitiveAllocateTexture),
    {"primitiveDestroyTexture", primitiveOnTexture<&Backend::destroyTexture, answerIfDone>},
    {"primitiveTextureDepth", primitiveOnTexture<&Backend::textureDepth, answerUnlessNone>},
    GORVEL_ROW(primitiveTextureByteSex),
    {"primitiveTextureSurfaceHandle", primitiveOnTexture<&Backend::textureSurfaceHandle, answerUnlessNone>},
    GORVEL_ROW(primitiveTextureGetColorMasks),
    GORVEL_ROW(primitiveTextureUpload),
    GORVEL_ROW(primitiveCompositeTexture),
    {"primitiveSetViewport", primitiveWithArea<&Backend::setViewport>},
    {"primitiveClearDepthBuffer", primitiveOnRenderer<&Backend::clearDepthBuffer>},
    GORVEL_ROW(primitiveClearViewport),
    GORVEL_ROW(primitiveSetTransform),
    GORVEL_ROW(primitiveSetLights),
    GORVEL_ROW(primitiveSetMaterial),
    GORVEL_ROW(primitiveSetFog),
    GORVEL_ROW(primitiveGetIntProperty),
    GORVEL_ROW(primitiveSetIntProperty),
    GORVEL_ROW(primitiveRenderVertexBuffer),
    {"primitiveFinishRenderer", primitiveOnRenderer<&Backend::finish>},
    {"primitiveFlushRenderer", primitiveOnRenderer<&Backend::flush>},
    {"primitiveSwapRendererBuffers", primitiveOnRenderer<&Backend::swapBuffers>})
// clang-format on

}  // namespace gorvel::b3dx
