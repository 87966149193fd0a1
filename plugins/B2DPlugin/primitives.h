// The primitives that have files of their own, for the module's table.
#pragma once

namespace gorvel::b2d {

// adding_primitives.cpp
void primitiveAddLine();
// Like its neighbours it has neither parameters nor a result, as the module's table expects.
void primitiveAddBezier();
void primitiveAddPolygon();
void primitiveAddRect();
void primitiveAddOval();
void primitiveAddBezierShape();
void primitiveAddCompressedShape();
// The ramp follows the 12 words of GradientFill, so 256 colours make 268 words.
void primitiveAddGradientFill();
void primitiveAddBitmapFill();
// The image steps such an edge, so its record needs only the 10 words of Edge.
void primitiveRegisterExternalEdge();
void primitiveRegisterExternalFill();

// rendering_primitives.cpp
void primitiveRenderScanline();
void primitiveRenderImage();
void primitiveInitializeProcessing();
void primitiveNextGlobalEdgeEntry();
void primitiveAddActiveEdgeEntry();
void primitiveNextFillEntry();
void primitiveMergeFillFrom();
void primitiveDisplaySpanBuffer();
void primitiveNextActiveEdgeEntry();
void primitiveChangedActiveEdgeEntry();
void primitiveFinishedProcessing();
void primitiveAbortProcessing();

}  // namespace gorvel::b2d
