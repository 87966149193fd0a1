// B2DPlugin: a scan-line renderer for filled, anti-aliased shapes. Here are its table, and the primitives for
// work buffers, settings and statistics.
#include "primitives.h"

#include <algorithm>
#include <array>
#include <bit>

#include "engine_object.h"
#include "gorvel/module.h"
#include "gorvel/rectangle.h"
#include "profiling.h"

namespace gorvel::b2d {
namespace {

// ---- The module

int initialiseModule() { return blitter.lookUp() ? 1 : 0; }

void moduleUnloaded(const char* name) { blitter.forgetIfNamed(name); }

void primitiveSetBitBltPlugin() { blitter.setModule(Call{}); }

void primitiveDoProfileStats() {
    const Call call;
    // Read before the clock changes, because the answer is the former setting.
    const bool wasOn = profilingClock != nullptr;
    const bool isOn = call[0].boolean();
    if (failed()) return;
    // The pointer is shared by the whole module, so this switches statistics for every work buffer
    // and not for one. The figures already in a buffer's header stay as they are.
    profilingClock = isOn ? vm->millisecondTick : nullptr;
    call.answerBoolean(wasOn);
}

// ---- Work buffers

void primitiveInitializeBuffer() {
    const Call call{1};
    const std::span<uint32_t> words = call[0].words();
    // A failed requirement is only noted and does not leave the function, so the test below must
    // come before anything is written to the words.
    require(words.size() >= MinimumBufferWords);
    if (failed()) return;
    initialiseWorkBuffer(words);
    call.answer(call[0]);
}

void primitiveCopyBuffer() {
    const Call call{2};
    std::optional<WorkBuffer> buffer = readWorkBuffer(call[0]);
    if (!buffer) return;
    const std::span<uint32_t> larger = call[1].words();
    // The copy must be of the same class as the original and hold at least as many words as the
    // header gives as its size; the length of the original object is not what counts.
    require(call[1].isInstanceOf(vm->classOfObject(call[0].oop())) &&
            std::ssize(larger) >= buffer->header.size);
    // The layout is verified first, and the && keeps tablesEnd() from being worked out on a header
    // that did not pass. The tables may reach up to the top of the stack but not beyond it.
    require(buffer->verifyLayout() && buffer->tablesEnd() <= buffer->header.stackTop);
    if (failed()) return;
    buffer->copyInto(larger);
    call.answerReceiver();
}

// ---- Settings

// A setting is changed while shapes are added, by a primitive with one argument.
void changeSetting(const Call& call, const auto& change) {
    // Without a buffer in the Adding state the change is not called at all, so the callers'
    // lambdas may take the header for granted.
    if (auto buffer = loadEngineInState(call, State::Adding)) change(buffer->header);
    call.answerReceiver();
}

// From a word object of single-precision values, or a pointer object of numbers. Nothing for nil.
template <class Transform>
std::optional<Transform> readTransform(Value value) {
    // An empty result means that the transform is to be switched off. It is not a failure, so
    // callers test failed() before they look at the result.
    if (value.isNil()) return std::nullopt;
    if (value.isWords()) {
        const auto* transform = value.wordRecord<Transform>();
        // Zeros fill in where no record could be had. Both callers ask failed() before they store
        // anything.
        return transform != nullptr ? *transform : Transform{};
    }
    std::array<float, WordsIn<Transform>> numbers{};
    const Fields fields = value.fields();
    // The count must match exactly: 6 numbers for an edge transform, 8 for a colour transform.
    require(fields.size() == numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<float>(fields[i].number());
    // The cast relies on both transforms being nothing but floats in the order of their fields.
    // For an edge transform, number 0 becomes a11 and number 3 becomes a21; for a colour
    // transform, number 1 is the offset of red.
    return std::bit_cast<Transform>(numbers);
}

void primitiveSetAALevel() {
    const Call call{1};
    const int32_t level = call[0].smallInteger();
    // Goes through setAntialiasLevel because the shifts and masks in Sampling depend on the level
    // and have to agree with it.
    changeSetting(call, [&](Header& header) { setAntialiasLevel(header, level); });
}

void primitiveSetDepth() {
    const Call call{1};
    const int32_t depth = call[0].smallInteger();
    changeSetting(call, [&](Header& header) { header.depth = depth; });
}

void primitiveSetClipRect() {
    const Call call{1};
    changeSetting(call, [&](Header& header) {
        const Fields rectangle = call[0].fields<RectangleField>();
        const Point origin = readPoint(rectangle[RectangleField::Origin]);
        const Point corner = readPoint(rectangle[RectangleField::Corner]);
        // ClipBox pairs its sides by axis, so an origin of 10@20 and a corner of 110@220 are
        // stored as 10, 110, 20, 220. After a failure the former box stays whole.
        if (!failed()) header.pixelClip = {origin.x, corner.x, origin.y, corner.y};
    });
}

void primitiveSetOffset() {
    const Call call{1};
    changeSetting(call, [&](Header& header) {
        const Point offset = readPoint(call[0]);
        // An edge transform takes in the offset that stands when the transform is set, so the
        // offset has to be set first.
        if (!failed()) header.offset = offset;
    });
}

void primitiveSetEdgeTransform() {
    const Call call{1};
    changeSetting(call, [&](Header& header) {
        std::optional<EdgeTransform> transform = readTransform<EdgeTransform>(call[0]);
        if (failed()) return;
        // For nil only this flag is cleared, and the old coefficients stay behind unused.
        header.usesEdgeTransform = transform ? 1 : 0;
        if (!transform) return;
        // Summed in double and rounded to float once, so that a large offset is not rounded before
        // the addition. With an offset of 10, an a13 of 2.5 becomes 12.5.
        transform->a13 = static_cast<float>(double{transform->a13} + header.offset.x);
        transform->a23 = static_cast<float>(double{transform->a23} + header.offset.y);
        header.edgeTransform = *transform;
    });
}

void primitiveSetColorTransform() {
    constexpr float ChannelRange = 256;
    const Call call{1};
    changeSetting(call, [&](Header& header) {
        std::optional<ColorTransform> transform = readTransform<ColorTransform>(call[0]);
        if (failed()) return;
        header.usesColorTransform = transform ? 1 : 0;
        if (!transform) return;
        // Only offsets are brought to the range of a channel's value: 0.5 becomes 128. Scales are
        // plain factors and stay as given.
        for (ChannelTransform* channel :
             {&transform->red, &transform->green, &transform->blue, &transform->alpha})
            channel->offset *= ChannelRange;
        header.colorTransform = *transform;
    });
}

void primitiveNeedsFlushPut() {
    const Call call{1};
    const bool needsFlush = call[0].boolean();
    if (auto buffer = loadEngineAnyState(call)) buffer->header.needsFlush = needsFlush ? 1 : 0;
    call.answerReceiver();
}

void primitiveNeedsFlush() {
    const Call call{0};
    if (auto buffer = loadEngineAnyState(call)) call.answerBoolean(buffer->header.needsFlush != 0);
}

void primitiveGetAALevel() {
    const Call call{0};
    if (auto buffer = loadEngineAnyState(call)) call.answerInteger(buffer->header.sampling.level);
}

void primitiveGetDepth() {
    const Call call{0};
    if (auto buffer = loadEngineAnyState(call)) call.answerInteger(buffer->header.depth);
}

void primitiveGetOffset() {
    const Call call{0};
    if (auto buffer = loadEngineAnyState(call))
        call.answer(newPoint(buffer->header.offset.x, buffer->header.offset.y));
}

void primitiveGetClipRect() {
    const Call call{1};
    const std::optional<WorkBuffer> buffer = loadEngineAnyState(call);
    // Called only for its check that the argument is fit to be a rectangle, which the failed()
    // below picks up before anything is stored.
    call[0].fields<RectangleField>();
    if (!buffer || failed()) return;
    const ClipBox clip = buffer->header.pixelClip;
    // Goes from the order of ClipBox to left, top, right, bottom: 10, 110, 20, 220 is handed on as
    // 10, 20, 110, 220.
    storeBounds(call[0], {clip.left, clip.top, clip.right, clip.bottom});
    call.answer(call[0]);
}

void primitiveGetFailureReason() {
    const Call call{0};
    // The image gets the enumerator's place in Reason, such as 0 for None and 3 for NeedsFlush, so
    // the order there must not change.
    if (auto buffer = peekEngine(call)) call.answerInteger(static_cast<int32_t>(buffer->header.reason));
}

// ---- Statistics

// Adds the array that `figuresOf` picks from the header to the first words of the argument.
void reportStatistics(const auto& figuresOf) {
    const Call call{1};
    const std::optional<WorkBuffer> buffer = loadEngineAnyState(call);
    const auto totals = call[0].words<Wrapping>();
    if (!buffer) return;
    const auto figures = figuresOf(buffer->header);
    // Checked before the first addition, so that an array that is too short is left untouched. In
    // a longer one the words past the figures keep their values.
    if (!require(totals.size() >= figures.size())) return;
    // The figures are added and the header's own are not reset, so one array can gather several
    // buffers, but asking twice for the same buffer counts it twice.
    for (size_t i = 0; i < figures.size(); ++i) totals[i] += figures[i];
    call.answerReceiver();
}

// The member pointer serves as the projection that picks one half of each Timing. The argument
// needs nine words, one for each Activity before Count, in that order.
template <Wrapping Timing::*Figure>
void primitiveGetTimings() {
    reportStatistics([](const Header& header) {
        std::array<Wrapping, static_cast<size_t>(Activity::Count)> figures{};
        std::ranges::transform(header.timings, figures.begin(), Figure);
        return figures;
    });
}

void primitiveGetBezierStats() {
    reportStatistics([](const Header& header) {
        const CurveStatistics& splits = header.splits;
        // The spare word is reported too, so the argument needs four words.
        return std::array{splits.atTurningPoint, splits.tooHigh, splits.tooFlat, splits.spare};
    });
}

}  // namespace

// clang-format off
GORVEL_MODULE(B2DPlugin, "B2DPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(moduleUnloaded),
    GORVEL_ROW(primitiveSetBitBltPlugin),
    GORVEL_ROW(primitiveDoProfileStats),
    GORVEL_ROW(primitiveInitializeBuffer),
    GORVEL_ROW(primitiveCopyBuffer),
    GORVEL_ROW(primitiveSetAALevel),
    GORVEL_ROW(primitiveGetAALevel),
    GORVEL_ROW(primitiveSetDepth),
    GORVEL_ROW(primitiveGetDepth),
    GORVEL_ROW(primitiveSetClipRect),
    GORVEL_ROW(primitiveGetClipRect),
    GORVEL_ROW(primitiveSetOffset),
    GORVEL_ROW(primitiveGetOffset),
    GORVEL_ROW(primitiveSetEdgeTransform),
    GORVEL_ROW(primitiveSetColorTransform),
    GORVEL_ROW(primitiveNeedsFlush),
    GORVEL_ROW(primitiveNeedsFlushPut),
    GORVEL_ROW(primitiveGetFailureReason),
    GORVEL_ROW(primitiveAddLine),
    GORVEL_ROW(primitiveAddBezier),
    GORVEL_ROW(primitiveAddPolygon),
    GORVEL_ROW(primitiveAddRect),
    GORVEL_ROW(primitiveAddOval),
    GORVEL_ROW(primitiveAddBezierShape),
    GORVEL_ROW(primitiveAddCompressedShape),
    GORVEL_ROW(primitiveAddGradientFill),
    GORVEL_ROW(primitiveAddBitmapFill),
    GORVEL_ROW(primitiveRegisterExternalEdge),
    GORVEL_ROW(primitiveRegisterExternalFill),
    GORVEL_ROW(primitiveRenderScanline),
    GORVEL_ROW(primitiveRenderImage),
    GORVEL_ROW(primitiveInitializeProcessing),
    GORVEL_ROW(primitiveNextGlobalEdgeEntry),
    GORVEL_ROW(primitiveAddActiveEdgeEntry),
    GORVEL_ROW(primitiveNextFillEntry),
    GORVEL_ROW(primitiveMergeFillFrom),
    GORVEL_ROW(primitiveDisplaySpanBuffer),
    GORVEL_ROW(primitiveNextActiveEdgeEntry),
    GORVEL_ROW(primitiveChangedActiveEdgeEntry),
    GORVEL_ROW(primitiveFinishedProcessing),
    GORVEL_ROW(primitiveAbortProcessing),
    {"primitiveGetCounts", primitiveGetTimings<&Timing::calls>},
    {"primitiveGetTimes", primitiveGetTimings<&Timing::milliseconds>},
    GORVEL_ROW(primitiveGetBezierStats))
// clang-format on

}  // namespace gorvel::b2d
