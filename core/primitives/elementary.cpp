// The elementary functions in plain double arithmetic, so that they answer the same bits in every build. A
// value in the making is carried as an unevaluated sum of two doubles, a high part and a small rest, so that
// only the last addition rounds noticeably.
//
// tools/elementary_tables works out every constant below that is not written down exactly (those of pi, ln2,
// sqrt(2) and the series, and the tables) to 2000 bits and prints them, and a test checks that they are the
// same as here. Each is rounded to the nearest double, or to the nearest number of the width that its piece
// is given, ties to even; a value kept in several pieces has the rest, the value less the pieces before,
// rounded in turn as its next piece. The words of 2/pi are its bits, truncated.
#include "core/primitives/elementary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// The results hold only where every operation rounds once to a double, as written: not in x87 registers, not
// fused into a multiply-add, not reordered. The build asks for that, and this file makes sure: it refuses
// fast-math and x87 arithmetic, and turns contraction off itself.
#if defined(__FAST_MATH__) || __FINITE_MATH_ONLY__ || defined(__ASSOCIATIVE_MATH__) || \
    defined(__RECIPROCAL_MATH__)
#error "The elementary functions need exact IEEE arithmetic: compile them without -ffast-math or its parts."
#endif
#if ((defined(__i386__) || defined(__x86_64__)) && !defined(__SSE2_MATH__)) || __FLT_EVAL_METHOD__ != 0
#error "The elementary functions need SSE2 arithmetic without excess precision: -msse2 -mfpmath=sse."
#endif
// Only clang's -ffp-contract=fast overrides the pragma, and nothing announces it. float_control keeps clang
// from reordering under -funsafe-math-optimizations, which it does not announce either.
#if defined(__clang__)
#pragma float_control(precise, on)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace gorvel::core {
namespace {

struct Double2 {
    double high;
    double low;
};

// a + b as its rounded sum and the exact error of that sum.
Double2 twoSum(double a, double b) {
    const double sum = a + b;
    const double bPart = sum - a;
    const double aPart = sum - bPart;
    return {sum, (a - aPart) + (b - bPart)};
}

// The same where a is zero or no smaller in magnitude than b.
Double2 fastTwoSum(double a, double b) {
    const double sum = a + b;
    return {sum, b - (sum - a)};
}

// Multiplying by 2^27 + 1 splits a double into halves of 26 bits.
constexpr double splitter = 0x1p27 + 1;

// a * b as its rounded product and the exact error, each factor split into halves of 26 bits. The factors
// stay below 2^900, so that the split cannot overflow.
Double2 twoProduct(double a, double b) {
    const auto split = [](double value) {
        const double scaled = splitter * value;
        const double high = scaled - (scaled - value);
        return Double2{high, value - high};
    };
    const double product = a * b;
    const Double2 x = split(a);
    const Double2 y = split(b);
    return {product, ((x.high * y.high - product) + x.high * y.low + x.low * y.high) + x.low * y.low};
}

// c[0] + z * (c[1] + z * (...)).
template <std::size_t count>
double polynomial(double z, const double (&c)[count]) {
    double sum = c[count - 1];
    for (std::size_t i = count - 1; i-- > 0;) sum = c[i] + z * sum;
    return sum;
}

std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double fromBits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 2^n, for a normal power.
double power2(int n) { return fromBits(static_cast<std::uint64_t>(n + 1023) << 52); }

// y * 2^n in at most two exact steps and a last one that rounds, for y near 1 and n of any size.
double scaled(double y, int n) {
    if (n > 1000) return y * power2(1000) * power2(n - 1000);
    if (n < -1000) return y * power2(-1000) * power2(n + 1000);
    return y * power2(n);
}

// Added to a value below 2^51 in magnitude, it leaves no bits after the binary point.
constexpr double integerShift = 0x1.8p52;

// The nearest integer to a value below 2^51 in magnitude.
double nearestInteger(double value) { return (value + integerShift) - integerShift; }

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double twoOverPi = 0x1.45f306dc9c883p-1;
constexpr Double2 piOverTwo = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54};
constexpr double piOverFour = 0x1.921fb54442d18p-1;

// Sine and cosine
// -------------------------------------------------------------------------------------------------

// Sine and cosine of r = high + low, |r| a little over pi/4 at most. The Taylor series' terms left out are
// below 2^-60 of the result. Sine's largest term, -r^3/6, is worked out to twice the precision.
double sineKernel(Double2 r) {
    static constexpr double c[] = {1.0 / 120,
                                   -1.0 / 5040,
                                   1.0 / 362880,
                                   -1.0 / 39916800,
                                   1.0 / 6227020800,
                                   -1.0 / 1307674368000,
                                   1.0 / 355687428096000,
                                   -1.0 / 121645100408832000,
                                   1.0 / 51090942171709440000.0};
    constexpr Double2 sixth = {0x1.5555555555555p-3, 0x1.5555555555555p-57};
    const double x = r.high;
    const Double2 square = twoProduct(x, x);
    const double z = square.high;
    const Double2 cube = twoProduct(x, z);
    const Double2 term = twoProduct(cube.high, -sixth.high);
    const double rest = term.low - (cube.low + x * square.low) * sixth.high - cube.high * sixth.low +
                        cube.high * z * polynomial(z, c) + r.low * (1.0 - z * (0.5 - z * (1.0 / 24)));
    const Double2 sum = twoSum(x, term.high);
    return sum.high + (sum.low + rest);
}

