// Reading a BitBlt object, the image's description of a transfer.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry.h"
#include "gorvel/call.h"
#include "transfer.h"
#include "warp.h"

namespace gorvel::bitblt {

enum class BitBltField {
    Destination,
    Source,
    Halftone,
    Rule,
    X,
    Y,
    Width,
    Height,
    SourceX,
    SourceY,
    ClipX,
    ClipY,
    ClipWidth,
    ClipHeight,
    ColorMap,
    Count,
    // A warp has x, y and an unused z for each of its corners as well.
    TopLeft = Count,
    BottomLeft = TopLeft + 3,
    BottomRight = BottomLeft + 3,
    TopRight = BottomRight + 3,
    WarpCount = TopRight + 3,
};

// It points into the heap, and so is good until the next allocation.
struct BlitState {
    bool isLoaded = false;
    Transfer transfer;
    Request request;
    Oop destinationForm = 0;
    // The handles of the Forms whose pixels are on a surface, and have an address only while it is locked.
    std::optional<int32_t> destinationSurface;
    std::optional<int32_t> sourceSurface;
};

// Replaces everything but the source alpha, which stays until another is given. A refusal fails the primitive
// and answers false.
bool loadBlitState(BlitState& state, Value bitBlt, BitBltField fieldCount = BitBltField::Count);

// The corners in the receiver and, if there are two arguments, the smoothing and the source's colours.
Warp loadWarp(const Call& call, int32_t sourceDepth);

}  // namespace gorvel::bitblt
