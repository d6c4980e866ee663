// Linkage mode: single linkage by union–find over a grid. Each cell is
// compared with itself, and then with the cells after it that its points
// can reach, so each pair of cells is looked at once, in two sweeps: first
// the cells next to each other, then those farther off, by which time most
// pairs are in one group already. A pair of cells wholly in one group is
// passed over, and so is one whose points' boxes lie apart by more than
// the reach; two cells each wholly one group are joined by the first pair
// found within the radius. Where the metric is Euclidean and the cells are
// narrow enough that their diagonal is below the radius, the points of a
// cell are one group without a test.
#include <algorithm>
#include <cmath>
#include <limits>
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
    // Whether the two were apart before.
    bool Join(std::uint32_t a, std::uint32_t b) {
        a = Find(a);
        b = Find(b);
        if (a == b) return false;
        if (size_[a] < size_[b]) std::swap(a, b);
        parent_[b] = a;
        size_[a] += size_[b];
        return true;
    }
    std::uint32_t SizeOf(std::uint32_t x) { return size_[Find(x)]; }

private:
    std::vector<std::uint32_t> parent_;
    std::vector<std::uint32_t> size_;
};

// Cells this narrow hold only points within the radius of each other.
constexpr double kDiagonalShare = (1 - 1e-8) / 1.7320508075688772;
constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();

// What is known of a cell that holds points: the box of its points and the
// largest reach among them.
struct TCellBox {
    TColourPoint Low;
    TColourPoint High;
    TColourPoint Reach;
};

class TLinkage {
public:
    TLinkage(const TMetricPoints& points, double radius)
        : points_(points),
          radius_(radius),
          within_(points.Metric(), radius),
          grid_(points.Points(), CellWidths(points, radius), GridCellsFor(points.Size())),
          contents_(SortIntoCells(grid_, points.Points())),
          groups_(points.Size()),
          slotOf_(grid_.CellCount(), kEmpty) {
        const auto& w = grid_.Widths();
        wholeCells_ = points.Metric() != TColourMetric::Ciede2000 &&
                      std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]) < radius * (1 - 1e-9);
        for (std::size_t cell = 0; cell < grid_.CellCount(); ++cell) {
            if (Begin(cell) == End(cell)) continue;
            slotOf_[cell] = static_cast<std::uint32_t>(boxes_.size());
            boxes_.push_back(BoxOf(cell));
            united_.push_back(0);
        }
    }

    TUnionFind& Run() {
        for (std::size_t cell = 0; cell < grid_.CellCount(); ++cell) {
            if (slotOf_[cell] != kEmpty) JoinWithin(cell);
        }
        for (const bool adjacent : {true, false}) {
            for (std::size_t cell = 0; cell < grid_.CellCount(); ++cell) {
                if (slotOf_[cell] == kEmpty) continue;
                const TCellGrid::TCell here = grid_.CellOf(points_[*Begin(cell)]);
                grid_.ForEachCell(Neighbourhood(cell), [&](std::size_t other,
                                                           const TCellGrid::TCell& there) {
                    if (other <= cell || slotOf_[other] == kEmpty) return;
                    const bool next = std::abs(there[0] - here[0]) <= 1 &&
                                      std::abs(there[1] - here[1]) <= 1 &&
                                      std::abs(there[2] - here[2]) <= 1;
                    if (next == adjacent && !Apart(cell, other)) JoinAcross(cell, other);
                });
            }
        }
        return groups_;
    }

