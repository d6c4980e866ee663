#include "analysis/near/palette.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/near/colour_metric.h"
#include "common/threading.h"

namespace tintora::near {

namespace {

constexpr int kSplitPlaces = 256;
// Points are worked on in slices of this many, whichever thread takes a
// slice; sums are added slice by slice in order, so that the palette does
// not depend on the threads.
constexpr std::size_t kSlice = 1 << 15;

double Axis(const TColourPoint& p, int axis) { return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z; }

struct TMoments {
    double Weight = 0;
    double Sum[3] = {0, 0, 0};
    double Squares = 0;  // Σ w |p|²
    void Add(const TColourPoint& p, double w) {
        Weight += w;
        Sum[0] += w * p.X;
        Sum[1] += w * p.Y;
        Sum[2] += w * p.Z;
        Squares += w * (p.X * p.X + p.Y * p.Y + p.Z * p.Z);
    }
    void Add(const TMoments& m) {
        Weight += m.Weight;
        for (int a = 0; a < 3; ++a) Sum[a] += m.Sum[a];
        Squares += m.Squares;
    }
    // Σ w |p - mean|².
    double Error() const {
        if (Weight <= 0) return 0;
        return Squares - (Sum[0] * Sum[0] + Sum[1] * Sum[1] + Sum[2] * Sum[2]) / Weight;
    }
    TColourPoint Mean() const { return {Sum[0] / Weight, Sum[1] / Weight, Sum[2] / Weight}; }
};

struct TBox {
    std::size_t Begin = 0;
    std::size_t End = 0;
    TMoments Moments;
};

class TVarianceSplits {
public:
    TVarianceSplits(const std::vector<TColourPoint>& points, const std::vector<double>& weights)
        : points_(points), weights_(weights), members_(points.size()) {
        for (std::size_t i = 0; i < members_.size(); ++i) members_[i] = static_cast<std::uint32_t>(i);
    }

    std::vector<TColourPoint> Centres(unsigned colours) {
        boxes_.push_back(BoxOf(0, members_.size()));
        while (boxes_.size() < colours) {
            // The box of most error that holds two colours or more; the
            // first such on equal errors.
            std::size_t chosen = boxes_.size();
            for (std::size_t b = 0; b < boxes_.size(); ++b) {
                if (boxes_[b].End - boxes_[b].Begin < 2) continue;
                if (chosen == boxes_.size() ||
                    boxes_[b].Moments.Error() > boxes_[chosen].Moments.Error()) {
                    chosen = b;
                }
            }
            if (chosen == boxes_.size() || !Split(chosen)) break;
        }
        std::vector<TColourPoint> centres;
        for (const TBox& box : boxes_) centres.push_back(box.Moments.Mean());
        return centres;
    }

private:
    TBox BoxOf(std::size_t begin, std::size_t end) const {
        TBox box{begin, end, {}};
        for (std::size_t i = begin; i < end; ++i) {
            box.Moments.Add(points_[members_[i]], weights_[members_[i]]);
        }
        return box;
    }

    // Cuts the box in two where the halves' errors add up to the least;
    // false when no cut leaves colours on both sides.
    bool Split(std::size_t b) {
        const TBox box = boxes_[b];
        double bestError = std::numeric_limits<double>::infinity();
        int bestAxis = -1;
        int bestPlace = 0;
        double bestLow = 0;
        double bestStep = 0;
        for (int axis = 0; axis < 3; ++axis) {
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            for (std::size_t i = box.Begin; i < box.End; ++i) {
                const double v = Axis(points_[members_[i]], axis);
                low = std::min(low, v);
                high = std::max(high, v);
            }
            if (!(high > low)) continue;
            const double step = (high - low) / kSplitPlaces;
            std::vector<TMoments> bins(kSplitPlaces);
            std::vector<std::size_t> counts(kSplitPlaces, 0);
            for (std::size_t i = box.Begin; i < box.End; ++i) {
                const std::uint32_t m = members_[i];
                const int bin = BinOf(Axis(points_[m], axis), low, step);
                bins[bin].Add(points_[m], weights_[m]);
                ++counts[bin];
            }
            TMoments below;
            std::size_t colours = 0;
            const std::size_t all = box.End - box.Begin;
            for (int place = 1; place < kSplitPlaces; ++place) {
                below.Add(bins[place - 1]);
                colours += counts[place - 1];
                if (colours == 0 || colours == all) continue;
                TMoments above = box.Moments;
                above.Weight -= below.Weight;
                for (int a = 0; a < 3; ++a) above.Sum[a] -= below.Sum[a];
                above.Squares -= below.Squares;
                const double error = below.Error() + above.Error();
                if (error < bestError) {
                    bestError = error;
                    bestAxis = axis;
                    bestPlace = place;
                    bestLow = low;
                    bestStep = step;
                }
            }
        }
        if (bestAxis < 0) return false;
        // A stable partition: the members keep their order on each side.
        std::vector<std::uint32_t> above;
        std::size_t kept = box.Begin;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            const std::uint32_t m = members_[i];
            if (BinOf(Axis(points_[m], bestAxis), bestLow, bestStep) < bestPlace) {
                members_[kept++] = m;
            } else {
                above.push_back(m);
            }
        }
        std::copy(above.begin(), above.end(), members_.begin() + static_cast<std::ptrdiff_t>(kept));
        boxes_[b] = BoxOf(box.Begin, kept);
        boxes_.push_back(BoxOf(kept, box.End));
        return true;
    }