double cosineKernel(Double2 r) {
    static constexpr double c[] = {
        -1.0 / 720,         1.0 / 40320,          -1.0 / 3628800,          1.0 / 479001600,
        -1.0 / 87178291200, 1.0 / 20922789888000, -1.0 / 6402373705728000, 1.0 / 2432902008176640000.0};
    constexpr Double2 twentyFourth = {0x1.5555555555555p-5, 0x1.5555555555555p-59};
    const Double2 square = twoProduct(r.high, r.high);
    const double z = square.high;
    const double half = 0.5 * z;
    const double w = 1.0 - half;
    const double error = (1.0 - w) - half;
    const Double2 fourth = twoProduct(z, z);
    const Double2 term = twoProduct(fourth.high, twentyFourth.high);
    const double rest = term.low + (fourth.low + 2.0 * z * square.low) * twentyFourth.high +
                        fourth.high * twentyFourth.low + fourth.high * z * polynomial(z, c) -
                        0.5 * square.low - r.high * r.low * (1.0 - z * (1.0 / 6));
    const Double2 sum = twoSum(w, term.high);
    return sum.high + (sum.low + (error + rest));
}

struct Reduced {
    Double2 r;            // x - n pi/2
    std::uint32_t n = 0;  // modulo 4
};

// Below moderateLimit, n < 2^20 and n pi/2 is taken from four pieces of pi/2. The first three are rounded to
// 33 bits (31, 32 and 28 of them significant), so that their multiples by n are exact; the four leave out
// less than 2^-159 of pi/2, so less than 2^-140 of n pi/2.
constexpr double moderateLimit = 0x1p20;

Reduced reduceModerate(double x) {
    static constexpr double halfPiPieces[] = {0x1.921fb544p+0, 0x1.0b4611a6p-34, 0x1.3198a2ep-69,
                                              0x1.b839a252049c1p-104};
    const double n = nearestInteger(x * twoOverPi);
    const Double2 first = twoSum(x - n * halfPiPieces[0], -n * halfPiPieces[1]);
    const Double2 second = twoSum(first.high, -n * halfPiPieces[2]);
    const Double2 r = fastTwoSum(second.high, (first.low + second.low) - n * halfPiPieces[3]);
    return {r, static_cast<std::uint32_t>(static_cast<std::int64_t>(n) & 3)};
}

// The bits of 2/pi after the binary point, 32 to a word: the 37 words that the largest double reads.
constexpr std::uint32_t twoOverPiBits[] = {
    0xa2f9836eu, 0x4e441529u, 0xfc2757d1u, 0xf534ddc0u, 0xdb629599u, 0x3c439041u, 0xfe5163abu, 0xdebbc561u,
    0xb7246e3au, 0x424dd2e0u, 0x06492eeau, 0x09d1921cu, 0xfe1deb1cu, 0xb129a73eu, 0xe88235f5u, 0x2ebb4484u,
    0xe99c7026u, 0xb45f7e41u, 0x3991d639u, 0x835339f4u, 0x9c845f8bu, 0xbdf9283bu, 0x1ff897ffu, 0xde05980fu,
    0xef2f118bu, 0x5a0a6d1fu, 0x6d367ecfu, 0x27cb09b7u, 0x4f463f66u, 0x9e5fea2du, 0x7527bac7u, 0xebe5f17bu,
    0x3d0739f7u, 0x8a5292eau, 0x6bfb5fb1u, 0x1f8d5d08u, 0x56033046u,
};

