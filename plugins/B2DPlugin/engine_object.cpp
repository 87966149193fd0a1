// From the image's objects to a work buffer, a canvas, points and forms.
#include "engine_object.h"

namespace gorvel::b2d {
namespace {

enum class EngineField { WorkBuffer, SpanBuffer, BlitObject, Forms };
constexpr size_t EngineFieldCount = 12;
constexpr size_t FormFieldCount = 5;

Value engineField(const Call& call, EngineField field) {
    return call.receiver().fields(EngineFieldCount)[field];
}

int32_t readCoordinate(Value value) { return truncateToInt32(value.number()); }

}  // namespace

// Answers nothing for words that bindWorkBuffer refuses, and also after an earlier failure, even
// if these words bind well.
std::optional<WorkBuffer> readWorkBuffer(Value words) {
    std::optional<WorkBuffer> buffer = bindWorkBuffer(words.words());
    require(buffer.has_value());
    return failed() ? std::nullopt : buffer;
}

std::optional<WorkBuffer> peekEngine(const Call& call) {
    return readWorkBuffer(engineField(call, EngineField::WorkBuffer));
}

std::optional<WorkBuffer> loadEngineAnyState(const Call& call) {
    std::optional<WorkBuffer> buffer = peekEngine(call);
    // Wipes what an earlier primitive left, so that a reason found later is a newer one.
    if (buffer) buffer->header.reason = Reason::None;
    return buffer;
}

std::optional<WorkBuffer> loadEngineInStates(const Call& call, State one, State other) {
    std::optional<WorkBuffer> buffer = loadEngineAnyState(call);
    if (!buffer || require(buffer->header.state == one || buffer->header.state == other)) return buffer;
    // The primitive has failed by now; the reason goes into the buffer, where peekEngine lets a
    // later primitive read it.
    buffer->stop(Reason::WrongState);
    return std::nullopt;
}

void loadSpanBuffer(const Call& call, WorkBuffer& buffer, Canvas& canvas) {
    const Value span = engineField(call, EngineField::SpanBuffer);
    // Painting must not be able to change the words that say where to paint.
    require(span != engineField(call, EngineField::WorkBuffer));
    canvas.span = span.wordArray();
    // Counts one word less than there are: 1025 words give 1024, and an empty array gives -1,
    // which leaves LineFiller nothing to paint.
    if (!failed()) buffer.header.spanSize = static_cast<int32_t>(canvas.span.size()) - 1;
}

// Goes after loadSpanBuffer, since canvas.span sets the room for shares. The forms keep the
// array's order, because a bitmap fill picks its form by position.
void loadForms(const Call& call, Canvas& canvas) {
    const Fields forms = engineField(call, EngineField::Forms).arrayElements();
    // The memory that painting from them takes is had now, before the engine moves on.
    failOnBadAlloc([&] {
        canvas.forms.reserve(forms.size());
        if (forms.size() != 0) canvas.shares.reserve(canvas.span.size());
    });
    for (size_t i = 0; i < forms.size() && !failed(); ++i)
        canvas.forms.emplace_back(readFillForm(forms[i]).bits);
}

void loadBlitObject(const Call& call, Canvas& canvas) {
    // The test for failure comes first, so that after one the shared blitter is not loaded anew.
    require(!failed() && blitter.load(engineField(call, EngineField::BlitObject)));
    canvas.showRow = [](int32_t left, int32_t right, int32_t y) { blitter.copySpan(left, right, y); };
}

Point readPoint(Value value) {
    const Fields fields = value.pointFields();
    return {readCoordinate(fields[PointField::X]), readCoordinate(fields[PointField::Y])};
}

Form readFillForm(Value value) {
    // The answer is dropped; the call is here for its check of the bits.
    value.fields(FormFieldCount)[FormField::Bits].wordArray();
    const Form form = readForm(value);
    require(form.mostSignificantFirst);
    return form;
}

}  // namespace gorvel::b2d
