#pragma once
// CIEDE2000 colour difference (CIE 142-2001; as Sharma, Wu and Dalal, 2005,
// give it, with kL = kC = kH = 1) between two CIELAB points, and the bound
// that lets a grid find every colour within a radius of one: ΔE00 is no
// Euclidean distance, but no pair within r lies farther apart in CIELAB
// than the reach below (docs/near.md derives it; the tests hold random
// pairs to it).
#include "analysis/near/colour_spaces.h"

namespace tintora::near {

// The same bits whichever point comes first.
double Ciede2000(const TColourPoint& lab1, const TColourPoint& lab2);

// How far in CIELAB a colour may lie from one of chroma `chroma` (C*ab)
// and still be within `radius` of it by CIEDE2000: |ΔL*| ≤ Lightness and
// the distance in the a*b* plane ≤ Chroma. `maxChroma` is the largest
// chroma of any colour that may be compared (a bound that holds for every
// radius). Both include a margin for rounding.
// A lower bound of ΔE00 from the pair's own SL, SC and G, without a sine,
// cosine or arc tangent: a fifth of the cost of the difference itself.
double Ciede2000LowerBound(const TColourPoint& lab1, const TColourPoint& lab2);
// Whether the pair is certainly farther apart than radius: its lower bound
// is, by more than any rounding.
bool Ciede2000Beyond(const TColourPoint& lab1, const TColourPoint& lab2, double radius);

struct TCiede2000Reach {
    double Lightness = 0;
    double Chroma = 0;
};
TCiede2000Reach Ciede2000Reach(double radius, double chroma, double maxChroma);

}  // namespace tintora::near
