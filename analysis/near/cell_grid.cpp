#include "analysis/near/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tintora::near {

TCellGrid::TCellGrid(const std::vector<TColourPoint>& points, TColourPoint widths,
                     std::size_t maxCells) {
    std::array<double, 3> low{0, 0, 0};
    std::array<double, 3> high{0, 0, 0};
    if (!points.empty()) {
        low = {points[0].X, points[0].Y, points[0].Z};
        high = low;
    }
    for (const TColourPoint& p : points) {
        const std::array<double, 3> v{p.X, p.Y, p.Z};
        for (int axis = 0; axis < 3; ++axis) {
            low[axis] = std::min(low[axis], v[axis]);
            high[axis] = std::max(high[axis], v[axis]);
        }
    }
    origin_ = low;
    widths_ = {widths.X, widths.Y, widths.Z};
    // A cell of no width cannot hold anything: the least useful width is
    // the smallest a distinct colour can be away, far below any of ours.
    for (double& w : widths_) w = std::max(w, 1e-6);
    const double most = static_cast<double>(std::max<std::size_t>(maxCells, 1));
    for (;;) {
        double cells = 1;
        for (int axis = 0; axis < 3; ++axis) {
            cells *= std::floor((high[axis] - low[axis]) / widths_[axis]) + 1;
        }
        if (cells <= most) break;
        const double grow = std::cbrt(cells / most) * 1.01;
        for (double& w : widths_) w *= grow;
    }
    cells_ = 1;
    for (int axis = 0; axis < 3; ++axis) {
        inverseWidths_[axis] = 1 / widths_[axis];
        dims_[axis] = static_cast<std::int64_t>(std::floor((high[axis] - low[axis]) / widths_[axis])) + 1;
        cells_ *= static_cast<std::size_t>(dims_[axis]);
    }
}

// Subtracting the origin and scaling by the inverse width never decrease
// as the value grows, so a point at or above a bound computed this way lies
// in a cell at or above the bound's. (Truncation is the floor here: what is
// below 0 is cell 0.)
std::int64_t TCellGrid::Coordinate(double value, int axis) const {
    const double cell = (value - origin_[axis]) * inverseWidths_[axis];
    if (!(cell > 0)) return 0;
    if (cell >= static_cast<double>(dims_[axis] - 1)) return dims_[axis] - 1;
    return static_cast<std::int64_t>(cell);
}

TCellGrid::TCell TCellGrid::CellOf(const TColourPoint& p) const {
    return {Coordinate(p.X, 0), Coordinate(p.Y, 1), Coordinate(p.Z, 2)};
}

TCellGrid::TCellRange TCellGrid::Around(const TColourPoint& p, const TColourPoint& reach) const {
    return {{Coordinate(p.X - reach.X, 0), Coordinate(p.Y - reach.Y, 1), Coordinate(p.Z - reach.Z, 2)},
            {Coordinate(p.X + reach.X, 0), Coordinate(p.Y + reach.Y, 1),
             Coordinate(p.Z + reach.Z, 2)}};
}

TCellContents SortIntoCells(const TCellGrid& grid, const std::vector<TColourPoint>& points) {
    TCellContents contents;
    contents.Start.assign(grid.CellCount() + 1, 0);
    std::vector<std::uint32_t> cellOf(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        cellOf[i] = static_cast<std::uint32_t>(grid.IndexOf(points[i]));
        ++contents.Start[cellOf[i] + 1];
    }
    for (std::size_t c = 0; c < grid.CellCount(); ++c) contents.Start[c + 1] += contents.Start[c];
    contents.Points.resize(points.size());
    std::vector<std::uint32_t> next(contents.Start.begin(), contents.Start.end() - 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        contents.Points[next[cellOf[i]]++] = static_cast<std::uint32_t>(i);
    }
    return contents;
}

}  // namespace tintora::near
