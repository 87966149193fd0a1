// A transfer of pixels, as the loops see it: nothing in here knows of objects.
#pragma once

#include <cstdint>
#include <span>

#include "color_map.h"
#include "raster.h"
#include "rules.h"

namespace gorvel::bitblt {

enum class SourceKind {
    None,
    Apart,
    // Every pixel is read as it was before the transfer.
    SameForm,
    // Another Form on the destination's bits. It is read forward, and meets what has already been written.
    SharedBits,
};

struct Transfer {
    Rule rule = Rule::Keep;
    Raster destination;
    SourceKind sourceKind = SourceKind::None;
    Raster source;
    ColorMap map;
    std::span<const uint32_t> halftone;  // a word for each row, repeating; empty for none
    uint32_t sourceAlpha = 0;

    bool hasSource() const { return sourceKind != SourceKind::None; }

    uint32_t halftoneOfRow(int32_t y) const {
        if (halftone.size() <= 1) return halftone.empty() ? AllOnes : halftone.front();
        return halftone[static_cast<uint32_t>(y) % static_cast<uint32_t>(halftone.size())];
    }
};

}  // namespace gorvel::bitblt
