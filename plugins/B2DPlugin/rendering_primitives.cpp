// The primitives that render a drawing, whole, by lines or step by step, and that let the image compute
// external edges and fills on the way.
#include <utility>

#include "engine_object.h"
#include "primitives.h"
#include "profiling.h"
#include "renderer.h"

namespace gorvel::b2d {
namespace {

// ---- Export objects

enum class EdgeExportField { ImageIndex, X, Y, Depth, LinesLeft };
// The enumerators are slot numbers in the export object, so their order is part of the agreement
// with the image. Y is slot 2 for an edge but slot 3 for a fill.
enum class FillExportField { ImageIndex, Left, Right, Y };
// Both kinds of export are read with the same count, which lets answerStep use one object for
// whichever request comes up.
constexpr size_t ExportFieldCount = 6;

Fields readExport(Value value) { return value.fields(ExportFieldCount); }

void exportEdge(WorkBuffer& buffer, const Fields& fields) {
    const auto* edge = buffer.recordAt<Edge>(buffer.header.exportedEdge);
    // Without a record the export stays unwritten. The primitives check for a corrupt buffer after
    // exporting, before they answer.
    if (edge == nullptr) return;
    fields.setSmallInteger(EdgeExportField::ImageIndex, edge->imageIndex);
    fields.setSmallInteger(EdgeExportField::X, edge->x);
    // The line being rendered, not the edge's startY, which can lie further up.
    fields.setSmallInteger(EdgeExportField::Y, buffer.header.currentY);
    fields.setSmallInteger(EdgeExportField::Depth, edge->depth);
    fields.setSmallInteger(EdgeExportField::LinesLeft, edge->linesLeft);
}

void exportFill(WorkBuffer& buffer, const Fields& fields) {
    const FillRequest& request = buffer.header.exportedFill;
    // Read as a plain Record, since the image index is all that is needed here and the kind of
    // fill does not matter.
    const auto* fill = buffer.recordAt<Record>(request.fill);
    if (fill == nullptr) return;
    fields.setSmallInteger(FillExportField::ImageIndex, fill->imageIndex);
    fields.setSmallInteger(FillExportField::Left, request.left);
    fields.setSmallInteger(FillExportField::Right, request.right);
    fields.setSmallInteger(FillExportField::Y, buffer.header.currentY);
}

// Tells the image what the engine awaits, if anything.
void exportRequest(WorkBuffer& buffer, const Fields& edgeExport, const Fields& fillExport) {
    // The fill is tested first, so what awaitsImage still lets through are the two edge states,
    // which share one export.
    if (buffer.header.state == State::AwaitingFill)
        exportFill(buffer, fillExport);
    else if (awaitsImage(buffer.header.state))
        exportEdge(buffer, edgeExport);
}

// Checks nothing itself. acceptEdge asks mayProceed, which looks for a failure, before it uses the
// position.
EdgePosition readEdgePosition(Value edgeExport) {
    const Fields fields = readExport(edgeExport);
    return {fields[EdgeExportField::X].smallInteger(), fields[EdgeExportField::Y].smallInteger(),
            fields[EdgeExportField::Depth].smallInteger(), fields[EdgeExportField::LinesLeft].smallInteger()};
}

// Ties the image's colours to the request they were computed for: the object must come back with
// the image index and bounds that exportFill wrote. Y is not compared.
bool holdsExportedFill(WorkBuffer& buffer, const Fields& fields) {
    const FillRequest& request = buffer.header.exportedFill;
    const auto* fill = buffer.recordAt<Record>(request.fill);
    return fill != nullptr && !fill->isEdge() &&
           fields[FillExportField::ImageIndex].smallInteger() == fill->imageIndex &&
           fields[FillExportField::Left].smallInteger() == request.left &&
           fields[FillExportField::Right].smallInteger() == request.right;
}

// ---- Rendering. Everything that can be refused is read before the engine moves on.

bool mayProceed(WorkBuffer& buffer) { return !failed() && require(verifyRenderable(buffer)); }

// Answers why the engine stopped, which is no failure.
void renderWith(void (*render)(WorkBuffer&, Canvas&)) {
    const Call call{2};
    std::optional<WorkBuffer> buffer = loadEngineAnyState(call);
    if (!buffer) return;
    // An open request has to be answered through its own primitive first. Rendering on is refused
    // with a failure, and the reason is left in the engine.
    if (!require(!awaitsImage(buffer->header.state))) return buffer->stop(Reason::WrongState);
    Canvas canvas;
    // Rendering by lines or whole runs through fills and display alike, so the canvas needs the
    // span, the blitter and the forms together.
    loadSpanBuffer(call, *buffer, canvas);
    loadBlitObject(call, canvas);
    loadForms(call, canvas);
    const Fields edgeExport = readExport(call[0]);
    const Fields fillExport = readExport(call[1]);
    if (!mayProceed(*buffer)) return;

    failOnBadAlloc([&] { render(*buffer, canvas); });
    if (failed()) return;
    exportRequest(*buffer, edgeExport, fillExport);
    // A stop for want of room or for an external edge is an ordinary answer, given as the reason's
    // number. A corrupt buffer is what fails the call instead.
    if (require(!buffer->isCorrupt())) call.answerInteger(static_cast<int32_t>(buffer->header.reason));
}

// A single step has no way to answer that it ran out of room. It fails, and leaves that reason behind.
void takeOneStep(WorkBuffer& buffer, Canvas& canvas) {
    // The loading calls before this are not checked one by one. A failure that they recorded is
    // found here and keeps the step from starting.
    if (!mayProceed(buffer)) return;
    failOnBadAlloc([&] { takeStep(buffer, canvas); });
    require(!buffer.isStopped());
}

// Answers true when the step is complete, and false when it has filled in the export object instead.
void answerStep(const Call& call, WorkBuffer& buffer, Canvas canvas = {}) {
    const Fields request = readExport(call[0]);
    takeOneStep(buffer, canvas);
    if (failed()) return;
    // The same object is passed for both kinds of request, as the state decides which of the two
    // is written.
    exportRequest(buffer, request, request);
    if (require(!buffer.isCorrupt())) call.answerBoolean(!awaitsImage(buffer.header.state));
}

void acceptEdge(State state, void (*accept)(WorkBuffer&, EdgePosition)) {
    const Call call{1};
    std::optional<WorkBuffer> buffer = loadEngineInState(call, state);
    const EdgePosition position = readEdgePosition(call[0]);
    if (!buffer || !mayProceed(*buffer)) return;
    accept(*buffer, position);
    // The engine may have been stopped while accepting, for want of room or because the exported
    // record is not an external edge, and then the primitive fails.
    if (require(!buffer->isStopped())) call.answerReceiver();
}

}  // namespace

void primitiveRenderScanline() { renderWith(renderScanLine); }

void primitiveRenderImage() { renderWith(renderImage); }

void primitiveInitializeProcessing() {
    const Call call{0};
    std::optional<WorkBuffer> buffer = loadEngineInState(call, State::Adding);
    if (!buffer) return;
    const Stopwatch stopwatch{buffer->header, Activity::Initialising};
    Canvas canvas;
    // The span is enough here: a step from Adding clears it but neither fills nor shows anything.
    loadSpanBuffer(call, *buffer, canvas);
    takeOneStep(*buffer, canvas);
    call.answerReceiver();
}

void primitiveNextGlobalEdgeEntry() {
    const Call call{1};
    // The default, empty canvas will do, because the global edge step touches no pixels.
    if (auto buffer = loadEngineInState(call, State::GlobalEdges)) answerStep(call, *buffer);
}

// Answers the request that primitiveNextGlobalEdgeEntry exported. The state is GlobalEdges again
// afterwards, so that primitive has to be called once more to go on with the scan.
void primitiveAddActiveEdgeEntry() { acceptEdge(State::AwaitingNewEdge, acceptNewEdge); }

void primitiveNextFillEntry() {
    const Call call{1};
    std::optional<WorkBuffer> buffer = loadEngineInState(call, State::Fills);
    if (!buffer) return;
    Canvas canvas;
    loadSpanBuffer(call, *buffer, canvas);
    // Fills may need the forms, but nothing is shown in this step, so no blitter is loaded.
    loadForms(call, canvas);
    answerStep(call, *buffer, std::move(canvas));
}

void primitiveMergeFillFrom() {
    const Call call{2};
    std::optional<WorkBuffer> buffer = loadEngineInState(call, State::AwaitingFill);
    if (!buffer) return;
    Canvas canvas;
    loadSpanBuffer(call, *buffer, canvas);
    const std::span<const uint32_t> colors = call[0].wordArray();
    const FillRequest& request = buffer->header.exportedFill;
    // This and the next requirement record a failure and run on; mayProceed then stops the call
    // before any colour is merged.
    require(holdsExportedFill(*buffer, readExport(call[1])));
    // Subtracted in 64 bits, because mergeFill checks these bounds against the span only later.
    // Bounds of -2,000,000,000 and 2,000,000,000 differ by 4,000,000,000, which no int32_t holds.
    require(std::ssize(colors) >= int64_t{request.right} - request.left);
    if (!mayProceed(*buffer)) return;
    mergeFill(*buffer, canvas, colors);
    if (require(!buffer->isStopped())) call.answerReceiver();
}

void primitiveDisplaySpanBuffer() {
    const Call call{0};
    std::optional<WorkBuffer> buffer = loadEngineInState(call, State::Display);
    if (!buffer) return;
    Canvas canvas;
    loadSpanBuffer(call, *buffer, canvas);
    // Needed here but in none of the other single steps, since the display step alone shows a row.
    loadBlitObject(call, canvas);
    takeOneStep(*buffer, canvas);
    call.answerReceiver();
}

void primitiveNextActiveEdgeEntry() {
    const Call call{1};
    // Finished is accepted too, because the display step before this may have ended the drawing.
    // The step then does nothing and the answer is true.
    if (auto buffer = loadEngineInStates(call, State::ActiveEdges, State::Finished))
        answerStep(call, *buffer);
}

// Takes the image's values for the edge that was being stepped and returns to ActiveEdges, so
// primitiveNextActiveEdgeEntry has to be called again for the rest.
void primitiveChangedActiveEdgeEntry() { acceptEdge(State::AwaitingSteppedEdge, acceptSteppedEdge); }

void primitiveFinishedProcessing() {
    const Call call{0};
    std::optional<WorkBuffer> buffer = loadEngineAnyState(call);
    if (!buffer) return;
    const Stopwatch stopwatch{buffer->header, Activity::Finishing};
    call.answerBoolean(buffer->header.state == State::Finished);
}

void primitiveAbortProcessing() {
    const Call call{0};
    // Works from any state, even with a request open. Later calls to render find Finished and take
    // no further step.
    if (auto buffer = loadEngineAnyState(call)) buffer->header.state = State::Finished;
    call.answerReceiver();
}

}  // namespace gorvel::b2d
