#pragma once
// sRGB colours in the spaces their distances are measured in: OKLab
// (Björn Ottosson, 2020) and CIELAB (CIE 1976, D65 white, as sRGB defines
// it), and back to the nearest 8-bit sRGB colour. Every step uses the
// basic operations of IEEE 754 only (exact_roots.h), so the same colour
// gives the same bits on every machine.
#include <cstdint>

#include "common/pixmap.h"

namespace tintora::near {

// A point of a three-dimensional colour space: lightness and two opponent
// axes (L, a, b), or red, green and blue.
struct TColourPoint {
    double X = 0;
    double Y = 0;
    double Z = 0;
    friend bool operator==(const TColourPoint&, const TColourPoint&) = default;
};

// The linear light of an 8-bit sRGB value, 0 to 1.
double LinearOfSrgb(std::uint8_t value);
// The 8-bit sRGB value nearest to a linear light (clipped to 0 .. 1):
// the value v with linear light within half a step of v, ties upwards.
std::uint8_t SrgbOfLinear(double linear);

// OKLab of the colour's red, green and blue (alpha is not looked at): L from
// 0 (black) to 1 (white), a and b within about ±0.4.
TColourPoint OkLabOf(TPixel colour);
// The 8-bit sRGB colour nearest to an OKLab point, each channel clipped to
// the gamut; alpha 255.
TPixel PixelOfOkLab(const TColourPoint& lab);

// CIELAB of the colour (D65): L* from 0 to 100.
TColourPoint CieLabOf(TPixel colour);
TPixel PixelOfCieLab(const TColourPoint& lab);

}  // namespace tintora::near
