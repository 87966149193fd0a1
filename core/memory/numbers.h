// The objects that stand for machine numbers: Floats, and integers of up to 64 bits.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

#include "core/memory/allocation.h"

namespace gorvel::core {

constexpr uint32_t FloatByteSize = WordSize + sizeof(double);
constexpr uint32_t PointByteSize = 3 * WordSize;

inline bool isFloat(Oop oop) { return isInstanceOf(oop, WellKnown::FloatClass); }

// A Float holds its high word first. A 64-bit build turns the words round in a general register. A 32-bit one
// has none so wide, and would pass them through memory in halves, which the processor cannot forward to the
// whole load that follows; it turns them round in an SSE2 register instead.
constexpr bool SwapsFloatWordsInSse = HasWordSizedPointers;
constexpr int SwappedHalves = 0xE1;  // the lanes 1, 0, 2, 3

inline double doubleOfFloat(Oop object) {
    if constexpr (SwapsFloatWordsInSse) {
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(fieldsOf(object)));
        return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_shuffle_epi32(words, SwappedHalves)));
    }
    uint64_t words = 0;
    std::memcpy(&words, fieldsOf(object), sizeof words);
    return std::bit_cast<double>(std::rotl(words, 32));
}

// For a caller that has seen to the room.
[[gnu::always_inline]] inline Oop placeFloat(double value) {
    const Oop object = placeSmallInstance(wellKnown(WellKnown::FloatClass), FloatByteSize);
    if constexpr (SwapsFloatWordsInSse) {
        const __m128i words = _mm_castpd_si128(_mm_set_sd(value));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(fieldsOf(object)),
                         _mm_shuffle_epi32(words, SwappedHalves));
    } else {
        const uint64_t words = std::rotl(std::bit_cast<uint64_t>(value), 32);
        std::memcpy(fieldsOf(object), &words, sizeof words);
    }
    return object;
}

// These may collect. An integer becomes a SmallInteger if it can, else a large integer of 4 or 8 bytes.
Oop newFloatObject(double value);
Oop newPoint(Oop x, Oop y);
Oop unsigned64ToOop(uint64_t value);
Oop signed64ToOop(int64_t value);

inline Oop unsigned32ToOop(uint32_t value) {
    return value <= MaxSmallInteger ? tagInteger(static_cast<int32_t>(value)) : unsigned64ToOop(value);
}

// The loop uses the next two pairs, and a test followed by a conversion compiles better than an optional
// does.

inline bool isNumber(Oop oop) { return isSmallInteger(oop) || isFloat(oop); }
inline double doubleOfNumber(Oop oop) { return isSmallInteger(oop) ? untagInteger(oop) : doubleOfFloat(oop); }

// A SmallInteger that is not negative, or a LargePositiveInteger of exactly four bytes.
inline bool isUnsigned32(Oop oop) {
    if (isSmallInteger(oop)) [[likely]]
        return untagInteger(oop) >= 0;
    return isInstanceOf(oop, WellKnown::LargePositiveIntegerClass) && bodyByteSize(oop) == WordSize;
}

inline uint32_t wordOfUnsigned32(Oop oop) { return isSmallInteger(oop) ? oop >> 1 : fieldOf(oop, 0); }

// A SmallInteger, or a large integer of exactly four bytes. A magnitude that is too great wraps round.
std::optional<int32_t> asSigned32(Oop oop);
// These two take large integers of up to eight bytes.
std::optional<uint64_t> asUnsigned64(Oop oop);
std::optional<int64_t> asSigned64(Oop oop);

}  // namespace gorvel::core
