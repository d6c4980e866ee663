#include "cli/output/mask_pictures.h"

namespace tintora::cli {

TStrayOverlay::TStrayOverlay(const TPixmap& map, const TAllowedColours& allowed, TPixel signal)
    : map_(map), allowed_(allowed), signal_(signal | 0xFF000000u), row_(map.width()) {}

TPngPicture TStrayOverlay::Picture() {
    return {map_.width(), map_.size(), [this](std::size_t y) {
                const TConstPixelRowRef in = map_[y];
                for (std::size_t x = 0; x < in.size(); ++x) {
                    row_[x] = allowed_.Allows(in[x]) ? DimmedPixel(in[x]) : signal_;
                }
                return row_.data();
            }};
}

TWideStrayOverlay::TWideStrayOverlay(const TWidePixmap& map, const TAllowedColours& allowed,
                                     TPixel signal)
    : map_(map), allowed_(allowed), signal_(signal | 0xFF000000u), row_(map.width()) {}

TPngPicture TWideStrayOverlay::Picture() {
    return {map_.width(), map_.size(), [this](std::size_t y) {
                const TWidePixel* in = map_.Row(y);
                for (std::size_t x = 0; x < map_.width(); ++x) {
                    const TWidePixel p = in[x];
                    row_[x] = allowed_.AllowsWide(p)
                                  ? DimmedPixel(MakePixel(ReduceSample16(WideRed(p)),
                                                          ReduceSample16(WideGreen(p)),
                                                          ReduceSample16(WideBlue(p)), 0xFF))
                                  : signal_;
                }
                return static_cast<const TPixel*>(row_.data());
            }};
}

TSnappedPicture::TSnappedPicture(const TPixmap& map, const TAllowedColours& allowed,
                                 const TSnapPlan& plan)
    : map_(map), allowed_(allowed), plan_(plan), row_(map.width()) {}

TPngPicture TSnappedPicture::Picture() {
    return {map_.width(), map_.size(), [this](std::size_t y) {
                const TConstPixelRowRef in = map_[y];
                // A picture without strays in reach is written as it was read.
                if (plan_.Into.empty()) return in.data();
                for (std::size_t x = 0; x < in.size(); ++x) {
                    row_[x] = SnappedPixel(in[x], allowed_, plan_);
                }
                return static_cast<const TPixel*>(row_.data());
            }};
}

}  // namespace tintora::cli
