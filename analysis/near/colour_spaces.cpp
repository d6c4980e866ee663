#include "analysis/near/colour_spaces.h"

#include <algorithm>
#include <array>

#include "analysis/near/exact_roots.h"

namespace tintora::near {

namespace {

// The sRGB transfer curve (IEC 61966-2-1) from an encoded value 0 .. 1.
double DecodeSrgb(double encoded) {
    if (encoded <= 0.04045) return encoded / 12.92;
    return PowerTwoPointFour((encoded + 0.055) / 1.055);
}

struct TSrgbTables {
    std::array<double, 256> Linear{};
    // The linear light half a step above each value: value v covers
    // [Upper[v - 1], Upper[v]).
    std::array<double, 255> Upper{};
    TSrgbTables() {
        for (int v = 0; v < 256; ++v) Linear[v] = DecodeSrgb(v / 255.0);
        for (int v = 0; v < 255; ++v) Upper[v] = DecodeSrgb((v + 0.5) / 255.0);
    }
};

const TSrgbTables& Tables() {
    static const TSrgbTables tables;
    return tables;
}

TColourPoint LinearRgbOf(TPixel colour) {
    const TSrgbTables& t = Tables();
    return {t.Linear[PixelRed(colour)], t.Linear[PixelGreen(colour)], t.Linear[PixelBlue(colour)]};
}

TPixel PixelOfLinearRgb(double red, double green, double blue) {
    return MakePixel(SrgbOfLinear(red), SrgbOfLinear(green), SrgbOfLinear(blue), 255);
}

// CIELAB's companding and its inverse, with ε = (6/29)^3, κ-free form.
constexpr double kLabEpsilon = 216.0 / 24389.0;
constexpr double kLabDelta = 6.0 / 29.0;

double LabCompand(double t) {
    return t > kLabEpsilon ? CubeRoot(t) : t / (3 * kLabDelta * kLabDelta) + 4.0 / 29.0;
}

double LabExpand(double f) {
    return f > kLabDelta ? f * f * f : 3 * kLabDelta * kLabDelta * (f - 4.0 / 29.0);
}

// D65 white as sRGB defines it (x 0.3127, y 0.3290).
constexpr double kWhiteX = 0.95047;
constexpr double kWhiteZ = 1.08883;

}  // namespace

double LinearOfSrgb(std::uint8_t value) { return Tables().Linear[value]; }

std::uint8_t SrgbOfLinear(double linear) {
    const auto& upper = Tables().Upper;
    if (!(linear > 0.0)) return 0;  // NaN too
    return static_cast<std::uint8_t>(std::upper_bound(upper.begin(), upper.end(), linear) -
                                     upper.begin());
}

// Ottosson's matrices from linear sRGB to cone responses, and from their
// cube roots to L, a, b.
TColourPoint OkLabOf(TPixel colour) {
    const TColourPoint rgb = LinearRgbOf(colour);
    const double l = 0.4122214708 * rgb.X + 0.5363325363 * rgb.Y + 0.0514459929 * rgb.Z;
    const double m = 0.2119034982 * rgb.X + 0.6806995451 * rgb.Y + 0.1073969566 * rgb.Z;
    const double s = 0.0883024619 * rgb.X + 0.2817188376 * rgb.Y + 0.6299787005 * rgb.Z;
    const double l3 = CubeRoot(l);
    const double m3 = CubeRoot(m);
    const double s3 = CubeRoot(s);
    return {0.2104542553 * l3 + 0.7936177850 * m3 - 0.0040720468 * s3,
            1.9779984951 * l3 - 2.4285922050 * m3 + 0.4505937099 * s3,
            0.0259040371 * l3 + 0.7827717662 * m3 - 0.8086757660 * s3};
}

TPixel PixelOfOkLab(const TColourPoint& lab) {
    const double l3 = lab.X + 0.3963377774 * lab.Y + 0.2158037573 * lab.Z;
    const double m3 = lab.X - 0.1055613458 * lab.Y - 0.0638541728 * lab.Z;
    const double s3 = lab.X - 0.0894841775 * lab.Y - 1.2914855480 * lab.Z;
    const double l = l3 * l3 * l3;
    const double m = m3 * m3 * m3;
    const double s = s3 * s3 * s3;
    return PixelOfLinearRgb(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s);
}

// sRGB's matrix to XYZ (D65), then CIELAB.
TColourPoint CieLabOf(TPixel colour) {
    const TColourPoint rgb = LinearRgbOf(colour);
    const double x = 0.4124564 * rgb.X + 0.3575761 * rgb.Y + 0.1804375 * rgb.Z;
    const double y = 0.2126729 * rgb.X + 0.7151522 * rgb.Y + 0.0721750 * rgb.Z;
    const double z = 0.0193339 * rgb.X + 0.1191920 * rgb.Y + 0.9503041 * rgb.Z;
    const double fx = LabCompand(x / kWhiteX);
    const double fy = LabCompand(y);
    const double fz = LabCompand(z / kWhiteZ);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

TPixel PixelOfCieLab(const TColourPoint& lab) {
    const double fy = (lab.X + 16) / 116;
    const double x = kWhiteX * LabExpand(fy + lab.Y / 500);
    const double y = LabExpand(fy);
    const double z = kWhiteZ * LabExpand(fy - lab.Z / 200);
    return PixelOfLinearRgb(3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
                            -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
                            0.0556434 * x - 0.2040259 * y + 1.0572252 * z);
}

}  // namespace tintora::near
