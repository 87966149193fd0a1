// Arguments for the elementary functions, the same in every build, and the distance between two doubles in
// ulps.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace gorvel::core {

inline std::uint64_t bitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// How many steps from one double to the next lead from a to b: 0 when they are the same, zero's two signs
// alike. Two NaNs are 0 apart, a NaN and a number far apart.
inline std::uint64_t ulpDistance(double a, double b) {
    if (a != a || b != b) return a != a && b != b ? 0 : UINT64_MAX;
    const auto ordered = [](double value) {
        const std::uint64_t bits = bitsOf(value);
        constexpr std::uint64_t sign = std::uint64_t{1} << 63;
        return (bits & sign) != 0 ? sign - (bits & ~sign) : sign + bits;
    };
    const std::uint64_t x = ordered(a);
    const std::uint64_t y = ordered(b);
    return x > y ? x - y : y - x;
}

enum class ArgumentKind {
    any,       // any finite double of either sign, each bit pattern alike
    moderate,  // uniform in (-2^21, 2^21), across the two reductions of sine
    positive,  // any positive finite double
    exponent,  // uniform in (-750, 750)
};

inline std::vector<double> arguments(ArgumentKind kind, int count) {
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    std::vector<double> result;
    while (static_cast<int>(result.size()) < count) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        const double unit = static_cast<double>(state >> 11) * 0x1p-53;  // in [0, 1)
        const double sign = (state & 1) != 0 ? -1.0 : 1.0;
        double x = 0;
        if (kind == ArgumentKind::moderate) {
            x = sign * unit * 0x1p21;
        } else if (kind == ArgumentKind::exponent) {
            x = sign * unit * 750.0;
        } else {
            std::uint64_t bits = state;
            if (kind == ArgumentKind::positive) bits &= ~(std::uint64_t{1} << 63);
            std::memcpy(&x, &bits, sizeof x);
            if ((bits & 0x7ff0000000000000u) == 0x7ff0000000000000u) continue;
        }
        result.push_back(x);
    }
    return result;
}

}  // namespace gorvel::core