// Above, x = m 2^e is multiplied exactly by the 224 bits of 2/pi that matter: those of weight 2^(2-e) and
// above only add multiples of 4 to x 2/pi, and those past the ones taken change its fraction by less than
// 2^-130.
Reduced reduceHuge(double x) {
    const std::uint64_t bits = bitsOf(x);
    const int e = static_cast<int>(bits >> 52) - 1075;
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int first = e > 2 ? (e - 2) / 32 : 0;
    constexpr int words = 7;
    constexpr int limbCount = words + 2;
    std::uint32_t limbs[limbCount] = {};
    const auto add = [&limbs](int at, std::uint64_t value) {
        for (; value != 0 && at < limbCount; ++at) {
            value += limbs[at];
            limbs[at] = static_cast<std::uint32_t>(value);
            value >>= 32;
        }
    };
    for (int k = 0; k < words; ++k) {
        const std::uint64_t word = twoOverPiBits[first + k];
        add(words - 1 - k, (m & 0xffffffffu) * word);
        add(words - k, (m >> 32) * word);
    }
    // The product has its binary point at bit 'point'.
    const int point = 32 * (first + words) - e;
    const auto bitsAt = [&limbs](int low) {
        const auto limb = [&limbs](int i) { return i < limbCount ? std::uint64_t{limbs[i]} : 0; };
        const int i = low / 32;
        const int shift = low % 32;
        const std::uint64_t pair = limb(i) | limb(i + 1) << 32;
        return shift == 0 ? pair : (pair >> shift) | limb(i + 2) << (64 - shift);
    };
    std::uint32_t n = static_cast<std::uint32_t>(bitsAt(point)) & 3;
    std::uint64_t high = bitsAt(point - 64);
    std::uint64_t low = bitsAt(point - 128);
    const bool negative = (high >> 63) != 0;
    if (negative) {
        n = (n + 1) & 3;
        low = ~low + 1;
        high = ~high + (low == 0 ? 1 : 0);
    }
    // Normalise the 128 bits of the fraction taken, and split them into a double of the first 53 and one of
    // the next 53, zeros shifted in at the end: only the bits after the leading zeros are meaningful. The
    // double nearest a multiple of pi/2, 0x1.6ac5b262ca1ffp+849, has a fraction of 2^-61.5, which leaves 67
    // bits and r good to 2^-68 of itself; so the bits are never all zero.
    int exponent = -64;
    if (high == 0) {
        high = low;
        low = 0;
        exponent -= 64;
    }
    const int zeros = std::countl_zero(high);
    if (zeros > 0) {
        high = (high << zeros) | (low >> (64 - zeros));
        low <<= zeros;
    }
    exponent -= zeros;
    const double fractionHigh = static_cast<double>(high >> 11) * power2(exponent + 11);
    const double fractionLow =
        static_cast<double>(((high & 0x7ff) << 42) | (low >> 22)) * power2(exponent - 42);
    const Double2 product = twoProduct(fractionHigh, piOverTwo.high);
    Double2 r =
        fastTwoSum(product.high, product.low + (fractionHigh * piOverTwo.low + fractionLow * piOverTwo.high));
    if (negative) r = {-r.high, -r.low};
    return {r, n};
}

// Arctangent
// ------------------------------------------------------------------------------------------------------

// atan(k/16) for k = 1 to 16.
constexpr Double2 arctangents[] = {
    {0x1.ff55bb72cfdeap-5, -0x1.c934d86d23f1dp-60},  // 1/16
    {0x1.fd5ba9aac2f6ep-4, -0x1.cd37686760c17p-59},  // 2/16
    {0x1.7b97b4bce5b02p-3, 0x1.347b0b4f881cap-58},   // 3/16
    {0x1.f5b75f92c80ddp-3, 0x1.8ab6e3cf7afbdp-57},   // 4/16
    {0x1.362773707ebccp-2, -0x1.963a544b672d8p-57},  // 5/16
    {0x1.6f61941e4def1p-2, -0x1.c63aae6f6e918p-56},  // 6/16
    {0x1.a64eec3cc23fdp-2, -0x1.24dec1b50b7ffp-56},  // 7/16
    {0x1.dac670561bb4fp-2, 0x1.a2b7f222f65e2p-56},   // 8/16
    {0x1.0657e94db30dp-1, -0x1.d5b495f6349e6p-56},   // 9/16
    {0x1.1e00babdefeb4p-1, -0x1.928df287a668fp-58},  // 10/16
    {0x1.345f01cce37bbp-1, 0x1.1021137c71102p-55},   // 11/16
    {0x1.4978fa3269ee1p-1, 0x1.2419a87f2a458p-56},   // 12/16
    {0x1.5d58987169b18p-1, 0x1.0028e4bc5e7cap-57},   // 13/16
    {0x1.700a7c5784634p-1, -0x1.8c34d25aadef6p-56},  // 14/16
    {0x1.819d0b7158a4dp-1, -0x1.bf76229d3b917p-56},  // 15/16
    {0x1.921fb54442d18p-1, 0x1.1a62633145c07p-55},   // 16/16
};

// atan(v) for 0 <= v <= 1: atan(c) + atan((v - c) / (1 + v c)) with c the nearest sixteenth, so that the
// series runs on less than 1/32.
Double2 arctangentKernel(Double2 v) {
    static constexpr double c[] = {-1.0 / 3, 1.0 / 5, -1.0 / 7, 1.0 / 9, -1.0 / 11, 1.0 / 13};
    const int k = static_cast<int>(nearestInteger(v.high * 16.0));
    Double2 t = v;
    Double2 base = {0.0, 0.0};
    if (k > 0) {
        const double centre = k / 16.0;
        const Double2 numerator = twoSum(v.high - centre, v.low);
        const Double2 product = twoProduct(v.high, centre);
        Double2 denominator = fastTwoSum(1.0, product.high);
        denominator = fastTwoSum(denominator.high, denominator.low + (product.low + v.low * centre));
        const double quotient = numerator.high / denominator.high;
        const Double2 back = twoProduct(quotient, denominator.high);
        const double remainder =
            ((numerator.high - back.high) - back.low) + (numerator.low - quotient * denominator.low);
        t = fastTwoSum(quotient, remainder / denominator.high);
        base = arctangents[k - 1];
    }
    const double z = t.high * t.high;
    const double rest = t.low * (1.0 - z) + t.high * z * polynomial(z, c);
    const Double2 sum = twoSum(base.high, t.high);
    return fastTwoSum(sum.high, sum.low + (base.low + rest));
}

