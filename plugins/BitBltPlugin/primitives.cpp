// BitBltPlugin: transfers of pixels between Forms, and the glyph runs, lines and warps that are made of them.
#include <string_view>
#include <utility>

#include "blit_state.h"
#include "copy_loops.h"
#include "gorvel/module.h"
#include "gorvel/surface.h"
#include "line.h"
#include "surfaces.h"

namespace gorvel::bitblt {
namespace {

// Every primitive loads it anew. The drawing engines load it once, and then copy span after span.
BlitState state;

struct Outcome {
    Rectangle affected;
    uint64_t difference = 0;
};

void show(const Rectangle& area) {
    if (area.isEmpty()) return;
    vm->showScreenRect(state.destinationForm, static_cast<int32_t>(area.left), static_cast<int32_t>(area.top),
                       static_cast<int32_t>(area.right), static_cast<int32_t>(area.bottom));
}

// The alpha is the only argument of whichever primitive is running.
bool loadSourceAlpha() {
    const int32_t alpha = Call{1}[0].smallInteger(0, Opaque);
    if (failed()) return false;
    state.transfer.sourceAlpha = alpha;
    return true;
}

// One transfer of the loaded state. If it fails, it has drawn nothing.
Outcome runTransfer() {
    const Transfer& transfer = state.transfer;
    if (!require(state.isLoaded)) return {};
    const Region region = clipBlitRectangle(state.request, transfer.hasSource() ? &transfer.source : nullptr);
    if (region.isEmpty() || (takesAlpha(transfer.rule) && !loadSourceAlpha())) return {};

    const bool usesSurfaces = state.destinationSurface || state.sourceSurface;
    if (usesSurfaces && !lockBlitSurfaces(state, region.inDestination(), region.inSource())) return {};
    const uint64_t difference = copyRegion(transfer, region);
    const Rectangle affected = countsDifference(transfer.rule) ? Rectangle{} : region.inDestination();
    if (usesSurfaces) unlockBlitSurfaces(state, affected);
    return {affected, difference};
}

// ---- Primitives

void primitiveCopyBits() {
    const Call call;
    if (!loadBlitState(state, call.receiver())) return;
    const Outcome outcome = runTransfer();
    if (failed()) return;
    show(outcome.affected);
    if (countsDifference(state.transfer.rule))
        call.answerInteger(static_cast<int64_t>(outcome.difference));
    else
        call.answerReceiver();
}

// The glyphs lie side by side in the source. The glyph map gives each character's glyph, and the x table the
// left edge of each glyph and the right edge of the last.
void primitiveDisplayString() {
    constexpr size_t CharacterCount = 256;
    const Call call{6};
    const auto string = call[0].bytes<const uint8_t>();
    const int32_t start = call[1].smallInteger(1);
    const int32_t stop = call[2].smallInteger(1, static_cast<int64_t>(string.size()));
    const Fields glyphMap = call[3].arrayElements();
    const Fields xTable = call[4].arrayElements();
    const int32_t kernDelta = call[5].smallInteger();
    require(glyphMap.size() == CharacterCount);
    if (failed() || !loadBlitState(state, call.receiver()) || !require(!takesAlpha(state.transfer.rule)))
        return;

    Request& request = state.request;
    Rectangle drawn;
    for (int32_t index = start; index <= stop; ++index) {
        const int32_t glyph = glyphMap[string[index - 1]].smallInteger(0);
        request.sourceX = xTable[glyph].smallInteger();
        request.width = xTable[glyph + 1].smallInteger() - request.sourceX;
        if (failed()) return;
        drawn = drawn.joinedWith(runTransfer().affected);
        request.x += request.width + kernDelta;
    }
    if (!failed()) show(drawn);
    call.answerReceiver();
}

// Both ends of the line are left to the image.
void primitiveDrawLoop() {
    // A slanting line is shown bit by bit, which spares most of its bounding box.
    constexpr int64_t LargestUnshownArea = 4000;
    const Call call{2};
    const int32_t deltaX = call[0].smallInteger();
    const int32_t deltaY = call[1].smallInteger();
    if (failed() || !loadBlitState(state, call.receiver())) return;
    Request& request = state.request;
    const Value endX = Value::fromSmallInteger(request.x + deltaX);
    const Value endY = Value::fromSmallInteger(request.y + deltaY);

    const Line line{request, deltaX, deltaY};
    const auto [first, last] = line.stepsToDraw();
    Rectangle unshown;
    for (int64_t step = first; step <= last && !failed(); ++step) {
        request.x = line.xAt(step);
        request.y = line.yAt(step);
        unshown = unshown.joinedWith(runTransfer().affected);
        if (unshown.width() * unshown.height() > LargestUnshownArea) show(std::exchange(unshown, {}));
    }

    const Fields fields = call.receiver().fields();
    fields.set(BitBltField::X, endX);
    fields.set(BitBltField::Y, endY);
    show(unshown);
    call.answerReceiver();
}

void primitiveWarpBits() {
    const Call call;
    if (!loadBlitState(state, call.receiver(), BitBltField::WarpCount)) return;
    const Transfer& transfer = state.transfer;
    const Region region = clipBlitRectangle(state.request, nullptr);
    if (region.isEmpty() || !transfer.hasSource()) return call.answerReceiver();

    const Warp warp = loadWarp(call, transfer.source.depth);
    const Rectangle affected = region.inDestination();
    if (failed() || !lockBlitSurfaces(state, affected, Rectangle::of(transfer.source))) return;
    warpRows(transfer, warp, state.request, region);
    unlockBlitSurfaces(state, affected);
    if (!failed()) show(affected);
    call.answerReceiver();
}

// ---- For other modules. Only the answer of the first means anything; the others report by failing.

int32_t loadBitBltFrom(Oop bitBlt) { return loadBlitState(state, Value{bitBlt}) ? 1 : 0; }

int32_t copyBits() {
    runTransfer();
    return 0;
}

int32_t copyBitsFromtoat(int32_t startX, int32_t stopX, int32_t y) {
    Request& request = state.request;
    request.x = startX;
    request.sourceX = startX;
    request.width = int64_t{stopX} - startX;
    request.y = y;
    show(runTransfer().affected);
    return 0;
}

// What an earlier life of the module loaded or looked up is stale: nobody told it of modules unloaded since.
int initialiseModule() {
    state = {};
    forgetSurfaceFunctions();
    return 1;
}

void moduleUnloaded(const char* name) {
    if (std::string_view{name} == SurfaceModuleName) forgetSurfaceFunctions();
}

}  // namespace

// clang-format off
GORVEL_MODULE(BitBltPlugin, "BitBltPlugin 5 September 2002 (i)",
    GORVEL_ROW(initialiseModule),
    GORVEL_ROW(moduleUnloaded),
    GORVEL_ROW(primitiveCopyBits),
    GORVEL_ROW(primitiveDisplayString),
    GORVEL_ROW(primitiveDrawLoop),
    GORVEL_ROW(primitiveWarpBits),
    GORVEL_ROW(loadBitBltFrom),
    GORVEL_ROW(copyBits),
    GORVEL_ROW(copyBitsFromtoat))
// clang-format on

}  // namespace gorvel::bitblt
