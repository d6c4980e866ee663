#pragma once
// Roots computed with the four basic operations of IEEE 754 alone, which
// every conforming machine rounds alike: the colour conversions built on
// them give the same bits on every machine, where a C library's cbrt and
// pow may differ from one version to the next in the last place.
namespace tintora::near {

// The real cube root, for any finite x (negative too); within three ulps
// of the C library's.
double CubeRoot(double x);

// x to the power 2.4 for x in [0, 1]: the sRGB transfer curve's exponent.
double PowerTwoPointFour(double x);

}  // namespace tintora::near
