// Painting spans with the pixels of a form.
#pragma once

#include <cstdint>
#include <span>

#include "records.h"
#include "span_painter.h"

namespace gorvel::b2d {

// Whether the record's extent, depth, sizes and colour map agree with each other.
bool isConsistent(const BitmapFill& fill);

// The fill is consistent and not empty, and `bits` has its number of words. `transform` may be null. A table
// spares the work of making samples again on the next sub-scan-lines of a row, while the bits stay the same.
void paintBitmap(const SpanPainter& painter, BitmapFill& fill, std::span<const uint32_t> bits,
                 const ColorTransform* transform, Span span, ShareTable* table);

}  // namespace gorvel::b2d
