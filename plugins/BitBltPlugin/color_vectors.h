// The arithmetic of color.h on four colours at a time, each in a 32-bit lane of an SSE2 register.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "color.h"

namespace gorvel::bitblt {

using Vector = __m128i;
constexpr int32_t Lanes = 4;

inline Vector loadVector(const uint32_t* words) {
    return _mm_loadu_si128(reinterpret_cast<const Vector*>(words));
}
inline void storeVector(uint32_t* words, Vector vector) {
    _mm_storeu_si128(reinterpret_cast<Vector*>(words), vector);
}

inline Vector inEveryLane(uint32_t word) { return _mm_set1_epi32(static_cast<int>(word)); }
inline Vector masked(Vector vector, uint32_t mask) { return _mm_and_si128(vector, inEveryLane(mask)); }

// Tests answer all ones in the lanes where they hold.
inline Vector isZero(Vector vector) { return _mm_cmpeq_epi32(vector, _mm_setzero_si128()); }
inline Vector isClear(Vector colors) { return isZero(masked(colors, AlphaMask)); }
inline Vector isOpaque(Vector colors) { return isZero(_mm_andnot_si128(colors, inEveryLane(AlphaMask))); }
inline bool holdsEverywhere(Vector test) { return _mm_movemask_epi8(test) == 0xFFFF; }

// Makes the order of 16-bit pixels in their words the order of addresses, or the other way round.
inline Vector swappedHalves(Vector words) {
    constexpr int Swap = _MM_SHUFFLE(2, 3, 0, 1);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(words, Swap), Swap);
}

inline Vector widened(Vector pixels) {
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(masked(pixels, RedMask16), 9),
                                     _mm_slli_epi32(masked(pixels, GreenMask16), 6)),
                        _mm_slli_epi32(masked(pixels, BlueMask16), 3));
}

// The top five bits of red, green and blue. One multiplication brings red and blue into line with green.
inline Vector narrowed(Vector colors) {
    const Vector redAndBlue = _mm_madd_epi16(masked(colors, 0xF800F8), inEveryLane(1 << 13 << 16 | 1 << 3));
    return _mm_srli_epi32(_mm_or_si128(redAndBlue, masked(colors, 0xF800)), 6);
}

// Unlike the function for one colour, this one lets a clear source colour change nothing.
inline Vector blendedOver(Vector source, Vector destination) {
    const Vector skipped = isClear(source);
    const Vector transparency = _mm_xor_si128(_mm_srli_epi32(source, AlphaShift), inEveryLane(Opaque));
    // In 256ths, and all 256 of them where the source is clear.
    const Vector share = _mm_sub_epi32(transparency, skipped);
    const Vector shares = _mm_or_si128(share, _mm_slli_epi32(share, 16));
    const Vector redAndBlue = _mm_srli_epi16(_mm_mullo_epi16(masked(destination, 0x00FF00FF), shares), 8);
    const Vector alphaAndGreen = masked(_mm_mullo_epi16(_mm_srli_epi16(destination, 8), shares), 0xFF00FF00);
    return _mm_adds_epu8(_mm_or_si128(redAndBlue, alphaAndGreen), _mm_andnot_si128(skipped, source));
}

}  // namespace gorvel::bitblt