    static int BinOf(double v, double low, double step) {
        const double bin = std::floor((v - low) / step);
        return bin < 0 ? 0 : bin >= kSplitPlaces - 1 ? kSplitPlaces - 1 : static_cast<int>(bin);
    }

    const std::vector<TColourPoint>& points_;
    const std::vector<double>& weights_;
    std::vector<std::uint32_t> members_;
    std::vector<TBox> boxes_;
};

double SquaredDistance(const TColourPoint& a, const TColourPoint& b) {
    const double dx = a.X - b.X;
    const double dy = a.Y - b.Y;
    const double dz = a.Z - b.Z;
    return dx * dx + dy * dy + dz * dz;
}

// The nearest centre; the first on equal distances.
std::uint32_t NearestCentre(const TColourPoint& p, const std::vector<TColourPoint>& centres) {
    std::uint32_t best = 0;
    double bestDistance = SquaredDistance(p, centres[0]);
    for (std::uint32_t k = 1; k < centres.size(); ++k) {
        const double d = SquaredDistance(p, centres[k]);
        if (d < bestDistance) {
            bestDistance = d;
            best = k;
        }
    }
    return best;
}

// One Lloyd round: every point to its nearest centre, then each centre to
// the weighted mean of its points (a centre left with none stays). Returns
// whether any point changed centre.
bool LloydRound(const std::vector<TColourPoint>& points, const std::vector<double>& weights,
                std::vector<std::uint32_t>& assigned, std::vector<TColourPoint>& centres,
                unsigned threads) {
    const std::size_t slices = (points.size() + kSlice - 1) / kSlice;
    std::vector<std::vector<TMoments>> sums(slices, std::vector<TMoments>(centres.size()));
    std::vector<char> changed(slices, 0);
    ShareOut(slices, threads, [&](std::size_t slice, unsigned) {
        const std::size_t end = std::min(points.size(), (slice + 1) * kSlice);
        for (std::size_t i = slice * kSlice; i < end; ++i) {
            const std::uint32_t k = NearestCentre(points[i], centres);
            if (k != assigned[i]) {
                assigned[i] = k;
                changed[slice] = 1;
            }
            sums[slice][k].Add(points[i], weights[i]);
        }
    });
    std::vector<TMoments> total(centres.size());
    for (const auto& slice : sums) {
        for (std::size_t k = 0; k < centres.size(); ++k) total[k].Add(slice[k]);
    }
    for (std::size_t k = 0; k < centres.size(); ++k) {
        if (total[k].Weight > 0) centres[k] = total[k].Mean();
    }
    return std::any_of(changed.begin(), changed.end(), [](char c) { return c != 0; });
}

TPalette OwnPalette(std::span<const TColourTotal> entries) {
    TPalette palette;
    for (const TColourTotal& e : entries) {
        palette.Colours.push_back({e.Colour | 0xFF000000u, e.Count});
        palette.TotalPixels += e.Count;
    }
    return palette;
}

// The entries by value (0xRRGGBB), three byte-wide passes of a radix
// sort: every sum below then runs in an order fixed by the colours alone,
// not by the order they were met in.
std::vector<TColourTotal> ByValue(std::vector<TColourTotal> entries) {
    std::vector<TColourTotal> other(entries.size());
    for (int shift = 0; shift < 24; shift += 8) {
        std::size_t start[257] = {};
        for (const TColourTotal& e : entries) ++start[((e.Colour >> shift) & 0xFF) + 1];
        for (int b = 0; b < 256; ++b) start[b + 1] += start[b];
        for (const TColourTotal& e : entries) other[start[(e.Colour >> shift) & 0xFF]++] = e;
        entries.swap(other);
    }
    return entries;
}

void SortPalette(TPalette& palette) {
    std::sort(palette.Colours.begin(), palette.Colours.end(),
              [](const TPaletteColour& a, const TPaletteColour& b) {
                  if (a.Count != b.Count) return a.Count > b.Count;
                  return (a.Colour & 0xFFFFFFu) < (b.Colour & 0xFFFFFFu);
              });
}

}  // namespace

