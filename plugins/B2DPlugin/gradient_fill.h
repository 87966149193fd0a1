// Painting spans with a ramp of colours, which must not be empty.
#pragma once

#include "records.h"
#include "span_painter.h"

namespace gorvel::b2d {

void paintLinearGradient(const SpanPainter& painter, GradientFill& fill, Span span);
// Leaves in `carried` the coordinates s and t that the span's last part came to.
void paintRadialGradient(const SpanPainter& painter, GradientFill& fill, Span span, Point& carried);

}  // namespace gorvel::b2d