// Exponential and logarithm
// ---------------------------------------------------------------------------------------

// 2^(j/64) for j = 0 to 63.
constexpr Double2 powersOfTwo[] = {
    {0x1p+0, 0x0p+0},                                // 2^(0/64)
    {0x1.02c9a3e778061p+0, -0x1.19083535b085dp-56},  // 2^(1/64)
    {0x1.059b0d3158574p+0, 0x1.d73e2a475b465p-55},   // 2^(2/64)
    {0x1.0874518759bc8p+0, 0x1.186be4bb284ffp-57},   // 2^(3/64)
    {0x1.0b5586cf9890fp+0, 0x1.8a62e4adc610bp-54},   // 2^(4/64)
    {0x1.0e3ec32d3d1a2p+0, 0x1.03a1727c57b53p-59},   // 2^(5/64)
    {0x1.11301d0125b51p+0, -0x1.6c51039449b3ap-54},  // 2^(6/64)
    {0x1.1429aaea92dep+0, -0x1.32fbf9af1369ep-54},   // 2^(7/64)
    {0x1.172b83c7d517bp+0, -0x1.19041b9d78a76p-55},  // 2^(8/64)
    {0x1.1a35beb6fcb75p+0, 0x1.e5b4c7b4968e4p-55},   // 2^(9/64)
    {0x1.1d4873168b9aap+0, 0x1.e016e00a2643cp-54},   // 2^(10/64)
    {0x1.2063b88628cd6p+0, 0x1.dc775814a8495p-55},   // 2^(11/64)
    {0x1.2387a6e756238p+0, 0x1.9b07eb6c70573p-54},   // 2^(12/64)
    {0x1.26b4565e27cddp+0, 0x1.2bd339940e9d9p-55},   // 2^(13/64)
    {0x1.29e9df51fdee1p+0, 0x1.612e8afad1255p-55},   // 2^(14/64)
    {0x1.2d285a6e4030bp+0, 0x1.0024754db41d5p-54},   // 2^(15/64)
    {0x1.306fe0a31b715p+0, 0x1.6f46ad23182e4p-55},   // 2^(16/64)
    {0x1.33c08b26416ffp+0, 0x1.32721843659a6p-54},   // 2^(17/64)
    {0x1.371a7373aa9cbp+0, -0x1.63aeabf42eae2p-54},  // 2^(18/64)
    {0x1.3a7db34e59ff7p+0, -0x1.5e436d661f5e3p-56},  // 2^(19/64)
    {0x1.3dea64c123422p+0, 0x1.ada0911f09ebcp-55},   // 2^(20/64)
    {0x1.4160a21f72e2ap+0, -0x1.ef3691c309278p-58},  // 2^(21/64)
    {0x1.44e086061892dp+0, 0x1.89b7a04ef80dp-59},    // 2^(22/64)
    {0x1.486a2b5c13cdp+0, 0x1.3c1a3b69062fp-56},     // 2^(23/64)
    {0x1.4bfdad5362a27p+0, 0x1.d4397afec42e2p-56},   // 2^(24/64)
    {0x1.4f9b2769d2ca7p+0, -0x1.4b309d25957e3p-54},  // 2^(25/64)
    {0x1.5342b569d4f82p+0, -0x1.07abe1db13cadp-55},  // 2^(26/64)
    {0x1.56f4736b527dap+0, 0x1.9bb2c011d93adp-54},   // 2^(27/64)
    {0x1.5ab07dd485429p+0, 0x1.6324c054647adp-54},   // 2^(28/64)
    {0x1.5e76f15ad2148p+0, 0x1.ba6f93080e65ep-54},   // 2^(29/64)
    {0x1.6247eb03a5585p+0, -0x1.383c17e40b497p-54},  // 2^(30/64)
    {0x1.6623882552225p+0, -0x1.bb60987591c34p-54},  // 2^(31/64)
    {0x1.6a09e667f3bcdp+0, -0x1.bdd3413b26456p-54},  // 2^(32/64)
    {0x1.6dfb23c651a2fp+0, -0x1.bbe3a683c88abp-57},  // 2^(33/64)
    {0x1.71f75e8ec5f74p+0, -0x1.16e4786887a99p-55},  // 2^(34/64)
    {0x1.75feb564267c9p+0, -0x1.0245957316dd3p-54},  // 2^(35/64)
    {0x1.7a11473eb0187p+0, -0x1.41577ee04992fp-55},  // 2^(36/64)
    {0x1.7e2f336cf4e62p+0, 0x1.05d02ba15797ep-56},   // 2^(37/64)
    {0x1.82589994cce13p+0, -0x1.d4c1dd41532d8p-54},  // 2^(38/64)
    {0x1.868d99b4492edp+0, -0x1.fc6f89bd4f6bap-54},  // 2^(39/64)
    {0x1.8ace5422aa0dbp+0, 0x1.6e9f156864b27p-54},   // 2^(40/64)
    {0x1.8f1ae99157736p+0, 0x1.5cc13a2e3976cp-55},   // 2^(41/64)
    {0x1.93737b0cdc5e5p+0, -0x1.75fc781b57ebcp-57},  // 2^(42/64)
    {0x1.97d829fde4e5p+0, -0x1.d185b7c1b85d1p-54},   // 2^(43/64)
    {0x1.9c49182a3f09p+0, 0x1.c7c46b071f2bep-56},    // 2^(44/64)
    {0x1.a0c667b5de565p+0, -0x1.359495d1cd533p-54},  // 2^(45/64)
    {0x1.a5503b23e255dp+0, -0x1.d2f6edb8d41e1p-54},  // 2^(46/64)
    {0x1.a9e6b5579fdbfp+0, 0x1.0fac90ef7fd31p-54},   // 2^(47/64)
    {0x1.ae89f995ad3adp+0, 0x1.7a1cd345dcc81p-54},   // 2^(48/64)
    {0x1.b33a2b84f15fbp+0, -0x1.2805e3084d708p-57},  // 2^(49/64)
    {0x1.b7f76f2fb5e47p+0, -0x1.5584f7e54ac3bp-56},  // 2^(50/64)
    {0x1.bcc1e904bc1d2p+0, 0x1.23dd07a2d9e84p-55},   // 2^(51/64)
    {0x1.c199bdd85529cp+0, 0x1.11065895048ddp-55},   // 2^(52/64)
    {0x1.c67f12e57d14bp+0, 0x1.2884dff483cadp-54},   // 2^(53/64)
    {0x1.cb720dcef9069p+0, 0x1.503cbd1e949dbp-56},   // 2^(54/64)
    {0x1.d072d4a07897cp+0, -0x1.cbc3743797a9cp-54},  // 2^(55/64)
    {0x1.d5818dcfba487p+0, 0x1.2ed02d75b3707p-55},   // 2^(56/64)
    {0x1.da9e603db3285p+0, 0x1.c2300696db532p-54},   // 2^(57/64)
    {0x1.dfc97337b9b5fp+0, -0x1.1a5cd4f184b5cp-54},  // 2^(58/64)
    {0x1.e502ee78b3ff6p+0, 0x1.39e8980a9cc8fp-55},   // 2^(59/64)
    {0x1.ea4afa2a490dap+0, -0x1.e9c23179c2893p-54},  // 2^(60/64)
    {0x1.efa1bee615a27p+0, 0x1.dc7f486a4b6bp-54},    // 2^(61/64)
    {0x1.f50765b6e454p+0, 0x1.9d3e12dd8a18bp-54},    // 2^(62/64)
    {0x1.fa7c1819e90d8p+0, 0x1.74853f3a5931ep-55},   // 2^(63/64)
};

