#include "blit_state.h"

#include <array>
#include <bit>
#include <limits>

#include "gorvel/form.h"
#include "surfaces.h"

namespace gorvel::bitblt {
namespace {

// A SmallInteger, or a Float that fits 32 bits once it is truncated.
int32_t numberIn(Value value) {
    if (value.isSmallInteger()) [[likely]]
        return value.smallInteger();
    using Limits = std::numeric_limits<int32_t>;
    const double number = value.floatValue();
    return require(number >= Limits::min() && number <= Limits::max()) ? truncateToInt32(number) : 0;
}

int32_t numberOr(Value value, int32_t whenNil) {
    return !value.isSmallInteger() && value.isNil() ? whenNil : numberIn(value);
}

// ---- Forms

// Unlike the destination's, the extent of a source may be given in Floats.
PixelLayout sourceLayoutOf(const Fields& form) {
    return PixelLayout::ofForm(numberIn(form[FormField::Width]), numberIn(form[FormField::Height]),
                               form[FormField::Depth].smallInteger());
}

Raster loadRaster(const PixelLayout& layout, Value bits, std::optional<int32_t>& surface) {
    if (bits.isSmallInteger()) {
        surface = bits.smallInteger();
        return {require(layout.isValid()) && !failed() ? querySurfaceFormat(*surface) : PixelLayout{}};
    }
    const Form form = readForm(layout, bits);
    return {form, reinterpret_cast<uint8_t*>(form.bits.data()),
            ptrdiff_t{form.wordsPerRow()} * ptrdiff_t{sizeof(uint32_t)}};
}

// ---- Colour maps and halftones

// Nil, or a word for each component.
template <class T>
const std::array<T, 4>* componentWordsIn(Value value) {
    return value.isNil() ? nullptr : value.wordRecord<const std::array<T, 4>>();
}

void loadExplicitColorMap(ColorMap& map, Value value) {
    constexpr ComponentMoves Identity{{}, {RedMask, GreenMask, BlueMask, AlphaMask}};
    const Fields fields = value.fields<ColorMapField>();
    const auto* shifts = componentWordsIn<int32_t>(fields[ColorMapField::Shifts]);
    const auto* masks = componentWordsIn<uint32_t>(fields[ColorMapField::Masks]);
    const Value table = fields[ColorMapField::Table];

    map.kind = ColorMap::Kind::Explicit;
    if (shifts != nullptr && masks != nullptr) map.moves = {*shifts, *masks};
    if (map.moves == Identity) map.moves.reset();
    if (!table.isNil()) map.table = table.words();
}

void loadColorMap(ColorMap& map, Value value) {
    if (value.isNil()) return;
    if (value.isWords()) {
        map.kind = ColorMap::Kind::Plain;
        map.table = value.words();
    } else {
        loadExplicitColorMap(map, value);
    }
    require(map.table.empty() || std::has_single_bit(map.table.size()));
}

std::span<const uint32_t> loadHalftone(Value value) {
    if (value.isNil()) return {};
    if (!value.isPointers()) {
        const auto words = value.words();
        require(!words.empty());
        return words;
    }
    const Fields form = value.fields<FormField>();
    const int32_t height = form[FormField::Height].smallInteger();
    const Value bits = form[FormField::Bits];
    return bits.isWords() && require(height >= 1) ? slice(bits.words(), 1, height) : std::span<uint32_t>{};
}

// ---- The whole object

void loadSource(BlitState& state, const Fields& fields, Value destinationBits) {
    Transfer& transfer = state.transfer;
    const Value source = fields[BitBltField::Source];
    const Fields form = source.fields<FormField>();
    const Value bits = form[FormField::Bits];
    transfer.source = loadRaster(sourceLayoutOf(form), bits, state.sourceSurface);
    if (source.oop() == state.destinationForm)
        transfer.sourceKind = SourceKind::SameForm;
    else
        transfer.sourceKind = bits == destinationBits ? SourceKind::SharedBits : SourceKind::Apart;

    loadColorMap(transfer.map, fields[BitBltField::ColorMap]);
    transfer.map.setupDepthMasks(transfer.source.depth, transfer.destination.depth);
    state.request.sourceX = numberOr(fields[BitBltField::SourceX], 0);
    state.request.sourceY = numberOr(fields[BitBltField::SourceY], 0);
}

Request loadRequest(const Fields& fields, const PixelLayout& destination) {
    const Rectangle clip =
        Rectangle::at(numberOr(fields[BitBltField::ClipX], 0), numberOr(fields[BitBltField::ClipY], 0),
                      numberOr(fields[BitBltField::ClipWidth], destination.width),
                      numberOr(fields[BitBltField::ClipHeight], destination.height));
    return {.x = numberOr(fields[BitBltField::X], 0),
            .y = numberOr(fields[BitBltField::Y], 0),
            .width = numberOr(fields[BitBltField::Width], destination.width),
            .height = numberOr(fields[BitBltField::Height], destination.height),
            .clip = clip.within(Rectangle::of(destination))};
}

WarpPoint cornerAt(const Fields& fields, BitBltField corner) {
    const auto x = static_cast<size_t>(corner);
    return {numberIn(fields[x]), numberIn(fields[x + 1])};
}

}  // namespace

bool loadBlitState(BlitState& state, Value bitBlt, BitBltField fieldCount) {
    Transfer& transfer = state.transfer;
    state.isLoaded = false;
    state.destinationSurface.reset();
    state.sourceSurface.reset();
    transfer.sourceKind = SourceKind::None;
    transfer.map = {};
    transfer.halftone = {};

    const Fields fields = bitBlt.fields(static_cast<size_t>(fieldCount));
    transfer.rule = static_cast<Rule>(fields[BitBltField::Rule].smallInteger());
    if (!require(isUsable(transfer.rule))) return false;

    const Value destination = fields[BitBltField::Destination];
    const Fields form = destination.fields<FormField>();
    const Value bits = form[FormField::Bits];
    state.destinationForm = destination.oop();
    transfer.destination = loadRaster(readFormLayout(form), bits, state.destinationSurface);
    state.request = loadRequest(fields, transfer.destination);

    if (!needsOnlyDestination(transfer.rule)) {
        if (!fields[BitBltField::Source].isNil()) loadSource(state, fields, bits);
        transfer.halftone = loadHalftone(fields[BitBltField::Halftone]);
    }
    state.isLoaded = !failed();
    return state.isLoaded;
}

Warp loadWarp(const Call& call, int32_t sourceDepth) {
    const Fields fields = call.receiver().fields();
    Warp warp;
    warp.topLeft = cornerAt(fields, BitBltField::TopLeft);
    warp.bottomLeft = cornerAt(fields, BitBltField::BottomLeft);
    warp.bottomRight = cornerAt(fields, BitBltField::BottomRight);
    warp.topRight = cornerAt(fields, BitBltField::TopRight);
    if (call.argumentCount() != 2) return warp;

    warp.smoothing = call[0].smallInteger(1, Warp::MostSmoothing);
    if (sourceDepth < 16 || !call[1].isNil())
        warp.sourceColors = slice(call[1].words(), 1, int64_t{1} << sourceDepth);
    return warp;
}

}  // namespace gorvel::bitblt
