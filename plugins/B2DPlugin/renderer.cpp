// The steps of rendering, and the changes of state between them.
#include "renderer.h"

#include <algorithm>

#include "edge_tables.h"
#include "fill_step.h"
#include "profiling.h"
#include "span_painter.h"

namespace gorvel::b2d {
namespace {

// Without anti-aliasing, a fill step that follows at once stores over most of what it would clear.
enum class Clearing { Now, BeforeFills };

// Clears the pixels from `first` up to but not including `end`, as far as there are any.
void clearSpan(Header& header, Canvas& canvas, int32_t first, int32_t end,
               Clearing clearing = Clearing::Now) {
    // The caller's bounds may lie outside the span, so they are brought into 0 to spanSize before
    // they index it. With a spanSize of 100, a request for -3 up to 120 clears pixels 0 to 99, and
    // one that starts at 120 leaves `first` beyond `end` and fills nothing.
    first = std::max(first, 0);
    end = std::min(end, header.spanSize);
    // A held range is left to clearRest, which takeFillStep calls once its fills have run. With a
    // shift above 0, or when the caller asks for it now, the pixels are zeroed at once.
    if (clearing == Clearing::BeforeFills && header.sampling.shift == 0)
        canvas.stale.hold(canvas.span, first, end);
    else if (first < end)
        std::fill(canvas.span.begin() + first, canvas.span.begin() + end, 0);
    // An empty dirty range is kept inside out, with left at spanSize and right at 0, so a later
    // max against the right bound, as in mergeFill, takes the new value as it is.
    header.dirtyLeft = header.spanSize;
    header.dirtyRight = 0;
}

// A clip rectangle that is too large for sub-pixels still clips nothing away.
void prepareClip(Header& header) {
    // A reference, so left and right are narrowed in the header itself and showRow later reads
    // bounds that fit the span.
    ClipBox& pixels = header.pixelClip;
    pixels.left = std::max(pixels.left, 0);
    pixels.right = std::min(pixels.right, header.spanSize);
    // The product is formed in 64 bits and then clamped. At level 4, a bound of 1,000,000,000
    // gives 4,000,000,000, which is stored as INT32_MAX, where a product in 32 bits could not hold
    // it.
    const auto scaled = [&](int64_t bound) {
        return static_cast<int32_t>(std::clamp<int64_t>(bound * header.sampling.level, INT32_MIN, INT32_MAX));
    };
    header.clip = {scaled(pixels.left), scaled(pixels.right), scaled(pixels.top), scaled(pixels.bottom)};
}

// Leads from Adding to GlobalEdges. The state changes after the edge table is built, so a stop
// during the build leaves Adding in force and the step can be repeated; narrowing the clip a
// second time changes nothing.
void beginEdgeProcessing(WorkBuffer& buffer, Canvas& canvas) {
    Header& header = buffer.header;
    setAntialiasLevel(header, header.sampling.level);
    // Must follow the setting of the level, because the clip is scaled by it.
    prepareClip(header);
    buildGlobalEdgeTable(buffer);
    if (buffer.isStopped()) return;
    header.state = State::GlobalEdges;
    header.filledUpTo = 0;  // the last drawing in this buffer may have been given up in mid-line
    // Without edges there is nothing to draw, so the line is put at the clip's bottom, where the
    // display step's test of currentY ends the drawing at the first whole row.
    if (header.globalCount == 0) {
        header.currentY = header.clip.bottom;
        return;
    }
    // Starts at the first edge of the table, or at the clip's top if that is further down: a
    // startY of 12 with a top of 40 starts at 40.
    header.currentY = std::max<int32_t>(buffer.edgeAt(buffer.globalEdges().front()).startY, header.clip.top);
    // The whole span is cleared at once, since the dirty range may still describe an earlier
    // drawing.
    clearSpan(header, canvas, 0, header.spanSize);
}

void takeGlobalEdgeStep(WorkBuffer& buffer) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::GlobalEdges};
    const Progress progress = advanceGlobalEdges(buffer);
    if (buffer.isStopped()) return;
    if (progress == Progress::WaitsForImage) {
        // The scan moves past the edge before the wait. When acceptNewEdge sets the state back to
        // GlobalEdges, the scan goes on with the next entry and does not export this one again.
        header.exportedEdge = buffer.globalEdges()[header.globalScan++];
        header.state = State::AwaitingNewEdge;
        return;
    }
    header.activeScan = 0;
    buffer.emptyStack();
    // Asks the first fill step of the line for a clear. That step decides whether the line is one
    // that needs it.
    header.spanClearPending = 1;
    header.state = State::Fills;
}

