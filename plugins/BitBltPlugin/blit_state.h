// Reading a BitBlt object, the image's description of a transfer.
#pragma once

#include <cstdint>
#include <optional>

#include "geometry.h"
#include "gorvel/bitblt_object.h"
#include "gorvel/call.h"
#include "transfer.h"
#include "warp.h"

namespace gorvel::bitblt {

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
