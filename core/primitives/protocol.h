// What the core's primitives are written with.
//
// A primitive pops nothing until it answers, so failing leaves the stack as it was, and receiver and
// arguments can be read again after an allocation has moved them. A reader that meets the wrong kind of
// object fails the primitive and answers 0.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/interpreter/registers.h"
#include "core/memory/numbers.h"
#include "gorvel/function_table.h"

namespace gorvel::core {

// The dispatcher fails a primitive that is called with another number of arguments than its row states.
constexpr uint32_t AnyArgumentCount = UINT32_MAX;

struct PrimitiveRow {
    uint32_t index;
    uint32_t argumentCount;
    Primitive function;
};

// Each of these is the last function of the file that it is named after.
std::span<const PrimitiveRow> arithmeticPrimitives();
std::span<const PrimitiveRow> controlPrimitives();
std::span<const PrimitiveRow> displayPrimitives();
std::span<const PrimitiveRow> indexingPrimitives();
std::span<const PrimitiveRow> inputPrimitives();
std::span<const PrimitiveRow> memoryPrimitives();
std::span<const PrimitiveRow> modulePrimitives();
std::span<const PrimitiveRow> objectPrimitives();
std::span<const PrimitiveRow> processPrimitives();
std::span<const PrimitiveRow> systemPrimitives();
std::span<const PrimitiveRow> textPrimitives();

inline Oop receiver() { return stackItem(registers.argumentCount); }
// The first argument has index 0.
inline Oop argument(uint32_t index) { return stackItem(registers.argumentCount - 1 - index); }

template <class T>
T valueOrFail(std::optional<T> value) {
    return check(value.has_value()) ? *value : T{};
}

inline int32_t smallValueOf(Oop oop) { return check(isSmallInteger(oop)) ? untagInteger(oop) : 0; }
inline double floatContentsOf(Oop oop) { return check(isFloat(oop)) ? doubleOfFloat(oop) : 0.0; }
inline uint32_t unsigned32ValueOf(Oop oop) { return check(isUnsigned32(oop)) ? wordOfUnsigned32(oop) : 0; }
inline std::string_view checkedTextOf(Oop oop) {
    return check(isBytes(oop)) ? textOf(oop) : std::string_view{};
}
inline bool isArray(Oop oop) { return isInstanceOf(oop, WellKnown::ArrayClass); }

inline bool truthValueOf(Oop oop) {
    check(oop == heap.trueObject || oop == heap.falseObject);
    return oop == heap.trueObject;
}

// Answers do nothing once the primitive has failed.
inline void answerReceiver() {
    if (!primitiveFailed()) dropItems(registers.argumentCount);
}

inline void answer(Oop oop) {
    if (primitiveFailed()) return;
    dropItems(registers.argumentCount);
    stackItem(0) = oop;
}

inline void answerBoolean(bool flag) { answer(booleanObject(flag)); }

inline void answerInteger(int64_t value) {
    if (primitiveFailed()) return;
    answer(fitsSmallInteger(value) ? tagInteger(static_cast<int32_t>(value)) : signed64ToOop(value));
}

inline void answerFloat(double value) {
    if (!primitiveFailed()) answer(newFloatObject(value));
}

inline void answerString(std::string_view text) {
    if (!primitiveFailed()) answer(newString(text));
}

}  // namespace gorvel::core
