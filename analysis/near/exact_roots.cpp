#include "analysis/near/exact_roots.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace tintora::near {

namespace {

constexpr std::uint64_t kMantissaBits = (std::uint64_t{1} << 52) - 1;
constexpr int kExponentBias = 1023;

// The cube root of m in [1, 8): a parabola through m = 1, 4.5 and 8 is
// within 4 % of it; two of Halley's steps (which triple the correct
// digits) and one of Newton's (which rounds closer than Halley's quotient)
// end at the last place or so.
double CubeRootOfMantissa(double m) {
    double y = 0.7585 + m * (0.2538 - 0.01233 * m);
    for (int step = 0; step < 2; ++step) {
        const double cube = y * y * y;
        y = y * (cube + 2.0 * m) / (2.0 * cube + m);
    }
    return y - (y * y * y - m) / (3.0 * y * y);
}

// The n-th root of x in (0, 1] by Newton's iteration from 1, which falls
// monotonically onto the root; a fixed number of steps keeps it exact on
// every machine and ends well past convergence for x above 2^-60.
double RootOfUnitInterval(double x, int n) {
    double y = 1.0;
    for (int step = 0; step < 200; ++step) {
        double power = 1.0;
        for (int k = 1; k < n; ++k) power *= y;
        y = ((n - 1) * y + x / power) / n;
    }
    return y;
}

}  // namespace

double CubeRoot(double x) {
    if (x == 0.0 || !std::isfinite(x)) return x;
    if (x < 0.0) return -CubeRoot(-x);
    // A subnormal is first scaled up by 2^54 (and its root back by 2^-18).
    if (x < 0x1p-1022) return CubeRoot(x * 0x1p54) * 0x1p-18;
    // x = m · 2^e with m in [1, 2); e = 3q + rest puts m · 2^rest in
    // [1, 8). Only exponent bits are moved, which is exact.
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int exponent = static_cast<int>(bits >> 52) - kExponentBias;
    int third = exponent / 3;
    int rest = exponent - 3 * third;
    if (rest < 0) {
        rest += 3;
        --third;
    }
    const double m = std::bit_cast<double>((bits & kMantissaBits) |
                                           (static_cast<std::uint64_t>(kExponentBias + rest) << 52));
    const double root = CubeRootOfMantissa(m);
    const double scale =
        std::bit_cast<double>(static_cast<std::uint64_t>(kExponentBias + third) << 52);
    return root * scale;
}

double PowerTwoPointFour(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    // x^2.4 = x^2 · (x^2)^(1/5).
    const double square = x * x;
    return square * RootOfUnitInterval(square, 5);
}

}  // namespace tintora::near
