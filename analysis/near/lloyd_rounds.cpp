// Count-weighted k-means by Lloyd's rounds. Points are taken in slices
// whichever thread takes a slice; each slice sums its own points, and the
// slices' sums are added in slice order, so the centres do not depend on
// the threads. The nearest centre of a block of points is found centre by
// centre over the block, two points at a time with SSE2 (every x86-64 has
// it); each lane does exactly the scalar code's operations in its order,
// so either gives the same bits.
#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__) && !defined(TINTORA_NO_SIMD)
#include <emmintrin.h>
#define TINTORA_NEAREST_SSE2 1
#endif

#include "analysis/near/palette_steps.h"
#include "common/threading.h"

namespace tintora::near {

namespace {

constexpr std::size_t kSlice = 1 << 15;
constexpr std::size_t kBlock = 256;

struct TSums {
    double Weight = 0;
    double X = 0, Y = 0, Z = 0;
};

// The nearest centre of each point of [begin, begin + count), count at most
// kBlock; the first of equal squared distances.
void NearestInBlock(const TColourPoint* points, std::size_t count,
                    const std::vector<TColourPoint>& centres, std::uint32_t* nearest) {
    std::array<double, kBlock> x{}, y{}, z{}, best, which{};
    for (std::size_t i = 0; i < count; ++i) {
        x[i] = points[i].X;
        y[i] = points[i].Y;
        z[i] = points[i].Z;
    }
    best.fill(std::numeric_limits<double>::infinity());
    for (std::size_t k = 0; k < centres.size(); ++k) {
        const double cx = centres[k].X, cy = centres[k].Y, cz = centres[k].Z;
        const double number = static_cast<double>(k);
#ifdef TINTORA_NEAREST_SSE2
        const __m128d vx = _mm_set1_pd(cx), vy = _mm_set1_pd(cy), vz = _mm_set1_pd(cz);
        const __m128d vk = _mm_set1_pd(number);
        for (std::size_t i = 0; i < kBlock; i += 2) {
            const __m128d dx = _mm_sub_pd(_mm_loadu_pd(&x[i]), vx);
            const __m128d dy = _mm_sub_pd(_mm_loadu_pd(&y[i]), vy);
            const __m128d dz = _mm_sub_pd(_mm_loadu_pd(&z[i]), vz);
            const __m128d d = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)),
                                         _mm_mul_pd(dz, dz));
            const __m128d b = _mm_loadu_pd(&best[i]);
            const __m128d closer = _mm_cmplt_pd(d, b);
            _mm_storeu_pd(&best[i], _mm_or_pd(_mm_and_pd(closer, d), _mm_andnot_pd(closer, b)));
            const __m128d w = _mm_loadu_pd(&which[i]);
            _mm_storeu_pd(&which[i], _mm_or_pd(_mm_and_pd(closer, vk), _mm_andnot_pd(closer, w)));
        }
#else
        for (std::size_t i = 0; i < kBlock; ++i) {
            const double dx = x[i] - cx;
            const double dy = y[i] - cy;
            const double dz = z[i] - cz;
            const double d = dx * dx + dy * dy + dz * dz;
            const bool closer = d < best[i];
            best[i] = closer ? d : best[i];
            which[i] = closer ? number : which[i];
        }
#endif
    }
    for (std::size_t i = 0; i < count; ++i) nearest[i] = static_cast<std::uint32_t>(which[i]);
}

void NearestInSlice(const std::vector<TColourPoint>& points, std::size_t slice,
                    const std::vector<TColourPoint>& centres, std::uint32_t* nearest) {
    const std::size_t end = std::min(points.size(), (slice + 1) * kSlice);
    for (std::size_t i = slice * kSlice; i < end; i += kBlock) {
        NearestInBlock(&points[i], std::min(kBlock, end - i), centres, nearest + i);
    }
}

}  // namespace

std::vector<std::uint32_t> NearestCentres(const std::vector<TColourPoint>& points,
                                          const std::vector<TColourPoint>& centres,
                                          unsigned threads) {
    std::vector<std::uint32_t> nearest(points.size());
    const std::size_t slices = (points.size() + kSlice - 1) / kSlice;
    ShareOut(slices, threads, [&](std::size_t slice, unsigned) {
        NearestInSlice(points, slice, centres, nearest.data());
    });
    return nearest;
}

unsigned LloydRounds(const TWeightedPoints& points, std::vector<TColourPoint>& centres,
                     unsigned rounds, unsigned threads) {
    const std::size_t n = points.Points.size();
    const std::size_t slices = (n + kSlice - 1) / kSlice;
    std::vector<std::uint32_t> assigned(n, std::numeric_limits<std::uint32_t>::max());
    std::vector<std::uint32_t> nearest(n);
    std::vector<std::vector<TSums>> sums(slices);
    std::vector<char> moved(slices);
    unsigned run = 0;
    while (run < rounds) {
        ++run;
        ShareOut(slices, threads, [&](std::size_t slice, unsigned) {
            NearestInSlice(points.Points, slice, centres, nearest.data());
            std::vector<TSums>& s = sums[slice];
            s.assign(centres.size(), TSums{});
            moved[slice] = 0;
            const std::size_t end = std::min(n, (slice + 1) * kSlice);
            for (std::size_t i = slice * kSlice; i < end; ++i) {
                const std::uint32_t k = nearest[i];
                if (k != assigned[i]) {
                    assigned[i] = k;
                    moved[slice] = 1;
                }
                const double w = points.Weights[i];
                const TColourPoint& p = points.Points[i];
                s[k].Weight += w;
                s[k].X += w * p.X;
                s[k].Y += w * p.Y;
                s[k].Z += w * p.Z;
            }
        });
        // A centre left with no point stays where it was.
        for (std::size_t k = 0; k < centres.size(); ++k) {
            TSums total;
            for (const auto& s : sums) {
                total.Weight += s[k].Weight;
                total.X += s[k].X;
                total.Y += s[k].Y;
                total.Z += s[k].Z;
            }
            if (total.Weight > 0) {
                centres[k] = {total.X / total.Weight, total.Y / total.Weight, total.Z / total.Weight};
            }
        }
        if (std::none_of(moved.begin(), moved.end(), [](char m) { return m != 0; })) break;
    }
    return run;
}

}  // namespace tintora::near
