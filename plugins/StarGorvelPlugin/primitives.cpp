// StarGorvelPlugin: the inner loops of a simulation on a grid of cells.
#include "gorvel/module.h"
#include "grid.h"

namespace gorvel::stargorvel {
namespace {

// Answers the width, having checked that width and height make up that many elements.
size_t widthOfGrid(Value width, Value height, size_t size) {
    const auto columns = static_cast<uint64_t>(width.smallInteger(0));
    // Multiplied in 64 bits, so that a large product cannot wrap round to the right size.
    require(columns * static_cast<uint64_t>(height.smallInteger(0)) == size);
    return static_cast<size_t>(columns);
}

void primitiveDiffuseFromToWidthHeightDelta() {
    const Call call{5};
    const auto source = call[0].words<const int32_t>();
    const auto target = call[1].words<int32_t>();
    const size_t width = widthOfGrid(call[2], call[3], source.size());
    const int32_t delta = call[4].smallInteger();
    // Only the source was measured against width and height; diffuse indexes the target by the
    // same places.
    require(target.size() == source.size());
    // One test serves all the checks above, and it has to come before the grids are touched.
    if (failed()) return;
    // diffuse allocates its column sums, and a copy if both grids are the same. It does so before
    // its first write, so running out of memory leaves the target unchanged.
    failOnBadAlloc([&] { diffuse(source, target, width, delta); });
    call.answerReceiver();
}

void primitiveEvaporateRate() {
    const Call call{2};
    const auto cells = call[0].words();
    const int32_t rate = call[1].smallInteger();
    if (failed()) return;
    evaporate(cells, rate);
    call.answerReceiver();
}

void primitiveMapFromToWidthHeightPatchSizeRgbFlagsShift() {
    const Call call{7};
    const auto cells = call[0].words<const uint32_t>();
    const auto pixels = call[1].words();
    const size_t width = widthOfGrid(call[2], call[3], pixels.size());
    const PatchStyle style{static_cast<size_t>(call[4].smallInteger(0)), call[5].smallInteger(),
                           call[6].smallInteger()};
    if (failed()) return;
    const uint64_t patchArea = uint64_t{style.size} * style.size;
    // The area is tested for 0 before it divides. A picture of 100 by 100 with patches of 10 needs
    // 10000 / 100 = 100 cells. No more whole squares than that can fit, so drawPatches does not
    // run out of cells.
    if (!require(patchArea > 0 && pixels.size() % patchArea == 0 &&
                 pixels.size() / patchArea == cells.size()))
        return;
    drawPatches(cells, pixels, width, style);
    call.answerReceiver();
}

}  // namespace

// clang-format off
GORVEL_MODULE(StarGorvelPlugin, "StarGorvelPlugin 5 September 2002 (i)",
    GORVEL_ROW(primitiveDiffuseFromToWidthHeightDelta),
    GORVEL_ROW(primitiveEvaporateRate),
    GORVEL_ROW(primitiveMapFromToWidthHeightPatchSizeRgbFlagsShift))
// clang-format on

}  // namespace gorvel::stargorvel