private:
    // CIEDE2000's cells are a reach of lightness deep and two radii wide in
    // a* and b*, narrower than its least reach there: a cell's own pairs
    // are all tested, and they grow with the square of its points.
    static TColourPoint CellWidths(const TMetricPoints& points, double radius) {
        if (points.Metric() == TColourMetric::Ciede2000) {
            const TColourPoint reach = points.LeastReach(radius);
            return {reach.X, std::min(reach.Y, 2 * radius), std::min(reach.Z, 2 * radius)};
        }
        const double width = radius * kDiagonalShare;
        return {width, width, width};
    }
    const std::uint32_t* Begin(std::size_t cell) const {
        return contents_.Points.data() + contents_.Start[cell];
    }
    const std::uint32_t* End(std::size_t cell) const {
        return contents_.Points.data() + contents_.Start[cell + 1];
    }
    bool Within(std::uint32_t a, std::uint32_t b) const { return within_(points_[a], points_[b]); }

    TCellBox BoxOf(std::size_t cell) const {
        TCellBox box{points_[*Begin(cell)], points_[*Begin(cell)], {0, 0, 0}};
        for (const std::uint32_t* p = Begin(cell); p != End(cell); ++p) {
            const TColourPoint& q = points_[*p];
            box.Low = {std::min(box.Low.X, q.X), std::min(box.Low.Y, q.Y), std::min(box.Low.Z, q.Z)};
            box.High = {std::max(box.High.X, q.X), std::max(box.High.Y, q.Y),
                        std::max(box.High.Z, q.Z)};
            const TColourPoint r = points_.Reach(*p, radius_);
            box.Reach = {std::max(box.Reach.X, r.X), std::max(box.Reach.Y, r.Y),
                         std::max(box.Reach.Z, r.Z)};
        }
        return box;
    }

    // The cells any point of this one can reach.
    TCellGrid::TCellRange Neighbourhood(std::size_t cell) const {
        const TCellBox& box = boxes_[slotOf_[cell]];
        return {grid_.Around(box.Low, box.Reach).Low, grid_.Around(box.High, box.Reach).High};
    }

    // Whether no point of one cell can be within reach of a point of the
    // other along some axis.
    bool Apart(std::size_t cell, std::size_t other) const {
        const TCellBox& a = boxes_[slotOf_[cell]];
        const TCellBox& b = boxes_[slotOf_[other]];
        const auto gap = [](double lowA, double highA, double lowB, double highB) {
            return std::max(lowB - highA, lowA - highB);
        };
        return gap(a.Low.X, a.High.X, b.Low.X, b.High.X) > std::min(a.Reach.X, b.Reach.X) ||
               gap(a.Low.Y, a.High.Y, b.Low.Y, b.High.Y) > std::min(a.Reach.Y, b.Reach.Y) ||
               gap(a.Low.Z, a.High.Z, b.Low.Z, b.High.Z) > std::min(a.Reach.Z, b.Reach.Z);
    }

    void JoinWithin(std::size_t cell) {
        const std::uint32_t* begin = Begin(cell);
        const std::uint32_t* end = End(cell);
        if (wholeCells_) {
            for (const std::uint32_t* p = begin + 1; p != end; ++p) groups_.Join(*begin, *p);
            return;
        }
        for (const std::uint32_t* a = begin + 1; a != end; ++a) {
            // Only this cell's points have been joined yet, so a group of as
            // many as the points before a holds them all: one of them within
            // the radius joins a to every one. Without this, a cell that is
            // one group (a large radius) costs a look-up per pair. The search
            // runs back from a: the entries come in order of first
            // appearance, and a picture's colours seen last are the likeliest
            // to be near the next.
            if (groups_.SizeOf(*begin) == static_cast<std::uint32_t>(a - begin)) {
                for (const std::uint32_t* b = a; b != begin;) {
                    --b;
                    if (Within(*a, *b)) {
                        groups_.Join(*a, *b);
                        break;
                    }
                }
                continue;
            }
            JoinTo(*a, begin, a);
        }
    }

    // Joins point a with every point of [begin, end) within the radius.
    // Its group is looked up once and again only after a join. A Euclidean
    // test is cheaper than a look-up, which wanders over memory, and comes
    // first; CIEDE2000 costs more than a look-up, and comes after it.
    void JoinTo(std::uint32_t a, const std::uint32_t* begin, const std::uint32_t* end) {
        std::uint32_t root = groups_.Find(a);
        const bool testFirst = points_.Metric() != TColourMetric::Ciede2000;
        for (const std::uint32_t* b = begin; b != end; ++b) {
            if (testFirst ? !Within(a, *b) || groups_.Find(*b) == root
                          : groups_.Find(*b) == root || !Within(a, *b)) {
                continue;
            }
            groups_.Join(a, *b);
            root = groups_.Find(a);
        }
    }

    // Whether every point of the cell is in one group; once true it stays so.
    bool United(std::size_t cell) {
        char& known = united_[slotOf_[cell]];
        if (known) return true;
        const std::uint32_t root = groups_.Find(*Begin(cell));
        for (const std::uint32_t* p = Begin(cell) + 1; p != End(cell); ++p) {
            if (groups_.Find(*p) != root) return false;
        }
        known = 1;
        return true;
    }

    void JoinAcross(std::size_t cell, std::size_t other) {
        if (United(cell) && United(other)) {
            // Two groups at most: one pair within the radius joins them.
            if (groups_.Find(*Begin(cell)) == groups_.Find(*Begin(other))) return;
            for (const std::uint32_t* a = Begin(cell); a != End(cell); ++a) {
                for (const std::uint32_t* b = Begin(other); b != End(other); ++b) {
                    if (Within(*a, *b)) {
                        groups_.Join(*a, *b);
                        return;
                    }
                }
            }
            return;
        }
        for (const std::uint32_t* a = Begin(cell); a != End(cell); ++a) {
            JoinTo(*a, Begin(other), End(other));
        }
    }

    const TMetricPoints& points_;
    double radius_;
    TWithinRadius within_;
    TCellGrid grid_;
    TCellContents contents_;
    TUnionFind groups_;
    std::vector<std::uint32_t> slotOf_;
    std::vector<TCellBox> boxes_;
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
