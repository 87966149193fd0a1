/*
 * Turns machine integers and doubles into heap objects and back. An integer that fits is tagged
 * within the Oop itself; any other becomes an object whose class carries the sign and whose bytes
 * hold the magnitude. Reading takes the opposite path through magnitudeOf, and gives nullopt for
 * an object of another class or a body of more than eight bytes.
 */
#include "core/memory/numbers.h"

namespace gorvel::core {
namespace {

// The digits of a large integer are bytes, least significant first, which is the machine's own order.
Oop newLargeInteger(WellKnown aClass, uint64_t magnitude) {
    const uint32_t size = magnitude <= UINT32_MAX ? sizeof(uint32_t) : sizeof(uint64_t);
    const Oop object = newSmallInstance(wellKnown(aClass), WordSize + size);
    std::memcpy(fieldsOf(object), &magnitude, size);
    return object;
}

std::optional<uint64_t> magnitudeOf(Oop oop, WellKnown aClass) {
    if (!isInstanceOf(oop, aClass) || bodyByteSize(oop) > sizeof(uint64_t)) return std::nullopt;
    // Zeroed first, since a body of fewer than eight bytes fills only the low ones.
    uint64_t magnitude = 0;
    std::memcpy(&magnitude, fieldsOf(oop), bodyByteSize(oop));
    return magnitude;
}

}  // namespace

Oop newFloatObject(double value) {
    constexpr uint32_t Room = roomForSmallInstance(FloatByteSize);
    if (!hasRoomFor(Room)) makeRoomFor(Room);
    return placeFloat(value);
}

Oop newPoint(Oop x, Oop y) {
    // The allocation may collect and so move x and y, which is why both are read back from their
    // roots afterwards.
    const Rooted rootedX{x};
    const Rooted rootedY{y};
    const Oop point = newSmallInstance(wellKnown(WellKnown::PointClass), PointByteSize);
    initField(point, PointField::X, rootedX.get());
    initField(point, PointField::Y, rootedY.get());
    return point;
}

Oop unsigned64ToOop(uint64_t value) {
    if (value <= MaxSmallInteger) return tagInteger(static_cast<int32_t>(value));
    return newLargeInteger(WellKnown::LargePositiveIntegerClass, value);
}

Oop signed64ToOop(int64_t value) {
    if (value >= 0) return unsigned64ToOop(static_cast<uint64_t>(value));
    if (value >= MinSmallInteger) return tagInteger(static_cast<int32_t>(value));
    // Negated as unsigned, so that the least int64_t yields 2^63 instead of overflowing.
    return newLargeInteger(WellKnown::LargeNegativeIntegerClass, -static_cast<uint64_t>(value));
}

std::optional<int32_t> asSigned32(Oop oop) {
    const auto value = asSigned64(oop);
    if (!value || (!isSmallInteger(oop) && bodyByteSize(oop) != sizeof(int32_t))) return std::nullopt;
    // A LargePositiveInteger of four FF bytes, 4294967295, comes out as -1.
    return static_cast<int32_t>(*value);
}

std::optional<uint64_t> asUnsigned64(Oop oop) {
    if (isUnsigned32(oop)) return wordOfUnsigned32(oop);
    return magnitudeOf(oop, WellKnown::LargePositiveIntegerClass);
}

std::optional<int64_t> asSigned64(Oop oop) {
    if (isSmallInteger(oop)) return untagInteger(oop);
    if (const auto magnitude = magnitudeOf(oop, WellKnown::LargePositiveIntegerClass))
        return static_cast<int64_t>(*magnitude);
    if (const auto magnitude = magnitudeOf(oop, WellKnown::LargeNegativeIntegerClass))
        return static_cast<int64_t>(-*magnitude);
    return std::nullopt;
}

}  // namespace gorvel::core
