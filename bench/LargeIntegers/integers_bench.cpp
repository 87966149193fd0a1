// Whole primitives as a running image calls them, and the bare arithmetic within them, beside GMP.
#include <gmpxx.h>

#include <random>

#include "bench/harness/image_time.h"
#include "bench/harness/suite.h"
#include "plugins/LargeIntegers/magnitude.h"

namespace gorvel::bench {
namespace {

using Digits = std::vector<uint8_t>;

// The fixed seed makes each run time the same numbers. The bytes run from least to most
// significant, and setting the lowest bit of the last keeps it from being zero, so the number has
// its full length and can serve as a divisor. At least 8 bits are needed, since back() requires a
// byte.
Digits digitsOf(size_t bits, unsigned seed) {
    Digits digits(bits / 8);
    std::ranges::generate(digits, std::mt19937{seed});
    digits.back() |= 1;
    return digits;
}

template <auto Operation>
Measure ours(const Digits& a, const Digits& b) {
    // The operands are captured by value because the measure outlives the references.
    // DoNotOptimize keeps the unused result, and with it the work, from being dropped.
    return loop([=](benchmark::State& state) {
        for (auto _ : state) {
            auto result = Operation(a, b);
            benchmark::DoNotOptimize(&result);
        }
    });
}

// The operation takes its arguments in the order of mpz_tdiv_qr: quotient, remainder, dividend,
// divisor. The import reads single bytes, least significant first, before the loop starts. Both
// outputs keep their storage from pass to pass, whereas ours makes a new result each time.
Measure gmp(const Digits& a, const Digits& b, auto operation) {
    return loop([=](benchmark::State& state) {
        mpz_class left, right, result, remainder;
        mpz_import(left.get_mpz_t(), a.size(), -1, 1, 0, 0, a.data());
        mpz_import(right.get_mpz_t(), b.size(), -1, 1, 0, 0, b.data());
        for (auto _ : state)
            operation(result.get_mpz_t(), remainder.get_mpz_t(), left.get_mpz_t(), right.get_mpz_t());
    });
}

// With the send, the checks, the allocation and its share of the collections, in the Windows program.
template <class... Flags>
Measure primitive(const char* function, const Digits& a, const Digits& b, Flags... flags) {
    return [=] {
        using namespace builder;
        // Enough that the clock's milliseconds are fine enough, and fewer as they get slower.
        const auto calls = static_cast<int>(40'000'000 / std::max<size_t>(b.size(), 40));
        // Grouping the calls spreads the loop's own cost. The number of calls should be a multiple
        // of five, or the division below would count calls that were not made: operands of 32, 128
        // and 512 bytes give 1,000,000, 312,500 and 78,125.
        constexpr int CallsPerPass = 5;
        Image image;
        image.main([&] {
            const auto call = [&] {
                return named("LargeIntegers", function, largeInteger(false, a), largeInteger(false, b),
                             flags...);
            };
            reportTimeOf([&] {
                forRange(1, calls / CallsPerPass, [&](Expr) {
                    for (int i = 0; i < CallsPerPass; ++i) call().orStop();
                });
            });
        });
        // The image reports the time of the whole loop, which is brought down to seconds per call
        // to compare with GMP's.
        return secondsReportedBy(image) / calls;
    };
}

}  // namespace

void declareBenchmarks(Suite& suite) {
    suite.useTestbed();
    const auto add = [](auto sum, auto, auto a, auto b) { mpz_add(sum, a, b); };
    const auto multiply = [](auto product, auto, auto a, auto b) { mpz_mul(product, a, b); };
    for (const size_t bits : {256, 1024, 4096}) {
        const Digits a = digitsOf(bits, 1);
        const Digits b = digitsOf(bits, 2);
        // A dividend twice as long as the divisor gives a quotient of about the divisor's length.
        const Digits twice = digitsOf(2 * bits, 3);
        const std::string size = std::to_string(bits) + " bits";
        suite.add({"integers/multiply " + size, primitive("primDigitMultiplyNegative", a, b, false), "GMP",
                   gmp(a, b, multiply), within(3)});
        suite.add({"integers/divide by " + size, primitive("primDigitDivNegative", twice, b, false), "GMP",
                   gmp(twice, b, mpz_tdiv_qr), within(3)});
        // With runsHere the arithmetic is measured once, in this process, and not once for each
        // Windows program. It has no target, so its ratio is shown without a verdict.
        suite.add({.name = "integers/bare multiply " + size,
                   .ours = ours<integers::multiply>(a, b),
                   .peerName = "GMP",
                   .peer = gmp(a, b, multiply),
                   .runsHere = true});
        suite.add({.name = "integers/bare divide by " + size,
                   .ours = ours<integers::divide>(twice, b),
                   .peerName = "GMP",
                   .peer = gmp(twice, b, mpz_tdiv_qr),
                   .runsHere = true});
    }
    const Digits a = digitsOf(64, 1);
    const Digits b = digitsOf(64, 2);
    suite.add({"integers/add 64 bits", primitive("primDigitAdd", a, b), "GMP", gmp(a, b, add)});
    suite.add({"integers/compare 8 bits, the cost of a call", primitive("primDigitCompare", {1}, {1})});
}

}  // namespace gorvel::bench
