// Painting spans with a ramp of colours, which must not be empty.
#pragma once

#include "records.h"
#include "span_painter.h"

namespace gorvel::b2d {

void paintLinearGradient(const SpanPainter& painter, GradientFill& fill, Span span);
void paintRadialGradient(const SpanPainter& painter, GradientFill& fill, Span span);

}  // namespace gorvel::b2d
