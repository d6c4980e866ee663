// Wu's greedy variance splits (Wu, "Efficient statistical computations for
// optimal color quantization", 1991), on the colours themselves rather
// than on a histogram of them: the box of most count-weighted squared
// error is cut across one axis at the place that leaves the least error in
// its two halves, among 256 even places across the box on each axis. The
// colours are moved with their box (a stable partition), so that every
// pass reads memory in order and every sum runs in one fixed order.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "analysis/near/palette_steps.h"

namespace tintora::near {

namespace {

constexpr int kPlaces = 256;

struct TSample {
    TColourPoint Point;
    double Weight;
};

double Axis(const TColourPoint& p, int axis) { return axis == 0 ? p.X : axis == 1 ? p.Y : p.Z; }

struct TMoments {
    double Weight = 0;
    double Sum[3] = {0, 0, 0};
    double Squares = 0;  // Σ w |p|²
    std::size_t Colours = 0;
    // One colour's share: w, w p and w |p|².
    static TMoments Of(const TSample& s) {
        TMoments m;
        m.Weight = s.Weight;
        m.Sum[0] = s.Weight * s.Point.X;
        m.Sum[1] = s.Weight * s.Point.Y;
        m.Sum[2] = s.Weight * s.Point.Z;
        m.Squares =
            s.Weight * (s.Point.X * s.Point.X + s.Point.Y * s.Point.Y + s.Point.Z * s.Point.Z);
        m.Colours = 1;
        return m;
    }
    void Add(const TMoments& m) {
        Weight += m.Weight;
        for (int a = 0; a < 3; ++a) Sum[a] += m.Sum[a];
        Squares += m.Squares;
        Colours += m.Colours;
    }
    TMoments Less(const TMoments& m) const {
        TMoments rest = *this;
        rest.Weight -= m.Weight;
        for (int a = 0; a < 3; ++a) rest.Sum[a] -= m.Sum[a];
        rest.Squares -= m.Squares;
        rest.Colours -= m.Colours;
        return rest;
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

int PlaceOf(double v, double low, double step) {
    const double place = (v - low) / step;
    return place < 1 ? 0 : place >= kPlaces - 1 ? kPlaces - 1 : static_cast<int>(place);
}

class TSplits {
public:
    explicit TSplits(const TWeightedPoints& points) : samples_(points.Points.size()) {
        for (std::size_t i = 0; i < samples_.size(); ++i) {
            samples_[i] = {points.Points[i], points.Weights[i]};
        }
    }

    std::vector<TColourPoint> Centres(unsigned colours) {
        boxes_.push_back(BoxOf(0, samples_.size()));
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
        for (std::size_t i = begin; i < end; ++i) box.Moments.Add(TMoments::Of(samples_[i]));
        return box;
    }

    // Cuts the box in two where the halves' errors add up to the least;
    // false when no cut leaves colours on both sides.
    bool Split(std::size_t b) {
        const TBox box = boxes_[b];
        std::array<double, 3> low;
        std::array<double, 3> high;
        low.fill(std::numeric_limits<double>::infinity());
        high.fill(-std::numeric_limits<double>::infinity());
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            for (int a = 0; a < 3; ++a) {
                low[a] = std::min(low[a], Axis(samples_[i].Point, a));
                high[a] = std::max(high[a], Axis(samples_[i].Point, a));
            }
        }
        std::array<double, 3> step;
        for (int a = 0; a < 3; ++a) step[a] = (high[a] - low[a]) / kPlaces;
        std::vector<TMoments> places(3 * kPlaces);
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            const TMoments share = TMoments::Of(samples_[i]);
            for (int a = 0; a < 3; ++a) {
                if (!(step[a] > 0)) continue;
                places[a * kPlaces + PlaceOf(Axis(samples_[i].Point, a), low[a], step[a])].Add(
                    share);
            }
        }
        double bestError = std::numeric_limits<double>::infinity();
        int bestAxis = -1;
        int bestPlace = 0;
        for (int a = 0; a < 3; ++a) {
            if (!(step[a] > 0)) continue;
            TMoments below;
            for (int place = 1; place < kPlaces; ++place) {
                below.Add(places[a * kPlaces + place - 1]);
                if (below.Colours == 0 || below.Colours == box.Moments.Colours) continue;
                const double error = below.Error() + box.Moments.Less(below).Error();
                if (error < bestError) {
                    bestError = error;
                    bestAxis = a;
                    bestPlace = place;
                }
            }
        }
        if (bestAxis < 0) return false;
        std::vector<TSample> above;
        std::size_t kept = box.Begin;
        for (std::size_t i = box.Begin; i < box.End; ++i) {
            const TSample s = samples_[i];
            if (PlaceOf(Axis(s.Point, bestAxis), low[bestAxis], step[bestAxis]) < bestPlace) {
                samples_[kept++] = s;
            } else {
                above.push_back(s);
            }
        }
        std::copy(above.begin(), above.end(), samples_.begin() + static_cast<std::ptrdiff_t>(kept));
        boxes_[b] = BoxOf(box.Begin, kept);
        boxes_.push_back(BoxOf(kept, box.End));
        return true;
    }

    std::vector<TSample> samples_;
    std::vector<TBox> boxes_;
};

}  // namespace

std::vector<TColourPoint> VarianceSplitCentres(const TWeightedPoints& points, unsigned colours) {
    return TSplits(points).Centres(colours);
}

}  // namespace tintora::near
