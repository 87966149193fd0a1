// Painting one sub-scan-line.
#pragma once

#include "canvas.h"
#include "edge_tables.h"
#include "work_buffer.h"

namespace gorvel::b2d {

// Crosses the active edges from the scan index on, and paints what is visible between them.
Progress fillActiveEdgeSpans(WorkBuffer& buffer, Canvas& canvas);

}  // namespace gorvel::b2d
