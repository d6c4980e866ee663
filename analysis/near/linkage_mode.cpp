// Linkage mode: single linkage by union–find over a grid. Each cell is
// compared with itself and with the cells after it that its points can
// reach, so each pair of cells is looked at once; a pair of cells already
// wholly in one group is passed over, which makes dense tallies (where most
// neighbours join early) cost about one look per pair of cells. Where the
// metric is Euclidean and the cells are narrow enough that their diagonal
// is below the radius, the points of a cell are one group without a test.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/near/cell_grid.h"
#include "analysis/near/group_assignment.h"

namespace tintora::near {

namespace {

class TUnionFind {
public:
    explicit TUnionFind(std::size_t n) : parent_(n), size_(n, 1) {
        std::iota(parent_.begin(), parent_.end(), 0u);
    }
    std::uint32_t Find(std::uint32_t x) {
        while (parent_[x] != x) {
            parent_[x] = parent_[parent_[x]];
            x = parent_[x];
        }
        return x;
    }
    void Join(std::uint32_t a, std::uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return;
        if (size_[a] < size_[b]) std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
    }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> size_;
};

// Cells this narrow hold only points within the radius of each other.
constexpr double kDiagonalShare = (1 - 1e-9) / 1.7320508075688772;

class TLinkage {
public:
    TLinkage(const TMetricPoints& points, double radius)
        : points_(points),
          radius_(radius),
          grid_(points.Points(), CellWidths(points, radius), GridCellsFor(points.Size())),
          contents_(SortIntoCells(grid_, points.Points())),
          groups_(points.Size()),
          united_(grid_.CellCount(), 0) {
        const auto& w = grid_.Widths();
        wholeCells_ = points.Metric() != TColourMetric::Ciede2000 &&
                      std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) < radius * (1 - 1e-9);
    }

    TUnionFind& Run() {
        for (std::size_t cell = 0; cell < grid_.CellCount(); ++cell) {
            if (Begin(cell) == End(cell)) continue;
            JoinWithin(cell);
            grid_.ForEachCell(Neighbourhood(cell), [&](std::size_t other) {
                if (other > cell && Begin(other) != End(other)) JoinAcross(cell, other);
            });
        }
        return groups_;
    }

private:
    static TColourPoint CellWidths(const TMetricPoints& points, double radius) {
        const TColourPoint reach = points.LeastReach(radius);
        if (points.Metric() == TColourMetric::Ciede2000) return reach;
        return {reach.X * kDiagonalShare, reach.Y * kDiagonalShare, reach.Z * kDiagonalShare};
    }
    const std::uint32_t* Begin(std::size_t cell) const {
        return contents_.Points.data() + contents_.Start[cell];
    }
    const std::uint32_t* End(std::size_t cell) const {
        return contents_.Points.data() + contents_.Start[cell + 1];
    }
    bool Within(std::uint32_t a, std::uint32_t b) const {
        return WithinRadius(points_, a, b, radius_);
    }

    void JoinWithin(std::size_t cell) {
        const std::uint32_t* begin = Begin(cell);
        const std::uint32_t* end = End(cell);
        if (wholeCells_) {
            for (const std::uint32_t* p = begin + 1; p != end; ++p) groups_.Join(*begin, *p);
            return;
        }
        for (const std::uint32_t* a = begin + 1; a != end; ++a) {
            for (const std::uint32_t* b = begin; b != a; ++b) {
                if (groups_.Find(*a) != groups_.Find(*b) && Within(*a, *b)) groups_.Join(*a, *b);
            }
        }
    }

    // The cells any point of this one can reach: its points' bounding box
    // widened by the largest reach among them.
    TCellGrid::TCellRange Neighbourhood(std::size_t cell) const {
        TColourPoint low = points_[*Begin(cell)];
        TColourPoint high = low;
        TColourPoint reach{0, 0, 0};
        for (const std::uint32_t* p = Begin(cell); p != End(cell); ++p) {
            const TColourPoint& q = points_[*p];
            low = {std::min(low.X, q.X), std::min(low.Y, q.Y), std::min(low.Z, q.Z)};
            high = {std::max(high.X, q.X), std::max(high.Y, q.Y), std::max(high.Z, q.Z)};
            const TColourPoint r = points_.Reach(*p, radius_);
            reach = {std::max(reach.X, r.X), std::max(reach.Y, r.Y), std::max(reach.Z, r.Z)};
        }
        const TCellGrid::TCellRange below = grid_.Around(low, reach);
        const TCellGrid::TCellRange above = grid_.Around(high, reach);
        return {below.Low, above.High};
    }

    // Whether every point of the cell is in one group; once true it stays so.
    bool United(std::size_t cell) {
        if (united_[cell]) return true;
        const std::uint32_t root = groups_.Find(*Begin(cell));
        for (const std::uint32_t* p = Begin(cell) + 1; p != End(cell); ++p) {
            if (groups_.Find(*p) != root) return false;
        }
        united_[cell] = 1;
        return true;
    }

    void JoinAcross(std::size_t cell, std::size_t other) {
        if (United(cell) && United(other) &&
            groups_.Find(*Begin(cell)) == groups_.Find(*Begin(other))) {
            return;
        }
        for (const std::uint32_t* a = Begin(cell); a != End(cell); ++a) {
            for (const std::uint32_t* b = Begin(other); b != End(other); ++b) {
                if (groups_.Find(*a) != groups_.Find(*b) && Within(*a, *b)) groups_.Join(*a, *b);
            }
        }
    }

    const TMetricPoints& points_;
    double radius_;
    TCellGrid grid_;
    TCellContents contents_;
    TUnionFind groups_;
    std::vector<char> united_;
    bool wholeCells_ = false;
};

}  // namespace

std::vector<std::uint32_t> LeadersByLinkage(const TMetricPoints& points,
                                            const std::vector<std::uint32_t>& rank,
                                            double radius) {
    TLinkage linkage(points, radius);
    TUnionFind& groups = linkage.Run();
    // A group's leader is its first member in rank order.
    constexpr std::uint32_t kNone = ~std::uint32_t{0};
    std::vector<std::uint32_t> leaderOfRoot(points.Size(), kNone);
    std::vector<std::uint32_t> leaderOf(points.Size());
    for (const std::uint32_t entry : rank) {
        std::uint32_t& leader = leaderOfRoot[groups.Find(entry)];
        if (leader == kNone) leader = entry;
        leaderOf[entry] = leader;
    }
    return leaderOf;
}

}  // namespace tintora::near