void takeFillStep(WorkBuffer& buffer, Canvas& canvas) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::Fills};
    const int32_t shift = header.sampling.shift;
    if (header.spanClearPending != 0 && (header.currentY & header.sampling.scanMask) == 0)
        clearSpan(header, canvas, header.dirtyLeft >> shift, Wrapping{header.dirtyRight >> shift} + 1,
                  Clearing::BeforeFills);
    // Dropped before the fills run, so that a fill step taken up again after a stop or after
    // mergeFill does not wipe what is already painted.
    header.spanClearPending = 0;

    const Progress progress = fillActiveEdgeSpans(buffer, canvas);
    // Comes before both early returns below, so the rest of a held range is dealt with even if the
    // line is not finished.
    canvas.stale.clearRest();
    if (buffer.isStopped()) return;
    if (progress == Progress::WaitsForImage) {
        header.state = State::AwaitingFill;
        return;
    }
    buffer.emptyStack();
    // A finished line resets this mark. While the image computes a fill it keeps its value, and
    // mergeFill then raises it to the end of the merged span.
    header.filledUpTo = 0;
    header.state = State::Display;
}

void showRow(const Header& header, const Canvas& canvas) {
    const Sampling& sampling = header.sampling;
    const ClipBox& clip = header.pixelClip;
    const int32_t left = std::max(header.dirtyLeft >> sampling.shift, clip.left);
    // The left bound rounds down and the right one up, so that partly covered pixels are shown.
    // With a shift of 2 and a scanMask of 3, a dirty range of 9 to 9 + 4 becomes pixels 2 up to 4.
    const int32_t right =
        std::min((Wrapping{header.dirtyRight} + sampling.scanMask) >> sampling.shift, clip.right);
    const int32_t y = header.currentY >> sampling.shift;
    if (y >= clip.top && y < clip.bottom && right >= clip.left && left < clip.right)
        canvas.showRow(left, right, y);
}

void takeDisplayStep(WorkBuffer& buffer, Canvas& canvas) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::Display};
    // A drawing can end only with a whole row, or its last sub-scan-lines would never be shown.
    if ((header.currentY & header.sampling.scanMask) == header.sampling.scanMask) {
        // Sums still with the adder have to reach the span before the row is shown.
        canvas.adder.settle();
        showRow(header, canvas);
        // The blitter writes wherever the image tells it to, and that may have been this very buffer.
        if (!verifyRenderable(buffer) ||
            !buffer.verify(header.state == State::Display && header.spanSize == std::ssize(canvas.span) - 1))
            return;
        // Both halves are needed: a table that is used up can leave active edges that reach
        // further down, and a line without active edges can be a gap above the next shape.
        const bool hasNoMoreEdges = header.globalScan == header.globalCount && header.activeCount == 0;
        if (hasNoMoreEdges || header.currentY >= header.clip.bottom) {
            header.state = State::Finished;
            return;
        }
    }
    // The line number moves on before the active edges are stepped, so an edge exported from that
    // step carries the new line as its Y.
    header.activeScan = 0;
    header.currentY += 1;
    header.state = State::ActiveEdges;
}

void takeActiveEdgeStep(WorkBuffer& buffer) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::ActiveEdges};
    const Progress progress = advanceActiveEdges(buffer);
    if (buffer.isStopped()) return;
    // Unlike globalScan, activeScan stays on the exported edge, because acceptSteppedEdge checks
    // that this slot still holds it before the edge is settled.
    if (progress == Progress::WaitsForImage) header.exportedEdge = buffer.activeEdges()[header.activeScan];
    header.state = progress == Progress::WaitsForImage ? State::AwaitingSteppedEdge : State::GlobalEdges;
}

// May leave sums with the canvas's adder.
void takeUnsettledStep(WorkBuffer& buffer, Canvas& canvas) {
    // Finished and the three awaiting states reach the default and change nothing, so a step taken
    // while an answer is due has no effect.
    switch (buffer.header.state) {
    case State::Adding: return beginEdgeProcessing(buffer, canvas);
    case State::GlobalEdges: return takeGlobalEdgeStep(buffer);
    case State::Fills: return takeFillStep(buffer, canvas);
    case State::Display: return takeDisplayStep(buffer, canvas);
    case State::ActiveEdges: return takeActiveEdgeStep(buffer);
    default: return;
    }
}

