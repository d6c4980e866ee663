#pragma once
// A grid of box-shaped cells over the bounding box of a set of points, for
// finding every point near another without comparing all pairs. A point
// lies in the cell floor((p - origin) × (1 / width)) along each axis; a point
// within `reach` of p along every axis lies in a cell of Around(p, reach).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/near/colour_spaces.h"

namespace tintora::near {

class TCellGrid {
public:
    using TCell = std::array<std::int64_t, 3>;
    struct TCellRange {
        TCell Low;
        TCell High;  // inclusive
    };

    // Cells at least `widths` wide along each axis; all widths are grown by
    // one factor while the grid would have more than maxCells cells, which
    // keeps its memory in proportion to the points (a wider cell only
    // brings more candidates, never fewer).
    TCellGrid(const std::vector<TColourPoint>& points, TColourPoint widths, std::size_t maxCells);

    std::size_t CellCount() const { return cells_; }
    TCell CellOf(const TColourPoint& p) const;
    std::size_t IndexOf(const TCell& cell) const {
        return static_cast<std::size_t>((cell[0] * dims_[1] + cell[1]) * dims_[2] + cell[2]);
    }
    std::size_t IndexOf(const TColourPoint& p) const { return IndexOf(CellOf(p)); }
    // Every cell that may hold a point within reach of p along each axis.
    TCellRange Around(const TColourPoint& p, const TColourPoint& reach) const;
    const std::array<double, 3>& Widths() const { return widths_; }

    // Calls visit(index, cell) for each cell of the range, in index order.
    template <class Visit>
    void ForEachCell(const TCellRange& range, const Visit& visit) const {
        for (std::int64_t x = range.Low[0]; x <= range.High[0]; ++x) {
            for (std::int64_t y = range.Low[1]; y <= range.High[1]; ++y) {
                const std::size_t row = IndexOf(TCell{x, y, range.Low[2]});
                for (std::int64_t z = range.Low[2]; z <= range.High[2]; ++z) {
                    visit(row + static_cast<std::size_t>(z - range.Low[2]), TCell{x, y, z});
                }
            }
        }
    }

private:
    std::int64_t Coordinate(double value, int axis) const;

    std::array<double, 3> origin_{};
    std::array<double, 3> widths_{};
    std::array<double, 3> inverseWidths_{};
    std::array<std::int64_t, 3> dims_{1, 1, 1};
    std::size_t cells_ = 1;
};

// The points of a grid cell by cell: Points[Start[c] .. Start[c + 1]) are
// the indices of the points in cell c, in increasing order.
struct TCellContents {
    std::vector<std::uint32_t> Start;
    std::vector<std::uint32_t> Points;
};
TCellContents SortIntoCells(const TCellGrid& grid, const std::vector<TColourPoint>& points);

}  // namespace tintora::near
