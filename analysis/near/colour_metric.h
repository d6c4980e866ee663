#pragma once
// The distances colours are grouped, named and quantised by, over the
// points of a tally's colours in each metric's own space:
// - oklab: the Euclidean distance in OKLab times 100 (ΔE_OK × 100), so
//   that 1 is about the smallest difference two patches side by side show
//   and 2 is "hard to tell apart"; points are OKLab × 100;
// - ciede2000: CIEDE2000 between the colours' CIELAB (D65) points;
// - rgb: the Euclidean distance between the 8-bit red, green and blue
//   values, 0 to 441.67.
#include <cstdint>
#include <span>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/near/ciede2000.h"
#include "analysis/near/colour_spaces.h"

namespace tintora::near {

enum class TColourMetric : std::uint8_t { OkLab, Ciede2000, Rgb };

// The point of a colour in the metric's space.
TColourPoint MetricPointOf(TColourMetric metric, TPixel colour);
// The distance between two points of that space.
double MetricDistance(TColourMetric metric, const TColourPoint& a, const TColourPoint& b);
// Whether two points are within a radius: MetricDistance(a, b) <= radius,
// decided for the Euclidean metrics by the squared distance against the
// largest square whose computed root is still within the radius, which is
// the same answer without a root. For ciede2000 the points are taken in the
// order given; callers fix one for a pair.
class TWithinRadius {
public:
    TWithinRadius(TColourMetric metric, double radius);
    bool operator()(const TColourPoint& a, const TColourPoint& b) const {
        if (metric_ == TColourMetric::Ciede2000) {
            return !Ciede2000Beyond(a, b, radius_) && MetricDistance(metric_, a, b) <= radius_;
        }
        const double dx = a.X - b.X;
        const double dy = a.Y - b.Y;
        const double dz = a.Z - b.Z;
        return dx * dx + dy * dy + dz * dz <= squareLimit_;
    }

private:
    TColourMetric metric_;
    double radius_;
    double squareLimit_ = 0;
};

// The 8-bit sRGB colour nearest to a point of that space (a mean of
// points, say), clipped to the gamut; alpha 255.
TPixel PixelOfMetricPoint(TColourMetric metric, const TColourPoint& point);

// The points of a tally's colours in one metric, and how far apart along
// each axis two of them can lie and still be within a radius: the bound
// the grids rely on to miss no pair.
class TMetricPoints {
public:
    // Converted on up to `threads` threads; the points are the same for any.
    TMetricPoints(TColourMetric metric, std::span<const TColourTotal> entries,
                  unsigned threads = 1);
    TColourMetric Metric() const { return metric_; }
    std::size_t Size() const { return points_.size(); }
    const TColourPoint& operator[](std::size_t i) const { return points_[i]; }
    const std::vector<TColourPoint>& Points() const { return points_; }
    double Distance(std::size_t i, std::size_t j) const {
        return MetricDistance(metric_, points_[i], points_[j]);
    }
    // The largest difference along each axis between point i and any point
    // within radius of it; the same for every point unless the metric is
    // ciede2000, whose reach in a* and b* grows with the chroma.
    TColourPoint Reach(std::size_t i, double radius) const;
    // The smallest of those reaches over all points.
    TColourPoint LeastReach(double radius) const;

private:
    TColourMetric metric_;
    std::vector<TColourPoint> points_;
    double maxChroma_ = 0;  // ciede2000: the largest C*ab of the points
};

}  // namespace tintora::near