// Answers whether another step can follow.
bool takeStepOrStop(WorkBuffer& buffer, Canvas& canvas) {
    takeUnsettledStep(buffer, canvas);
    const State state = buffer.header.state;
    // Stopping is what ends the loops below and gives the image its reason. takeStep leaves this
    // out, so a single step can await the image without counting as stopped.
    if (state == State::AwaitingNewEdge) buffer.stop(Reason::NewExternalEdge);
    if (state == State::AwaitingFill) buffer.stop(Reason::ExternalFill);
    if (state == State::AwaitingSteppedEdge) buffer.stop(Reason::ActiveExternalEdge);
    return !buffer.isStopped() && state != State::Finished;
}

// Answers false unless the exported edge is an external one.
bool moveExportedEdge(WorkBuffer& buffer, EdgePosition position) {
    auto* edge = buffer.recordAt<Edge>(buffer.header.exportedEdge);
    if (edge == nullptr || !buffer.verify(edge->kind == Kind::ExternalEdge)) return false;
    // The image decides these four values. The edge's fills and image index stay as they were when
    // it was added.
    edge->x = position.x;
    edge->startY = position.y;
    edge->depth = position.depth;
    edge->linesLeft = position.linesLeft;
    return true;
}

}  // namespace

bool verifyRenderable(WorkBuffer& buffer) {
    const Header& header = buffer.header;
    if (!buffer.verifyLayout()) return false;
    // Before rendering begins and after it ends, the sampling and the current line are not
    // checked, and a valid layout is enough.
    if (header.state == State::Adding || header.state == State::Finished) return true;
    // The lesser of top and bottom allows for a clip that is upside down. With a top of 40, a
    // bottom of 30 and no edges, beginEdgeProcessing puts currentY at 30, which must still pass.
    return buffer.verify(header.state > State::Adding && header.state < State::Finished &&
                         header.sampling == samplingFor(header.sampling.level) &&
                         header.currentY >= std::min(header.clip.top, header.clip.bottom));
}

// Settles after the one step, because the primitives that take single steps build a new canvas for
// each call and sums left in the adder would be lost with the old one.
void takeStep(WorkBuffer& buffer, Canvas& canvas) {
    takeUnsettledStep(buffer, canvas);
    canvas.adder.settle();
}

void renderScanLine(WorkBuffer& buffer, Canvas& canvas) {
    for (bool isLast = false; !isLast;) {
        // Read before the step is taken, so the loop still takes the ActiveEdges step that closes
        // the line. A call that starts in Adding prepares the drawing and then renders its first
        // line.
        isLast = buffer.header.state == State::ActiveEdges;
        if (!takeStepOrStop(buffer, canvas)) break;
    }
    // Reached after a stop as well, so the adder is settled before the image gets control.
    canvas.adder.settle();
}

void renderImage(WorkBuffer& buffer, Canvas& canvas) {
    while (takeStepOrStop(buffer, canvas)) {
    }
    canvas.adder.settle();
}

void acceptNewEdge(WorkBuffer& buffer, EdgePosition position) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::AddingEdge};
    // Room is secured before the edge is touched, so when it is lacking, both the record and the
    // state stay as they were for another attempt.
    if (!buffer.ensureBufferSpace(1) || !moveExportedEdge(buffer, position)) return;
    insertActiveEdge(buffer, header.exportedEdge);
    header.state = State::GlobalEdges;
}

void acceptSteppedEdge(WorkBuffer& buffer, EdgePosition position) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::ChangingEdge};
    // The bounds test comes first, because activeScan is then used as an index.
    const bool isInHand = header.activeScan < header.activeCount &&
                          buffer.activeEdges()[header.activeScan] == header.exportedEdge;
    if (!buffer.verify(isInHand) || !moveExportedEdge(buffer, position)) return;
    settleCurrentActiveEdge(buffer);
    header.state = State::ActiveEdges;
}

void mergeFill(WorkBuffer& buffer, Canvas& canvas, std::span<const uint32_t> colors) {
    Header& header = buffer.header;
    const Stopwatch stopwatch{header, Activity::Merging};
    // The bounds are in sub-pixels: with a spanSize of 100 and a shift of 2, right may be as great
    // as 400. The check that left does not exceed right also keeps the count of colours below from
    // being negative.
    const int32_t left = header.exportedFill.left;
    const int32_t right = header.exportedFill.right;
    if (!buffer.verify(left >= 0 && left <= right && right <= header.spanSize << header.sampling.shift))
        return;
    SpanPainter{canvas, header.sampling}.paintSamples(left, colors.first(right - left));
    header.dirtyRight = std::max(header.dirtyRight, right);
    header.filledUpTo = std::max(header.filledUpTo, right);
    header.state = State::Fills;
}

}  // namespace gorvel::b2d
