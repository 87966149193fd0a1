// Moving lines and curves from one scan line to the next, in integers alone.
#pragma once

#include <cstdint>

#include "work_buffer.h"

namespace gorvel::b2d {

// Readies the edge with this index, and brings it down to scan line y, which is not above its start.
void takeFirstStep(WorkBuffer& buffer, int32_t index, Wrapping y);

// Moves it on to scan line y from the one above.
void takeNextStep(WorkBuffer& buffer, int32_t index, Wrapping y);

// Calls `visit` with the line or curve at this index, as what it is. Anything else makes the buffer corrupt.
inline void visitEdge(WorkBuffer& buffer, int32_t index, const auto& visit) {
    const auto visitIfSound = [&](auto* edge) {
        if (edge != nullptr) visit(*edge);
    };
    switch (buffer.edgeAt(index).kind) {
    case Kind::Line: return visitIfSound(buffer.recordAt<Line>(index));
    case Kind::WideLine: return visitIfSound(buffer.recordAt<WideLine>(index));
    case Kind::Bezier: return visitIfSound(buffer.recordAt<Bezier>(index));
    case Kind::WideBezier: return visitIfSound(buffer.recordAt<WideBezier>(index));
    default: buffer.verify(false);
    }
}

}  // namespace gorvel::b2d
