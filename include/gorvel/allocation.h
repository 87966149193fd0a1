// Making objects.
//
// Each new... function may move every object. Afterwards, read arguments from the Call again and other
// references from a GcSafe, and take spans anew. For the same reason the contents handed to these functions
// must not lie in the heap, and a new... call gets a statement of its own: in `fields.set(0, newFloat(x))`,
// `fields` is stale by the time it is used.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "gorvel/value.h"

namespace gorvel {

inline Value newInstance(Oop aClass, size_t indexedCount = 0) {
    return Value{vm->newInstance(aClass, static_cast<int32_t>(indexedCount))};
}

inline Value newArray(size_t count) { return newInstance(vm->arrayClassRef(), count); }
inline Value newFloat(double value) { return Value{vm->newFloatObject(value)}; }
inline Value newPoint(int32_t x, int32_t y) { return Value{vm->newPointXY(x, y)}; }

// A SmallInteger when the value fits one, else a large integer.
inline Value newInteger(int64_t value) {
    if (fitsSmallInteger(value)) return Value{tagInteger(static_cast<int32_t>(value))};
    return Value{vm->signed64ToOop(static_cast<uint32_t>(value), static_cast<uint32_t>(value >> 32))};
}

inline Value newString(std::string_view text) {
    const Value string = newInstance(vm->stringClassRef(), text.size());
    std::ranges::copy(text, string.bytes<char>().begin());
    return string;
}

inline Value newByteArray(std::span<const uint8_t> bytes) {
    const Value array = newInstance(vm->byteArrayClassRef(), bytes.size());
    std::ranges::copy(bytes, array.bytes().begin());
    return array;
}

// A ByteArray that holds a copy of the record.
template <class T>
Value newByteRecord(const T& record) {
    return newByteArray({reinterpret_cast<const uint8_t*>(&record), sizeof record});
}

// Keeps a reference up to date across allocations for as long as it is in scope.
class GcSafe {
public:
    explicit GcSafe(Value value) : position_(count_++) { vm->pushGcSafeRef(value.oop()); }
    GcSafe(const GcSafe&) = delete;
    GcSafe& operator=(const GcSafe&) = delete;
    ~GcSafe() {
        vm->popGcSafeRef();
        --count_;
    }

    Value get() const {
        // The table offers only the top of the stack, so dig down to our entry and put everything back.
        std::array<Oop, GcSafeStackCapacity> lifted{};
        const size_t depth = count_ - position_;
        for (size_t i = 0; i < depth; ++i) lifted[i] = vm->popGcSafeRef();
        for (size_t i = depth; i > 0; --i) vm->pushGcSafeRef(lifted[i - 1]);
        return Value{lifted[depth - 1]};
    }

    // Stores into the object as it is after `value` was made: `array.set(0, newFloat(x))` is safe.
    void set(FieldIndex auto index, Value value) const { get().fields().set(index, value); }

private:
    static inline size_t count_ = 0;
    size_t position_;
};

}  // namespace gorvel
