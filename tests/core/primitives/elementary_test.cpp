// The elementary functions of Float, on awkward arguments against their correctly rounded values, and on many
// arguments for the bits that every build must agree on.
#include "core/primitives/elementary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/core/primitives/elementary_cases.h"

namespace gorvel::core {
namespace {

// Checks sine, arctangent, naturalLogarithm and exponential in three ways. A table of hard
// arguments allows one ulp of error, special values such as infinities and signed zeros must come
// out exactly, and digests over generated arguments pin down every bit of the results. The first
// and last tests lean on ulpDistance, bitsOf and arguments, so a change to those helpers changes
// what is being tested here.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The sine cases near pi show why the argument must be reduced with many more bits of pi than a
// double holds. The double nearest pi, 0x1.921fb54442d18p+1, falls short of pi by about
// 0x1.1a62633145c07p-53, and that shortfall is its sine; reduction by the double itself would give
// 0. Doubling the argument doubles the shortfall, and at 2^9 times pi it has grown to p-44, with
// the sign turned because the argument now lies just below an even multiple.
TEST(Elementary, AwkwardArgumentsAreWithinAnUlpOfTheTrueValue) {
    struct Case {
        double (*function)(double);
        double x;
        // May be infinite or zero. Exp of 0x1.62e42fefa39efp+9 is still finite, while the next
        // double up overflows; exp of -0x1.74910d52d3051p+9 is the smallest subnormal, and the
        // next double down gives 0.
        double correctlyRounded;
    };
    // The correctly rounded values, worked out to many more bits: near multiples of pi/2 up to the largest
    // double (among them the nearest to one of all), at the ends of the reductions, and where exp and
    // log meet the subnormals and overflow.
    const Case cases[] = {
        // sine
        {sine, 0x1p-30, 0x1p-30},
        {sine, -0x0.0000000000001p-1022, -0x0.0000000000001p-1022},
        {sine, 0x1p-1022, 0x1p-1022},
        {sine, 0x1.921fb54442d18p-1, 0x1.6a09e667f3bccp-1},
        {sine, 0x1.921fb54442d18p+0, 0x1p+0},
        {sine, 0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53},
        {sine, -0x1.921fb54442d18p+1, -0x1.1a62633145c07p-53},
        {sine, 0x1.2d97c7f3321d2p+2, -0x1p+0},
        {sine, 0x1.921fb54442d18p+2, -0x1.1a62633145c07p-52},
        {sine, 0x1.921fb54442d18p+10, -0x1.1a62633145c07p-44},
        {sine, 0x1.921fb54442d18p+19, -0x1.1a62633145c07p-35},
        {sine, 0x1.921fb54442d18p+20, -0x1.1a62633145c07p-34},
        {sine, 0x1.fffff8p+19, 0x1.633156c9d2a04p-4},
        {sine, 0x1p+20, 0x1.526ccb2fc8656p-2},
        {sine, 0x1.921fb54442d18p+52, -0x1.16d19f4c9c64dp-2},
        {sine, 0x1.0f0cf064dd592p+73, -0x1.b453ab76bf397p-1},
        {sine, -0x1.0f0cf064dd592p+73, 0x1.b453ab76bf397p-1},
        {sine, 0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1},
        {sine, 0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8},
        {sine, 0x1.6ac5b262ca1ffp+849, 0x1p+0},
        {sine, 0x1.5ac1f5d4b5ccdp+29, -0x1.f1fe373d849d7p-4},
        {sine, 0x1.63p+8, -0x1.f9bd0307d1de3p-16},
        {sine, 0x1.9639p+16, -0x1.40efdf1eb8de7p-16},
        // arctangent
        {arctangent, 0x1p-30, 0x1p-30},
        {arctangent, -0x0.0000000000001p-1022, -0x0.0000000000001p-1022},
        {arctangent, 0x1p-1022, 0x1p-1022},
        {arctangent, 0x1p-5, 0x1.ffd55bba97625p-6},
        {arctangent, 0x1p-4, 0x1.ff55bb72cfdeap-5},
        {arctangent, 0x1p-1, 0x1.dac670561bb4fp-2},
        {arctangent, 0x1.fffffffffdcd1p-1, 0x1.921fb54441b81p-1},
        {arctangent, 0x1p+0, 0x1.921fb54442d18p-1},
        {arctangent, -0x1p+0, -0x1.921fb54442d18p-1},
        {arctangent, 0x1.00000000001c2p+0, 0x1.921fb54442edap-1},
        {arctangent, 0x1p+1, 0x1.1b6e192ebbe44p+0},
        {arctangent, 0x1.2a05f2p+33, 0x1.921fb543d4dep+0},
        {arctangent, -0x1.1c37937e08p+53, -0x1.921fb54442d18p+0},
        {arctangent, 0x1p+60, 0x1.921fb54442d18p+0},
        {arctangent, 0x1p+61, 0x1.921fb54442d18p+0},
        {arctangent, 0x1.fffffffffffffp+1023, 0x1.921fb54442d18p+0},
        // naturalLogarithm
        {naturalLogarithm, 0x0.0000000000001p-1022, -0x1.74385446d71c3p+9},
        {naturalLogarithm, 0x1p-1022, -0x1.6232bdd7abcd2p+9},
        {naturalLogarithm, 0x1.fffffffffffffp-1, -0x1p-53},
        {naturalLogarithm, 0x1p+0, 0x0p+0},
        {naturalLogarithm, 0x1.0000000000001p+0, 0x1.fffffffffffffp-53},
        {naturalLogarithm, 0x1.6a09e667f3bcdp+0, 0x1.62e42fefa39fp-2},
        {naturalLogarithm, 0x1.6a09e667f3bcep+0, 0x1.62e42fefa39f3p-2},
        {naturalLogarithm, 0x1p-1, -0x1.62e42fefa39efp-1},
        {naturalLogarithm, 0x1p+1, 0x1.62e42fefa39efp-1},
        {naturalLogarithm, 0x1.4p+3, 0x1.26bb1bbb55516p+1},
        {naturalLogarithm, 0x1.5bf0a8b145769p+1, 0x1p+0},
        {naturalLogarithm, 0x1.56e1fc2f8f359p-997, -0x1.5963447f87fb5p+9},
        {naturalLogarithm, 0x1.7e43c8800759cp+996, 0x1.5963447f87fb5p+9},
        {naturalLogarithm, 0x1.fffffffffffffp+1023, 0x1.62e42fefa39efp+9},
        // exponential
        {exponential, 0x0.0000000000001p-1022, 0x1p+0},
        {exponential, -0x1p-60, 0x1p+0},
        {exponential, 0x1p-54, 0x1p+0},
        {exponential, 0x1p+0, 0x1.5bf0a8b145769p+1},
        {exponential, -0x1p+0, 0x1.78b56362cef38p-2},
        {exponential, 0x1.62e42fefa39efp-1, 0x1p+1},
        {exponential, 0x1.4p+3, 0x1.5829dcf95056p+14},
        {exponential, 0x1.9p+6, 0x1.3494a9b171bf5p+144},
        {exponential, 0x1.62e42fefa39efp+9, 0x1.fffffffffff2ap+1023},
        {exponential, 0x1.62e42fefa39fp+9, infinity},
        {exponential, -0x1.6232bdd7abcd2p+9, 0x1.000000000007cp-1022},
        {exponential, -0x1.6232bdd7abcd3p+9, 0x0.ffffffffffe7cp-1022},
        {exponential, -0x1.74385446d71c3p+9, 0x0.0000000000001p-1022},
        {exponential, -0x1.74910d52d3051p+9, 0x0.0000000000001p-1022},
        {exponential, -0x1.74910d52d3052p+9, 0x0p+0},
        {exponential, -0x1.748p+9, 0x0.0000000000001p-1022},
        {exponential, -0x1.72p+9, 0x0.0000000000055p-1022},
    };
    for (const Case& c : cases) {
        const double result = c.function(c.x);
        // Infinity is one step past the largest double in ulpDistance, and zero one step from the
        // smallest subnormal, so either neighbour passes at those borders. A NaN is UINT64_MAX
        // away from a number and fails. The loop goes on after a failure, so one run lists all the
        // cases that miss.
        EXPECT_LE(ulpDistance(result, c.correctlyRounded), 1u)
            << std::hexfloat << c.x << " gives " << result << ", not " << c.correctlyRounded;
    }
}

TEST(Elementary, SpecialArguments) {
    for (double (*function)(double) : {sine, arctangent, naturalLogarithm, exponential}) {
        // A NaN is unequal even to itself, so the result has to be tested with isnan.
        EXPECT_TRUE(std::isnan(function(nan)));
    }
    EXPECT_TRUE(std::isnan(sine(infinity)));
    EXPECT_TRUE(std::isnan(sine(-infinity)));
    // The double nearest pi/2 is demanded exactly, without the ulp allowed above.
    EXPECT_EQ(arctangent(infinity), 0x1.921fb54442d18p+0);
    EXPECT_EQ(arctangent(-infinity), -0x1.921fb54442d18p+0);
    EXPECT_TRUE(std::isnan(naturalLogarithm(-1.0)));
    EXPECT_TRUE(std::isnan(naturalLogarithm(-infinity)));
    EXPECT_EQ(naturalLogarithm(0.0), -infinity);
    // Negative zero counts as zero here and not as a negative number, which would give NaN as -1.0
    // does.
    EXPECT_EQ(naturalLogarithm(-0.0), -infinity);
    EXPECT_EQ(naturalLogarithm(infinity), infinity);
    EXPECT_EQ(exponential(infinity), infinity);
    EXPECT_EQ(exponential(-infinity), 0.0);
    for (double (*function)(double) : {sine, arctangent}) {
        // Comparison with == can't tell -0.0 from 0.0, and ulpDistance treats them alike too, so
        // the sign bit is read directly.
        EXPECT_TRUE(std::signbit(function(-0.0)));
        EXPECT_FALSE(std::signbit(function(0.0)));
    }
    EXPECT_EQ(exponential(-0.0), 1.0);
}

// Digests of the results on a spread of arguments, taken from a Linux build: a build whose compiler or
// library changed a single bit of one of them disagrees here.
TEST(Elementary, EveryBuildAnswersTheSameBits) {
    struct Case {
        double (*function)(double);
        ArgumentKind kind;
        // Holds only for this function, this kind and the 20000 arguments below. Another seed,
        // count or order in arguments would change it even if the function stayed the same.
        std::uint64_t digest;
    };
    const Case cases[] = {
        {sine, ArgumentKind::any, 214437208286294420u},
        {sine, ArgumentKind::moderate, 6521979441079952345u},
        {arctangent, ArgumentKind::any, 12847319731724968388u},
        {naturalLogarithm, ArgumentKind::positive, 8741482875172341280u},
        {exponential, ArgumentKind::exponent, 4812587421733604932u},
    };
    for (const Case& c : cases) {
        std::uint64_t digest = 14695981039346656037u;
        for (const double x : arguments(c.kind, 20000)) {
            // Multiplication by an odd number modulo 2^64 loses nothing, so if a single result
            // differs, the digest differs from there to the end. The order of the results counts
            // as well. Unlike ulpDistance, bitsOf tells the two zeros apart. The kinds yield
            // finite arguments, and positive keeps negative numbers from the logarithm, so no NaN
            // with its variable bits should enter the digest.
            digest = (digest ^ bitsOf(c.function(x))) * 1099511628211u;
        }
        // The kind prints as its place in ArgumentKind, from 0 for any to 3 for exponent.
        EXPECT_EQ(digest, c.digest) << "for kind " << static_cast<int>(c.kind);
    }
}

}  // namespace
}  // namespace gorvel::core