// Multiples of ln2/64 by the |n| < 2^17 of arguments that neither overflow nor underflow are exact, since its
// first piece is rounded to 36 bits.
constexpr Double2 ln2Over64 = {0x1.62e42fefap-7, 0x1.cf79abc9e3b3ap-46};
constexpr double sixtyFourOverLn2 = 0x1.71547652b82fep+6;

// Beyond these, exp(x) overflows (from x = 709.78) or rounds to zero (below -745.13).
constexpr double exponentialOverflow = 710.0;
constexpr double exponentialUnderflow = -746.0;

// Multiples of ln2 by an exponent are exact, since its first piece is rounded to 42 bits.
constexpr Double2 ln2 = {0x1.62e42fefa38p-1, 0x1.ef35793c7673p-45};

// A mantissa is taken into (sqrt(1/2), sqrt(2)], with sqrt(2) rounded.
constexpr double squareRootOfTwo = 0x1.6a09e667f3bcdp+0;

// -log(inverse(j)) for the j nearest 128 m that a mantissa m reaches, 91 to 181, where inverse(j) is 128/j
// rounded to a multiple of 2^-9.
constexpr int firstLogarithmRow = 91;
constexpr Double2 logarithms[] = {
    {-0x1.5d1bdbf5809cap-2, -0x1.4236383dc7fe1p-56},  // -log(0x1.68p+0)
    {-0x1.51aad872df82dp-2, -0x1.3927ac19f55e3p-59},  // -log(0x1.64p+0)
    {-0x1.478cd5959b3d9p-2, -0x1.37e191a12fb48p-58},  // -log(0x1.608p+0)
    {-0x1.3bdd24eb14b6ap-2, -0x1.2da3c6449a7dp-58},   // -log(0x1.5c8p+0)
    {-0x1.31871c9544185p-2, 0x1.51acc4c09b379p-60},   // -log(0x1.59p+0)
    {-0x1.27161913f853dp-2, -0x1.e3ec2ac9676b8p-57},  // -log(0x1.558p+0)
    {-0x1.1c898c16999fbp-2, 0x1.0e5c62aff1c44p-60},   // -log(0x1.52p+0)
    {-0x1.11e0e2dad9cb7p-2, -0x1.dc0cc6917022bp-63},  // -log(0x1.4e8p+0)
    {-0x1.071b85fcd590dp-2, -0x1.d1707f97bde8p-58},   // -log(0x1.4bp+0)
    {-0x1.f871b28955045p-3, -0x1.4ad6c8812d31ap-63},  // -log(0x1.478p+0)
    {-0x1.e598ed5a87e2fp-3, 0x1.a5e78f4c50659p-58},   // -log(0x1.448p+0)
    {-0x1.d293581b6b3e7p-3, 0x1.c04a2aa97ac8ep-58},   // -log(0x1.418p+0)
    {-0x1.bc286742d8cd6p-3, -0x1.4fce744870f55p-58},  // -log(0x1.3ep+0)
    {-0x1.a8becfc882f19p-3, 0x1.e8c37918c39ebp-58},   // -log(0x1.3bp+0)
    {-0x1.9525a9cf456b4p-3, -0x1.d904c1d4e2e26p-57},  // -log(0x1.38p+0)
    {-0x1.815c0a14357ebp-3, 0x1.4be48073a0564p-58},   // -log(0x1.35p+0)
    {-0x1.6d60fe719d21dp-3, 0x1.caae268ecd179p-57},   // -log(0x1.32p+0)
    {-0x1.5c940075972b9p-3, -0x1.adccb73379cc5p-58},  // -log(0x1.2f8p+0)
    {-0x1.483bccce6e3ddp-3, -0x1.29391fb1b4b22p-57},  // -log(0x1.2c8p+0)
    {-0x1.371fc201e8f74p-3, -0x1.de6cb62af18ap-58},   // -log(0x1.2ap+0)
    {-0x1.2266f190a5acbp-3, -0x1.f547bf1809e88p-57},  // -log(0x1.27p+0)
    {-0x1.10f8e422539b1p-3, -0x1.8f798d39f1b7dp-58},  // -log(0x1.248p+0)
    {-0x1.fec9131dbeabbp-4, 0x1.5746b9981b36cp-58},   // -log(0x1.22p+0)
    {-0x1.db5270187d927p-4, -0x1.e15ab8607d2acp-58},  // -log(0x1.1f8p+0)
    {-0x1.b78c82bb0eda1p-4, -0x1.0878cf0327e21p-61},  // -log(0x1.1dp+0)
    {-0x1.9375e55595edep-4, 0x1.e463f9e4dd92p-59},    // -log(0x1.1a8p+0)
    {-0x1.6f0d28ae56b4cp-4, 0x1.906d99184b992p-58},   // -log(0x1.18p+0)
    {-0x1.4a50d3aa1b04p-4, -0x1.ecf768c1dd57bp-61},   // -log(0x1.158p+0)
    {-0x1.2cb0283f5de1fp-4, 0x1.d359a8fde8adep-60},   // -log(0x1.138p+0)
    {-0x1.075983598e471p-4, -0x1.80da5333c45b8p-59},  // -log(0x1.11p+0)
    {-0x1.d276b8adb0b52p-5, -0x1.1e3c53257fd47p-61},  // -log(0x1.0fp+0)
    {-0x1.868a83083f6cfp-5, 0x1.d09a5634943dbp-61},   // -log(0x1.0c8p+0)
    {-0x1.494acc34d911cp-5, -0x1.e295bf491ccc5p-59},  // -log(0x1.0a8p+0)
    {-0x1.0b94f7c196176p-5, -0x1.da43f761f4dc4p-59},  // -log(0x1.088p+0)
    {-0x1.7b91b07d5b11bp-6, 0x1.5b602ace3a51p-60},    // -log(0x1.06p+0)
    {-0x1.fc0a8b0fc03e4p-7, 0x1.83092c59642a1p-62},   // -log(0x1.04p+0)
    {-0x1.fe02a6b106789p-8, 0x1.e44b7e3711ebfp-67},   // -log(0x1.02p+0)
    {-0x0p+0, 0x0p+0},                                // -log(0x1p+0)
    {0x1.010157588de71p-7, 0x1.46662d417cedp-62},     // -log(0x1.fcp-1)
    {0x1.0205658935847p-6, 0x1.27c8e8416e71fp-60},    // -log(0x1.f8p-1)
    {0x1.8492528c8cabfp-6, -0x1.d192d0619fa67p-60},   // -log(0x1.f4p-1)
    {0x1.0415d89e74444p-5, 0x1.c05cf1d753622p-59},    // -log(0x1.fp-1)
    {0x1.35c8bfaa1306bp-5, -0x1.50830a65543a4p-63},   // -log(0x1.edp-1)
    {0x1.788595a3577bap-5, 0x1.e5ef898b67923p-59},    // -log(0x1.e9p-1)
    {0x1.bbcebfc68f42p-5, 0x1.e5cf3a0f56f72p-60},     // -log(0x1.e5p-1)
    {0x1.eea31c006b87cp-5, -0x1.3e4fc93b7b66cp-59},   // -log(0x1.e2p-1)
    {0x1.1973bd1465567p-4, -0x1.7558367a6acf6p-59},   // -log(0x1.dep-1)
    {0x1.333d7f8183f4bp-4, 0x1.a92afc8ef70b1p-58},    // -log(0x1.dbp-1)
    {0x1.55e10050e0384p-4, -0x1.45f9d61c68c1bp-58},   // -log(0x1.d7p-1)
    {0x1.700d30aeac0e1p-4, -0x1.72566212cdd05p-61},   // -log(0x1.d4p-1)
    {0x1.8a6477a91dc29p-4, -0x1.fa83214904842p-59},   // -log(0x1.d1p-1)
    {0x1.a4e7640b1bc38p-4, -0x1.5b5ca203e4259p-58},   // -log(0x1.cep-1)
    {0x1.c885801bc4b23p-4, 0x1.a38cb559a6706p-58},    // -log(0x1.cap-1)
    {0x1.e3707ee30487bp-4, 0x1.09ccecd579d99p-58},    // -log(0x1.c7p-1)
    {0x1.fe89139dbd566p-4, -0x1.ac9f4215f9393p-58},   // -log(0x1.c4p-1)
    {0x1.0ce7ecdccc28dp-3, -0x1.692a0055dc959p-57},   // -log(0x1.c1p-1)
    {0x1.1aa2b7e23f72ap-3, -0x1.c6ef1d9b2ef7ep-59},   // -log(0x1.bep-1)
    {0x1.28753bc11aba5p-3, -0x1.6394d9fa33311p-57},   // -log(0x1.bbp-1)
    {0x1.365fcb0159016p-3, 0x1.7d411a5b944adp-58},    // -log(0x1.b8p-1)
    {0x1.4462b9dc9b3dcp-3, -0x1.629c46c186385p-58},   // -log(0x1.b5p-1)
    {0x1.527e5e4a1b58dp-3, -0x1.71a9682395bfdp-61},   // -log(0x1.b2p-1)
    {0x1.60b3100b09476p-3, -0x1.5b2623e05016bp-58},   // -log(0x1.afp-1)
    {0x1.6f0128b756abcp-3, -0x1.8de59c21e166cp-57},   // -log(0x1.acp-1)
    {0x1.7898d85444c73p-3, 0x1.ef8f6ebcfb201p-58},    // -log(0x1.aap-1)
    {0x1.871213750e994p-3, 0x1.d685f35eea2ap-57},     // -log(0x1.a7p-1)
    {0x1.95a5adcf7017fp-3, 0x1.142c507fb7a3dp-58},    // -log(0x1.a4p-1)
    {0x1.a454082e6ab05p-3, 0x1.df207dc5c34c6p-58},    // -log(0x1.a1p-1)
    {0x1.ae2ca6f672bd4p-3, 0x1.ab5ca9eaa088ap-57},    // -log(0x1.9fp-1)
    {0x1.bd087383bd8adp-3, 0x1.dd355f6a516d7p-60},    // -log(0x1.9cp-1)
    {0x1.c6ffbc6f00f71p-3, -0x1.8e58b2c57a4a5p-57},   // -log(0x1.9ap-1)
    {0x1.d60a17f903515p-3, -0x1.c0df841a71b7ap-57},   // -log(0x1.97p-1)
    {0x1.e020cc6235ab5p-3, 0x1.fea48dd7b81d1p-58},    // -log(0x1.95p-1)
    {0x1.ef5ade4dcffe6p-3, -0x1.08ab2ddc708ap-58},    // -log(0x1.92p-1)
    {0x1.f991c6cb3b379p-3, 0x1.f665066f980a2p-57},    // -log(0x1.9p-1)
    {0x1.047e60cde83b8p-2, -0x1.0779634061cbcp-56},   // -log(0x1.8dp-1)
    {0x1.09aa572e6c6d4p-2, 0x1.43c2e68684d53p-57},    // -log(0x1.8bp-1)
    {0x1.1178e8227e47cp-2, -0x1.0e63a5f01c691p-57},   // -log(0x1.88p-1)
    {0x1.16b5ccbacfb73p-2, 0x1.66fbd28b40935p-56},    // -log(0x1.86p-1)
    {0x1.1bf99635a6b95p-2, -0x1.12aeb84249223p-57},   // -log(0x1.84p-1)
    {0x1.214456d0eb8d4p-2, 0x1.f7ae91aeba60ap-57},    // -log(0x1.82p-1)
    {0x1.2941afb186b7cp-2, -0x1.856e61c51574p-57},    // -log(0x1.7fp-1)
    {0x1.2e9e2bce12286p-2, 0x1.8251a3b83d97ap-62},    // -log(0x1.7dp-1)
    {0x1.3401e12aecba1p-2, -0x1.cd55b8a4746cp-58},    // -log(0x1.7bp-1)
    {0x1.396ce359bbf54p-2, -0x1.ce2b31b31e8bp-58},    // -log(0x1.79p-1)
    {0x1.419b423d5e8c7p-2, 0x1.0dbb243827392p-57},    // -log(0x1.76p-1)
    {0x1.4718dc271c41bp-2, 0x1.8fb4c14c56eefp-60},    // -log(0x1.74p-1)
    {0x1.4c9e09e172c3cp-2, -0x1.123615b147a5dp-58},   // -log(0x1.72p-1)
    {0x1.522ae0738a3d8p-2, -0x1.8f7e9b38a6979p-57},   // -log(0x1.7p-1)
    {0x1.57bf753c8d1fbp-2, -0x1.0908d15f88b63p-57},   // -log(0x1.6ep-1)
    {0x1.5d5bddf595f3p-2, -0x1.6541148cbb8a2p-56},    // -log(0x1.6cp-1)
    {0x1.630030b3aac49p-2, 0x1.dc18ce51fff99p-57},    // -log(0x1.6ap-1)
};

