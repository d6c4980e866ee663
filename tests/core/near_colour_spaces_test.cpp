// The colour spaces near colours are measured in: the roots made of basic
// operations against the C library's, the sRGB curve, OKLab and CIELAB
// against published values, and every way back to 8-bit sRGB.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/near/colour_spaces.h"
#include "analysis/near/exact_roots.h"

namespace tintora::near {
namespace {

double Ulp(double x) {
    x = std::abs(x);
    return std::nextafter(x, INFINITY) - x;
}

TEST(NearRootsTest, AgreeWithTheLibrary) {
    for (double x = 1e-300; x < 1e300; x *= 1.37) {
        for (const double v : {x, -x}) {
            const double expected = std::cbrt(v);
            EXPECT_LE(std::abs(CubeRoot(v) - expected), 3 * Ulp(expected)) << v;
        }
    }
    EXPECT_EQ(CubeRoot(0.0), 0.0);
    EXPECT_EQ(CubeRoot(27.0), 3.0);
    for (int i = 0; i <= 1000; ++i) {
        const double x = i / 1000.0;
        const double expected = std::pow(x, 2.4);
        EXPECT_NEAR(PowerTwoPointFour(x), expected, 2e-15 * expected) << x;
    }
}

TEST(NearColourSpacesTest, SrgbCurveRoundTripsEveryValue) {
    EXPECT_EQ(LinearOfSrgb(0), 0.0);
    EXPECT_EQ(LinearOfSrgb(255), 1.0);
    EXPECT_NEAR(LinearOfSrgb(10), 10 / 255.0 / 12.92, 1e-15);  // the linear toe
    EXPECT_NEAR(LinearOfSrgb(128), std::pow((128 / 255.0 + 0.055) / 1.055, 2.4), 1e-15);
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(SrgbOfLinear(LinearOfSrgb(static_cast<std::uint8_t>(v))), v);
    }
    EXPECT_EQ(SrgbOfLinear(-0.5), 0);
    EXPECT_EQ(SrgbOfLinear(std::nan("")), 0);
    EXPECT_EQ(SrgbOfLinear(7.0), 255);
}

// OKLab of the sRGB primaries and white (as CSS Color 4's conversions give
// them), CIELAB D65 of the same.
TEST(NearColourSpacesTest, PublishedValues) {
    const struct {
        TPixel Colour;
        TColourPoint OkLab;
        TColourPoint CieLab;
    } cases[] = {
        {0xFFFFFFFF, {1.0, 0.0, 0.0}, {100.0, 0.0, 0.0}},
        {0xFFFF0000, {0.627955, 0.224863, 0.125846}, {53.2408, 80.0925, 67.2032}},
        {0xFF00FF00, {0.866440, -0.233888, 0.179498}, {87.7347, -86.1827, 83.1793}},
        {0xFF0000FF, {0.452014, -0.032457, -0.311528}, {32.2970, 79.1875, -107.8602}},
        {0xFF000000, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}},
    };
    for (const auto& c : cases) {
        const TColourPoint ok = OkLabOf(c.Colour);
        EXPECT_NEAR(ok.X, c.OkLab.X, 5e-5) << std::hex << c.Colour;
        EXPECT_NEAR(ok.Y, c.OkLab.Y, 5e-5) << std::hex << c.Colour;
        EXPECT_NEAR(ok.Z, c.OkLab.Z, 5e-5) << std::hex << c.Colour;
        const TColourPoint lab = CieLabOf(c.Colour);
        EXPECT_NEAR(lab.X, c.CieLab.X, 5e-3) << std::hex << c.Colour;
        EXPECT_NEAR(lab.Y, c.CieLab.Y, 5e-3) << std::hex << c.Colour;
        EXPECT_NEAR(lab.Z, c.CieLab.Z, 5e-3) << std::hex << c.Colour;
    }
}

// Back to 8 bits: every colour of a lattice through the cube comes back as
// itself, alpha 255, from either space; a point outside the gamut is clipped.
TEST(NearColourSpacesTest, EveryWayBackGivesTheColour) {
    for (int r = 0; r < 256; r += 5) {
        for (int g = 0; g < 256; g += 3) {
            for (int b = 0; b < 256; b += 7) {
                const TPixel colour = MakePixel(r, g, b, 0x40);
                const TPixel opaque = colour | 0xFF000000u;
                ASSERT_EQ(PixelOfOkLab(OkLabOf(colour)), opaque) << r << " " << g << " " << b;
                ASSERT_EQ(PixelOfCieLab(CieLabOf(colour)), opaque) << r << " " << g << " " << b;
            }
        }
    }
    EXPECT_EQ(PixelOfOkLab({1.5, 0, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(PixelOfOkLab({0.5, 0.9, 0}) & 0x00FF0000u, 0x00FF0000u);
}

}  // namespace
}  // namespace tintora::near
