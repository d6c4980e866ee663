#pragma once
// A frame's map whose bytes are charged to the load's budget before they
// are taken, so that the map and whatever a decoder keeps beside it are
// held to one figure. Every adapter charges its other buffers first and
// sizes the map last, so that a file over the budget is refused before
// anything large is allocated.
#include <cstdint>

#include "common/load_limits.h"
#include "common/pixmap.h"

namespace tintora::formats {

class TBudgetedMap {
public:
    explicit TBudgetedMap(TMemoryBudget& budget) : budget_(&budget) {}

    // Height x Width pixels; the pixels are kept when the size does not
    // change (a page of the same size overwrites every one, a canvas builds
    // on the last frame), all 0 otherwise. The old map and its charge go
    // first, so that two maps are never held at once.
    void Size(std::int64_t height, std::int64_t width) {
        if (charged_ && static_cast<std::int64_t>(map_.size()) == height &&
            static_cast<std::int64_t>(map_.width()) == width) {
            return;
        }
        CheckPixmapSize(height, width);
        map_ = TPixmap();
        charge_.Reset();
        charged_ = false;
        charge_ = TBudgetCharge(*budget_, PixmapBudgetBytes(height, width), "the picture's map");
        charged_ = true;
        SetPixmapSize(static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), map_);
    }

    TPixmap& Map() { return map_; }
    const TPixmap& Map() const { return map_; }

private:
    TMemoryBudget* budget_;
    TBudgetCharge charge_;
    bool charged_ = false;
    TPixmap map_;
};

}  // namespace tintora::formats
