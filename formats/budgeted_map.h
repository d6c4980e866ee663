#pragma once
// A frame's map whose bytes are charged to the load's budget before they
// are taken, so that the map and whatever a decoder keeps beside it are
// held to one figure. Every adapter charges its other buffers first and
// sizes the map last, so that a file over the budget is refused before
// anything large is allocated.
#include <cstdint>

#include "common/load_limits.h"
#include "common/pixmap.h"
#include "common/wide_pixmap.h"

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
    // Lets the map and its charge go.
    void Release() {
        map_ = TPixmap();
        charge_.Reset();
        charged_ = false;
    }

    TPixmap& Map() { return map_; }
    const TPixmap& Map() const { return map_; }

private:
    TMemoryBudget* budget_;
    TBudgetCharge charge_;
    bool charged_ = false;
    TPixmap map_;
};

// The same for a frame kept at 16 bits a sample, 8 bytes a pixel.
class TBudgetedWideMap {
public:
    explicit TBudgetedWideMap(TMemoryBudget& budget) : budget_(&budget) {}

    // As TBudgetedMap::Size; all pixels 0 after a change of size. beside:
    // bytes held with the map that are charged nowhere else (an 8-bit map
    // made beside it by a decoder outside the budget), charged with it.
    void Size(std::int64_t height, std::int64_t width, std::int64_t beside = 0) {
        if (charged_ && static_cast<std::int64_t>(map_.size()) == height &&
            static_cast<std::int64_t>(map_.width()) == width) {
            return;
        }
        CheckPixmapSize(height, width);
        map_.Clear();
        charge_.Reset();
        charged_ = false;
        charge_ = TBudgetCharge(*budget_, WidePixmapBudgetBytes(height, width) + beside,
                                "the picture's 16-bit map");
        charged_ = true;
        map_.Resize(static_cast<std::size_t>(height), static_cast<std::size_t>(width));
    }
    // Lets the map and its charge go.
    void Release() {
        map_.Clear();
        charge_.Reset();
        charged_ = false;
    }

    TWidePixmap& Map() { return map_; }
    const TWidePixmap& Map() const { return map_; }

private:
    TMemoryBudget* budget_;
    TBudgetCharge charge_;
    bool charged_ = false;
    TWidePixmap map_;
};

}  // namespace tintora::formats
