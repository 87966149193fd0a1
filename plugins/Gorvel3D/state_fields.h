// The fields of the object with which the image describes a run of the rasterizer.
#pragma once

namespace gorvel::soft3d {

// The work areas come first, and the fill list is the last of them.
enum class StateField {
    Faces,
    Edges,
    Attributes,
    ActiveEdges,
    AddedEdges,
    FillList,
    ObjectTable,
    TextureRecords,
    SpanBuffer,
    BitBlt,
    Count,
};

}  // namespace gorvel::soft3d
