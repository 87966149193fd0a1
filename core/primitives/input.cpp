// The mouse and the keyboard, polled or as events.
#include "core/host.h"
#include "core/interpreter/interrupts.h"
#include "core/memory/remembered_set.h"
#include "core/primitives/protocol.h"

namespace gorvel::core {
namespace {

constexpr size_t TimeStampWord = 1;

void primitiveMousePoint() {
    const uint32_t position = host::ioMousePosition();
    answer(newPoint(tagInteger(static_cast<int16_t>(position >> 16)),
                    tagInteger(static_cast<int16_t>(position))));
}

void primitiveMouseButtons() { answerInteger(host::ioMouseButtonState()); }

void answerKey(int32_t key) { answer(key >= 0 ? tagInteger(key) : heap.nilObject); }
void primitiveNextKey() { answerKey(host::ioTakeKey()); }
void primitivePeekKey() { answerKey(host::ioPeekKey()); }

void primitiveNextEvent() {
    host::QueuedEvent event{};
    if (!check(isArray(argument(0)) && pointerSlotCount(argument(0)) == event.size())) return;
    host::ioDequeueEvent(event);
    event[TimeStampWord] &= MillisecondClockMask;
    for (size_t i = 0; i < event.size(); ++i) {
        const int32_t word = event[i];
        const Oop element =
            fitsSmallInteger(word) ? tagInteger(word) : unsigned32ToOop(static_cast<uint32_t>(word));
        storeField(argument(0), i, element);
    }
    answerReceiver();
}

}  // namespace

std::span<const PrimitiveRow> inputPrimitives() {
    static constexpr PrimitiveRow rows[] = {
        {90, 0, primitiveMousePoint}, {94, 1, primitiveNextEvent}, {107, 0, primitiveMouseButtons},
        {108, 0, primitiveNextKey},   {109, 0, primitivePeekKey},
    };
    return rows;
}

}  // namespace gorvel::core
