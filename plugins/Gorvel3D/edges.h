// The life of faces and edges, from the line where they start to the line where they end.
#pragma once

#include "primitive_object.h"
#include "work_areas.h"

namespace gorvel::soft3d {

// Makes the face of a triangle that starts on the current line, and puts its edges among the added ones. A
// triangle that covers no line gets no face.
Result addFace(const WorkAreas& areas, const B3DPrimitiveObject& object, const Triangle& triangle);

// Moves the added edges into the active edge table.
Result b3dMergeAddedEdges(const WorkAreas& areas);

// Takes the active edges to the next line. Where one ends, its faces end too or go on along an added edge.
Result advanceEdges(const WorkAreas& areas);

}  // namespace gorvel::soft3d
