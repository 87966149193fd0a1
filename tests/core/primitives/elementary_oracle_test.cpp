// The elementary functions against a multiple-precision library's correctly rounded values.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <iostream>

#include "core/primitives/elementary.h"
#include "tests/core/primitives/elementary_cases.h"

namespace gorvel::core {
namespace {

using OracleFunction = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

// Compares each elementary function with MPFR, on generated arguments and on doubles close to
// multiples of pi/2. SetUp narrows MPFR's exponent range to that of a double, which
// correctlyRounded relies on for subnormal and overflowing results, and TearDown widens it again.
// The test allows one ulp of error on any argument and counts how often a result misses the
// correctly rounded value.
class ElementaryOracle : public testing::Test {
protected:
    void SetUp() override {
        // Doubles' range, so that results in the subnormals round as a double's do.
        mpfr_set_emin(-1073);
        // MPFR's significands lie in [1/2, 1), so the smallest subnormal, 2^-1074, has exponent
        // -1073, and the largest double has exponent 1024.
        mpfr_set_emax(1024);
        mpfr_inits2(53, x_, y_, static_cast<mpfr_ptr>(nullptr));
    }
    void TearDown() override {
        mpfr_clears(x_, y_, static_cast<mpfr_ptr>(nullptr));
        // The exponent range is MPFR's own state and outlives the fixture, so it must be reset for
        // whatever runs next.
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }

    double correctlyRounded(OracleFunction function, double x) {
        mpfr_set_d(x_, x, MPFR_RNDN);
        const int inexact = function(y_, x_, MPFR_RNDN);
        // The function has already rounded to 53 bits, and a subnormal has fewer. The inexact flag
        // tells which way that rounding went, so the second one doesn't round twice.
        mpfr_subnormalize(y_, inexact, MPFR_RNDN);
        return mpfr_get_d(y_, MPFR_RNDN);
    }

    // The doubles nearest k pi/2 and their neighbours, for k spread up to the largest double.
    std::vector<double> nearMultiplesOfHalfPi(int count) {
        mpfr_t product;
        mpfr_init2(product, 2200);
        std::vector<double> result;
        std::uint64_t k = 1;
        for (int i = 0; i < count; ++i) {
            k = k * 6364136223846793005u + 1442695040888963407u;
            mpfr_const_pi(product, MPFR_RNDN);
            // The shift leaves k between 64 bits and 1 bit long, so small and large multiples both
            // occur.
            mpfr_mul_ui(product, product, k >> (i % 64), MPFR_RNDN);
            mpfr_mul_2si(product, product, (i % 3 == 0 ? 0 : i % 990) - 1, MPFR_RNDN);
            const double x = mpfr_get_d(product, MPFR_RNDN);
            // The largest products overflow and are skipped, so the list can be shorter than three
            // times count.
            if (!std::isfinite(x)) continue;
            result.insert(result.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, INFINITY)});
        }
        mpfr_clear(product);
        return result;
    }

    // Scratch values, overwritten by each call of correctlyRounded.
    mpfr_t x_, y_;
};

TEST_F(ElementaryOracle, WithinAnUlpAndNearlyAlwaysCorrectlyRounded) {
    struct Case {
        const char* name;
        double (*function)(double);
        OracleFunction oracle;
        std::vector<double> arguments;
    };
    // Exponents up to 750 either way also take exp past overflow and down to zero, where both
    // sides must agree.
    const Case cases[] = {
        {"sine", sine, mpfr_sin, arguments(ArgumentKind::any, 100000)},
        {"sine", sine, mpfr_sin, arguments(ArgumentKind::moderate, 100000)},
        {"sine", sine, mpfr_sin, nearMultiplesOfHalfPi(30000)},
        {"arctangent", arctangent, mpfr_atan, arguments(ArgumentKind::any, 100000)},
        {"arctangent", arctangent, mpfr_atan, arguments(ArgumentKind::exponent, 100000)},
        {"naturalLogarithm", naturalLogarithm, mpfr_log, arguments(ArgumentKind::positive, 100000)},
        {"exponential", exponential, mpfr_exp, arguments(ArgumentKind::exponent, 100000)},
    };
    for (const Case& c : cases) {
        std::size_t missed = 0;
        std::uint64_t worst = 0;
        for (const double x : c.arguments) {
            const double expected = correctlyRounded(c.oracle, x);
            const std::uint64_t distance = ulpDistance(c.function(x), expected);
            ASSERT_LE(distance, 1u) << c.name << " of " << std::hexfloat << x << " should be " << expected;
            if (distance != 0) ++missed;
            worst = std::max(worst, distance);
        }
        const double missedShare = static_cast<double>(missed) / static_cast<double>(c.arguments.size());
        std::cout << c.name << ": " << c.arguments.size() << " arguments, " << missed
                  << " not correctly rounded, at worst " << worst << " ulp off\n";
        // With 100000 arguments, at most 99 may miss.
        EXPECT_LT(missedShare, 0.001) << c.name;
    }
}

}  // namespace
}  // namespace gorvel::core