TPalette ChoosePalette(std::span<const TColourTotal> entries, const TPaletteOptions& options) {
    const unsigned colours = std::clamp(options.Colours, 1u, kMostPaletteColours);
    // Colours of no pixels have nothing to stand for.
    std::vector<TColourTotal> counted;
    counted.reserve(entries.size());
    for (const TColourTotal& e : entries) {
        if (e.Count != 0) counted.push_back(e);
    }
    counted = ByValue(std::move(counted));
    if (counted.size() <= colours) {
        TPalette palette = OwnPalette(counted);
        SortPalette(palette);
        return palette;
    }
    const TMetricPoints metric(TColourMetric::OkLab, counted, options.Threads);
    const std::vector<TColourPoint>& points = metric.Points();
    std::vector<double> weights(counted.size());
    for (std::size_t i = 0; i < counted.size(); ++i) {
        weights[i] = static_cast<double>(counted[i].Count);
    }

    std::vector<TColourPoint> centres = TVarianceSplits(points, weights).Centres(colours);
    std::vector<std::uint32_t> assigned(points.size(), std::numeric_limits<std::uint32_t>::max());
    TPalette palette;
    while (palette.Rounds < kPaletteRounds) {
        ++palette.Rounds;
        if (!LloydRound(points, weights, assigned, centres, options.Threads)) break;
    }

    // The palette as written: 8-bit colours, each once.
    std::vector<TPixel> chosen;
    std::vector<TColourPoint> chosenPoints;
    for (const TColourPoint& centre : centres) {
        const TPixel colour = PixelOfMetricPoint(TColourMetric::OkLab, centre);
        if (std::find(chosen.begin(), chosen.end(), colour) != chosen.end()) continue;
        chosen.push_back(colour);
        chosenPoints.push_back(MetricPointOf(TColourMetric::OkLab, colour));
    }
    const std::size_t slices = (points.size() + kSlice - 1) / kSlice;
    std::vector<std::vector<std::uint64_t>> counts(slices,
                                                   std::vector<std::uint64_t>(chosen.size(), 0));
    std::vector<double> errors(slices, 0.0);
    ShareOut(slices, options.Threads, [&](std::size_t slice, unsigned) {
        const std::size_t end = std::min(points.size(), (slice + 1) * kSlice);
        for (std::size_t i = slice * kSlice; i < end; ++i) {
            const std::uint32_t k = NearestCentre(points[i], chosenPoints);
            counts[slice][k] += counted[i].Count;
            errors[slice] += weights[i] * std::sqrt(SquaredDistance(points[i], chosenPoints[k]));
        }
    });
    double error = 0;
    palette.Colours.resize(chosen.size());
    for (std::size_t k = 0; k < chosen.size(); ++k) palette.Colours[k].Colour = chosen[k];
    for (std::size_t s = 0; s < slices; ++s) {
        for (std::size_t k = 0; k < chosen.size(); ++k) palette.Colours[k].Count += counts[s][k];
        error += errors[s];
    }
    for (const TPaletteColour& c : palette.Colours) palette.TotalPixels += c.Count;
    palette.MeanError = palette.TotalPixels == 0 ? 0 : error / static_cast<double>(palette.TotalPixels);
    SortPalette(palette);
    return palette;
}

}  // namespace tintora::near
