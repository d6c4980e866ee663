#include "analysis/near/colour_metric.h"

#include <algorithm>
#include <cmath>

#include "analysis/near/ciede2000.h"
#include "common/threading.h"

namespace tintora::near {

namespace {

double Euclidean(const TColourPoint& a, const TColourPoint& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double Chroma(const TColourPoint& lab) { return std::sqrt(lab.Y * lab.Y + lab.Z * lab.Z); }

// A Euclidean distance within r differs by at most r along each axis; the
// margin covers the rounding of the computed distance.
double EuclideanReach(double radius) { return radius * (1 + 1e-9) + 1e-9; }

// Colours are converted in fixed slices, each on whichever lane takes it:
// a point depends on its own colour alone, so the lanes change nothing.
constexpr std::size_t kSlice = 1 << 16;

}  // namespace

TColourPoint MetricPointOf(TColourMetric metric, TPixel colour) {
    switch (metric) {
        case TColourMetric::OkLab: {
            const TColourPoint lab = OkLabOf(colour);
            return {lab.X * 100, lab.Y * 100, lab.Z * 100};
        }
        case TColourMetric::Ciede2000:
            return CieLabOf(colour);
        case TColourMetric::Rgb:
            break;
    }
    return {double(PixelRed(colour)), double(PixelGreen(colour)), double(PixelBlue(colour))};
}

double MetricDistance(TColourMetric metric, const TColourPoint& a, const TColourPoint& b) {
    return metric == TColourMetric::Ciede2000 ? Ciede2000(a, b) : Euclidean(a, b);
}

TWithinRadius::TWithinRadius(TColourMetric metric, double radius)
    : metric_(metric), radius_(radius) {
    if (!(radius < INFINITY)) {
        squareLimit_ = INFINITY;
        return;
    }
    // The square root never decreases as its argument grows: step from r²
    // to the last argument whose root is at most r.
    double limit = radius * radius;
    while (limit > 0 && std::sqrt(limit) > radius) limit = std::nextafter(limit, 0.0);
    while (std::sqrt(std::nextafter(limit, INFINITY)) <= radius) {
        limit = std::nextafter(limit, INFINITY);
    }
    squareLimit_ = limit;
}

TPixel PixelOfMetricPoint(TColourMetric metric, const TColourPoint& point) {
    switch (metric) {
        case TColourMetric::OkLab:
            return PixelOfOkLab({point.X / 100, point.Y / 100, point.Z / 100});
        case TColourMetric::Ciede2000:
            return PixelOfCieLab(point);
        case TColourMetric::Rgb:
            break;
    }
    const auto channel = [](double v) {
        return static_cast<std::uint8_t>(std::clamp(std::floor(v + 0.5), 0.0, 255.0));
    };
    return MakePixel(channel(point.X), channel(point.Y), channel(point.Z), 255);
}

TMetricPoints::TMetricPoints(TColourMetric metric, std::span<const TColourTotal> entries,
                             unsigned threads)
    : metric_(metric), points_(entries.size()) {
    const std::size_t slices = (entries.size() + kSlice - 1) / kSlice;
    ShareOut(slices, threads, [&](std::size_t slice, unsigned) {
        const std::size_t end = std::min(entries.size(), (slice + 1) * kSlice);
        for (std::size_t i = slice * kSlice; i < end; ++i) {
            points_[i] = MetricPointOf(metric, entries[i].Colour);
        }
    });
    if (metric == TColourMetric::Ciede2000) {
        for (const TColourPoint& p : points_) maxChroma_ = std::max(maxChroma_, Chroma(p));
    }
}

TColourPoint TMetricPoints::Reach(std::size_t i, double radius) const {
    if (metric_ != TColourMetric::Ciede2000) {
        const double r = EuclideanReach(radius);
        return {r, r, r};
    }
    const TCiede2000Reach reach = Ciede2000Reach(radius, Chroma(points_[i]), maxChroma_);
    return {reach.Lightness, reach.Chroma, reach.Chroma};
}

TColourPoint TMetricPoints::LeastReach(double radius) const {
    if (metric_ != TColourMetric::Ciede2000) {
        const double r = EuclideanReach(radius);
        return {r, r, r};
    }
    const TCiede2000Reach reach = Ciede2000Reach(radius, 0.0, maxChroma_);
    return {reach.Lightness, reach.Chroma, reach.Chroma};
}

}  // namespace tintora::near