// Below these, x^3/6 and x^3/3 are less than half an ulp of x, so that sin x and atan x round to x. From
// largeArctangent on, atan x = pi/2 - 1/x + ... rounds to pi/2's nearest double.
constexpr double tinySine = 0x1p-26;
constexpr double tinyArctangent = 0x1p-27;
constexpr double largeArctangent = 0x1p60;

}  // namespace

double sine(double x) {
    const double size = std::fabs(x);
    if (!(size < infinity)) return x - x;
    if (size < tinySine) return x;
    if (size <= piOverFour) return sineKernel({x, 0.0});
    const Reduced reduced = size < moderateLimit ? reduceModerate(size) : reduceHuge(size);
    double result = (reduced.n & 1) != 0 ? cosineKernel(reduced.r) : sineKernel(reduced.r);
    if ((reduced.n & 2) != 0) result = -result;
    return x < 0 ? -result : result;
}

double arctangent(double x) {
    if (std::isnan(x)) return x + x;
    const double size = std::fabs(x);
    if (size < tinyArctangent) return x;
    double result = piOverTwo.high;
    if (size <= 1.0) {
        const Double2 a = arctangentKernel({size, 0.0});
        result = a.high + a.low;
    } else if (size < largeArctangent) {
        // pi/2 - atan(1/x), with 1/x to twice the precision.
        const double inverse = 1.0 / size;
        const Double2 back = twoProduct(inverse, size);
        const Double2 a = arctangentKernel(fastTwoSum(inverse, ((1.0 - back.high) - back.low) / size));
        const Double2 difference = twoSum(piOverTwo.high, -a.high);
        result = difference.high + (difference.low + (piOverTwo.low - a.low));
    }
    return x < 0 ? -result : result;
}

