// The fields of the objects with which the image describes a transfer of pixels.
#pragma once

namespace gorvel {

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

enum class ColorMapField { Shifts, Masks, Table, Count };

}  // namespace gorvel
