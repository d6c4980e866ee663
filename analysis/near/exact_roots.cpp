#include "analysis/near/exact_roots.h"

#include <cmath>

namespace tintora::near {

namespace {

// m in [0.5, 4): Halley's iteration triples the correct digits each step,
// from a line that is within 12 % of the root over the whole range.
double CubeRootOfMantissa(double m) {
    double y = 0.62 + 0.38 * m * (1.0 - 0.08 * m);
    for (int step = 0; step < 4; ++step) {
        const double cube = y * y * y;
        y = y * (cube + 2.0 * m) / (2.0 * cube + m);
    }
    // A last Newton step rounds closer than Halley's quotient does.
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
    // frexp and ldexp only move the exponent: exact everywhere.
    int exponent = 0;
    double mantissa = std::frexp(x, &exponent);
    int rest = exponent % 3;
    if (rest < 0) rest += 3;
    mantissa = std::ldexp(mantissa, rest);
    return std::ldexp(CubeRootOfMantissa(mantissa), (exponent - rest) / 3);
}

double PowerTwoPointFour(double x) {
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;
    // x^2.4 = x^2 · (x^2)^(1/5).
    const double square = x * x;
    return square * RootOfUnitInterval(square, 5);
}

}  // namespace tintora::near
