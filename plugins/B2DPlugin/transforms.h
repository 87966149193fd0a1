// What happens to points, widths and colours on their way into the work buffer.
#pragma once

#include "work_buffer.h"

namespace gorvel::b2d {

// From the image's coordinates to sub-pixels.
void transformPointInPlace(const Header& header, Point& point);

// The narrower of the width's two images along the axes; only 0 gives 0.
int32_t transformWidth(const Header& header, Wrapping width);

// Indexes pass unchanged. A translucent colour stops the engine if what is there must be flushed first.
FillValue transformColor(WorkBuffer& buffer, FillValue fill);

}  // namespace gorvel::b2d