// x = (64 m + j) ln2/64 + r, so that exp(x) = 2^m 2^(j/64) exp(r) with |r| <= ln2/128.
double exponential(double x) {
    static constexpr double c[] = {1.0 / 2, 1.0 / 6, 1.0 / 24, 1.0 / 120, 1.0 / 720, 1.0 / 5040};
    if (std::isnan(x)) return x + x;
    if (x > exponentialOverflow) return infinity;
    if (x < exponentialUnderflow) return 0.0;
    const double n = nearestInteger(x * sixtyFourOverLn2);
    const Double2 r = twoSum(x - n * ln2Over64.high, -n * ln2Over64.low);
    const int k = static_cast<int>(n);
    const int j = k & 63;
    const double z = r.high;
    const double beyond = r.low + z * z * polynomial(z, c);  // exp(r) = 1 + z + beyond
    const Double2 power = powersOfTwo[j];
    const Double2 product = twoProduct(power.high, z);
    const Double2 sum = twoSum(power.high, product.high);
    const double rest = product.low + power.high * beyond + power.low * (1.0 + (z + beyond));
    return scaled(sum.high + (sum.low + rest), (k - j) / 64);
}

// x = 2^e m with sqrt(1/2) <= m <= sqrt(2), and m = (1 + r) / inverse(j) for the j nearest 128 m, so that
// log(x) = e ln2 - log(inverse(j)) + log(1 + r) with |r| < 0.008.
double naturalLogarithm(double x) {
    static constexpr double c[] = {-1.0 / 2, 1.0 / 3, -1.0 / 4, 1.0 / 5,
                                   -1.0 / 6, 1.0 / 7, -1.0 / 8, 1.0 / 9};
    if (std::isnan(x)) return x + x;
    if (x < 0) return std::numeric_limits<double>::quiet_NaN();
    if (x == 0) return -infinity;
    if (x == infinity) return x;
    int e = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        e = -54;
    }
    const std::uint64_t bits = bitsOf(x);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = fromBits((bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1023} << 52));
    if (m > squareRootOfTwo) {
        m *= 0.5;
        ++e;
    }
    const int j = static_cast<int>(nearestInteger(m * 128.0));
    const int inverseIn512ths = (65536 + j / 2) / j;  // 2^16 / j, rounded
    const double inverse = inverseIn512ths / 512.0;
    const Double2 product = twoProduct(m, inverse);
    const Double2 r = twoSum(product.high - 1.0, product.low);
    const double z = r.high;
    const double rest = r.low * (1.0 - z) + z * z * polynomial(z, c);
    const Double2 table = logarithms[j - firstLogarithmRow];
    const double exponent = e;
    const Double2 a = twoSum(exponent * ln2.high, table.high);
    const Double2 b = twoSum(a.high, z);
    return b.high + (b.low + (a.low + table.low + exponent * ln2.low + rest));
}

}  // namespace gorvel::core
