#include "analysis/near/ciede2000.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <tuple>

namespace tintora::near {

namespace {

constexpr double kDegrees = 180.0 / std::numbers::pi;
constexpr double kRadians = std::numbers::pi / 180.0;

// 25^7, the chroma at which G and RC are half way.
constexpr double kPow25To7 = 6103515625.0;

double Pow7(double x) {
    const double x2 = x * x;
    const double x3 = x2 * x;
    return x3 * x3 * x;
}

// Hue angle in degrees, 0 to 360; 0 for a neutral colour.
double HueDegrees(double b, double aPrime) {
    if (b == 0.0 && aPrime == 0.0) return 0.0;
    const double h = std::atan2(b, aPrime) * kDegrees;
    return h < 0.0 ? h + 360.0 : h;
}

// 1 - sqrt(3) / 2: the cross term RT·x·y with |RT| ≤ sqrt(3) is no less
// than -(sqrt(3) / 2)(x² + y²).
constexpr double kCrossTermFloor = 1.0 - 0.8660254037844386;
// SL at its largest, at L' 0 or 100: 1 + 0.015 · 2500 / sqrt(2520), with
// room for lightness a hair outside 0 .. 100.
constexpr double kMostLightnessScale = 1.7471;
// Bounds widened by this share for the rounding of the computed ΔE00.
constexpr double kRoundingMargin = 1e-9;

}  // namespace

// Symmetric in theory, and in its bits too: the pair is taken in one order
// (the lower point first, by L, a, b) whichever way it is asked.
double Ciede2000(const TColourPoint& first, const TColourPoint& second) {
    const bool swap = std::tie(second.X, second.Y, second.Z) < std::tie(first.X, first.Y, first.Z);
    const TColourPoint& lab1 = swap ? second : first;
    const TColourPoint& lab2 = swap ? first : second;
    const double c1 = std::sqrt(lab1.Y * lab1.Y + lab1.Z * lab1.Z);
    const double c2 = std::sqrt(lab2.Y * lab2.Y + lab2.Z * lab2.Z);
    const double meanC7 = Pow7((c1 + c2) / 2);
    const double g = 0.5 * (1 - std::sqrt(meanC7 / (meanC7 + kPow25To7)));
    const double a1 = (1 + g) * lab1.Y;
    const double a2 = (1 + g) * lab2.Y;
    const double cp1 = std::sqrt(a1 * a1 + lab1.Z * lab1.Z);
    const double cp2 = std::sqrt(a2 * a2 + lab2.Z * lab2.Z);
    const double hp1 = HueDegrees(lab1.Z, a1);
    const double hp2 = HueDegrees(lab2.Z, a2);

    const double deltaL = lab2.X - lab1.X;
    const double deltaC = cp2 - cp1;
    const double chromaProduct = cp1 * cp2;
    double deltaHue = 0.0;
    if (chromaProduct != 0.0) {
        deltaHue = hp2 - hp1;
        if (deltaHue > 180.0) {
            deltaHue -= 360.0;
        } else if (deltaHue < -180.0) {
            deltaHue += 360.0;
        }
    }
    const double deltaH = 2 * std::sqrt(chromaProduct) * std::sin(deltaHue / 2 * kRadians);

    const double meanL = (lab1.X + lab2.X) / 2;
    const double meanC = (cp1 + cp2) / 2;
    double meanHue = hp1 + hp2;
    if (chromaProduct != 0.0) {
        if (std::abs(hp1 - hp2) <= 180.0) {
            meanHue /= 2;
        } else if (hp1 + hp2 < 360.0) {
            meanHue = (meanHue + 360.0) / 2;
        } else {
            meanHue = (meanHue - 360.0) / 2;
        }
    }
    const double t = 1 - 0.17 * std::cos((meanHue - 30) * kRadians) +
                     0.24 * std::cos(2 * meanHue * kRadians) +
                     0.32 * std::cos((3 * meanHue + 6) * kRadians) -
                     0.20 * std::cos((4 * meanHue - 63) * kRadians);
    const double hueOffset = (meanHue - 275) / 25;
    const double deltaTheta = 30 * std::exp(-hueOffset * hueOffset);
    const double meanC7p = Pow7(meanC);
    const double rc = 2 * std::sqrt(meanC7p / (meanC7p + kPow25To7));
    const double lightOffset = (meanL - 50) * (meanL - 50);
    const double sl = 1 + 0.015 * lightOffset / std::sqrt(20 + lightOffset);
    const double sc = 1 + 0.045 * meanC;
    const double sh = 1 + 0.015 * meanC * t;
    const double rt = -std::sin(2 * deltaTheta * kRadians) * rc;

    const double l = deltaL / sl;
    const double c = deltaC / sc;
    const double h = deltaH / sh;
    return std::sqrt(std::max(0.0, l * l + c * c + h * h + rt * c * h));
}

// ΔE00² ≥ (ΔL/SL)² + κ(x² + y²), x = ΔC'/SC, y = ΔH'/SH, where the cross
// term RT·x·y ≥ -(|RT|/2)(x² + y²) and κ = 1 - |RT|max/2; x² + y² ≥
// (ΔC'² + ΔH'²)/SC² as SH ≤ SC, and ΔC'² + ΔH'² = (1 + G)²Δa² + Δb². |RT|
// is at most √3, and far less when both hues lie in 0° .. 180° (b ≥ 0):
// then so does their mean, 95° or more from 275°, where Δθ is below 2e-5°
// and |RT| below 1.2e-6.
double Ciede2000LowerBound(const TColourPoint& lab1, const TColourPoint& lab2) {
    const double c1 = std::sqrt(lab1.Y * lab1.Y + lab1.Z * lab1.Z);
    const double c2 = std::sqrt(lab2.Y * lab2.Y + lab2.Z * lab2.Z);
    const double meanC7 = Pow7((c1 + c2) / 2);
    const double stretch = 1.5 - 0.5 * std::sqrt(meanC7 / (meanC7 + kPow25To7));  // 1 + G
    const double a1 = stretch * lab1.Y;
    const double a2 = stretch * lab2.Y;
    const double meanC = (std::sqrt(a1 * a1 + lab1.Z * lab1.Z) + std::sqrt(a2 * a2 + lab2.Z * lab2.Z)) / 2;
    const double sc = 1 + 0.045 * meanC;
    const double meanL = (lab1.X + lab2.X) / 2;
    const double lightOffset = (meanL - 50) * (meanL - 50);
    const double sl = 1 + 0.015 * lightOffset / std::sqrt(20 + lightOffset);
    const double floor = lab1.Z >= 0 && lab2.Z >= 0 ? 1 - 1e-6 : kCrossTermFloor;
    const double l = (lab2.X - lab1.X) / sl;
    const double da = a2 - a1;
    const double db = lab2.Z - lab1.Z;
    return std::sqrt(l * l + floor * (da * da + db * db) / (sc * sc));
}

bool Ciede2000Beyond(const TColourPoint& lab1, const TColourPoint& lab2, double radius) {
    const double limit = radius * (1 + kRoundingMargin) + kRoundingMargin;
    // Lightness alone first: SL is at most kMostLightnessScale.
    if (std::abs(lab1.X - lab2.X) > kMostLightnessScale * limit) return true;
    return Ciede2000LowerBound(lab1, lab2) > limit;
}

// ΔE00² ≥ (ΔL/SL)² + κ(ΔC'² + ΔH'²)/SC², κ = 1 - √3/2, since |RT| ≤ √3
// and SH ≤ SC; ΔC'² + ΔH'² is the a'b' distance squared, no less than the
// a*b* one, D²; SC = 1 + 0.045 C̄' ≤ 1 + 0.0675 (2C + D)/2 as C' ≤ 1.5 C*
// and the other chroma is at most C + D. Solved for D. docs/near.md has it
// step by step.
TCiede2000Reach Ciede2000Reach(double radius, double chroma, double maxChroma) {
    const double q = radius / std::sqrt(kCrossTermFloor);
    TCiede2000Reach reach;
    reach.Lightness = radius * kMostLightnessScale * (1 + kRoundingMargin) + kRoundingMargin;
    // Whatever the radius: both chromas at most maxChroma.
    double chromaReach = q * (1 + 0.0675 * maxChroma);
    const double shrink = 1 - 0.03375 * q;
    if (shrink > 0) chromaReach = std::min(chromaReach, q * (1 + 0.0675 * chroma) / shrink);
    reach.Chroma = chromaReach * (1 + kRoundingMargin) + kRoundingMargin;
    return reach;
}

}  // namespace tintora::near
