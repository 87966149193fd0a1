// The state machine that renders a drawing, one sub-scan-line after another.
//
// A step that runs out of room leaves the state as it was, and can be taken again in a larger buffer. One
// that meets an external edge or fill leaves a state that awaits the image's answer.
#pragma once

#include <cstdint>
#include <span>

#include "canvas.h"
#include "work_buffer.h"

namespace gorvel::b2d {

// What must hold of the header before any of the following.
bool verifyRenderable(WorkBuffer& buffer);

constexpr bool awaitsImage(State state) {
    return state == State::AwaitingNewEdge || state == State::AwaitingFill ||
           state == State::AwaitingSteppedEdge;
}

// Takes the step that the state calls for, if there is one.
void takeStep(WorkBuffer& buffer, Canvas& canvas);

// These take steps up to the end of the current sub-scan-line, or of the drawing. To await the image, they
// stop the engine with the reason.
void renderScanLine(WorkBuffer& buffer, Canvas& canvas);
void renderImage(WorkBuffer& buffer, Canvas& canvas);

// ---- The image's answers

struct EdgePosition {
    int32_t x;
    int32_t y;
    int32_t depth;
    int32_t linesLeft;
};

void acceptNewEdge(WorkBuffer& buffer, EdgePosition position);
void acceptSteppedEdge(WorkBuffer& buffer, EdgePosition position);
// Takes a colour for each sub-pixel of the exported span, and needs at least that many.
void mergeFill(WorkBuffer& buffer, Canvas& canvas, std::span<const uint32_t> colors);

}  // namespace gorvel::b2d
