// The rules of arithmetic, which the special bytecodes and the primitives share.
//
// onIntegers takes two SmallIntegers and answers a third, or 0 when there is none to answer. Where it can,
// it works on the tagged words: 2a + 1 and 2b + 1 overflow 32 bits just when a and b overflow 31.
#pragma once

#include <cstdint>
#include <type_traits>

#include "gorvel/oop.h"

namespace gorvel::core {

constexpr bool areSmallIntegers(Oop a, Oop b) { return isSmallInteger(a & b); }
constexpr int32_t signedWord(Oop oop) { return static_cast<int32_t>(oop); }
constexpr Oop smallIntegerOrNone(int32_t value) { return fitsSmallInteger(value) ? tagInteger(value) : 0; }

struct Addition {
    static Oop onIntegers(Oop a, Oop b) {
        int32_t sum = 0;
        if (__builtin_add_overflow(signedWord(a - 1), signedWord(b), &sum)) return 0;
        if (sum == 0) __builtin_unreachable();  // it is odd, and knowing so spares the caller's test
        return static_cast<Oop>(sum);
    }
    static double onFloats(double a, double b) { return a + b; }
};

struct Subtraction {
    static Oop onIntegers(Oop a, Oop b) {
        int32_t difference = 0;
        if (__builtin_sub_overflow(signedWord(a), signedWord(b), &difference)) return 0;
        return static_cast<Oop>(difference) | 1;
    }
    static double onFloats(double a, double b) { return a - b; }
};

struct Multiplication {
    static Oop onIntegers(Oop a, Oop b) {
        int32_t product = 0;
        if (__builtin_mul_overflow(signedWord(a - 1), untagInteger(b), &product)) return 0;
        return static_cast<Oop>(product) | 1;
    }
    static double onFloats(double a, double b) { return a * b; }
};

// Integers divide only without a remainder.
struct Division {
    static Oop onIntegers(Oop a, Oop b) {
        if (b == tagInteger(0) || untagInteger(a) % untagInteger(b) != 0) return 0;
        return smallIntegerOrNone(untagInteger(a) / untagInteger(b));
    }
    static double onFloats(double a, double b) { return a / b; }
};

template <class Operation>
constexpr bool takesFloatArgument(double argument) {
    return !std::is_same_v<Operation, Division> || argument != 0.0;
}

struct TruncatedQuotient {
    static Oop onIntegers(Oop a, Oop b) {
        return b == tagInteger(0) ? 0 : smallIntegerOrNone(untagInteger(a) / untagInteger(b));
    }
};

// Whether truncating division, which left this remainder, has rounded up.
constexpr bool roundedUp(int32_t remainder, int32_t divisor) {
    return remainder != 0 && (remainder ^ divisor) < 0;
}

struct FlooredQuotient {
    static Oop onIntegers(Oop a, Oop b) {
        const int32_t divisor = untagInteger(b);
        if (divisor == 0) return 0;
        return smallIntegerOrNone(untagInteger(a) / divisor -
                                  (roundedUp(untagInteger(a) % divisor, divisor) ? 1 : 0));
    }
};

struct FlooredModulo {
    static Oop onIntegers(Oop a, Oop b) {
        const int32_t divisor = untagInteger(b);
        if (divisor == 0) return 0;
        const int32_t remainder = untagInteger(a) % divisor;
        return tagInteger(roundedUp(remainder, divisor) ? remainder + divisor : remainder);
    }
};

// The comparisons work on doubles and on tagged words alike. Three of them are the negations of the others,
// and so hold for not-a-number; images count on that.
struct Less {
    static bool holds(auto a, auto b) { return a < b; }
};
struct Greater {
    static bool holds(auto a, auto b) { return a > b; }
};
struct Equal {
    static bool holds(auto a, auto b) { return a == b; }
};
template <class Comparison>
struct Not {
    static bool holds(auto a, auto b) { return !Comparison::holds(a, b); }
};

// A positive count shifts left, and must lose no set bit. Neither direction goes beyond 31 places.
constexpr bool canShiftExactly(uint32_t word, int32_t count) {
    return count >= -31 && count <= 31 && (count < 0 || word << count >> count == word);
}

}  // namespace gorvel::core
