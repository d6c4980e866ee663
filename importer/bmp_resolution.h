#pragma once
// Stretching a bitmap whose horizontal and vertical resolutions differ, so
// that its pixels come out square.
#include <cstdint>

#include "common/pixmap.h"

namespace tintora {

struct TBmpStretch {
    long double HFactor = 1;
    long double VFactor = 1;
};

// The factors for resolutions in pixels per metre: the axis with the lower
// resolution is stretched. Both resolutions must be positive; otherwise
// there is no ratio to simulate and the answer is false.
bool BmpStretchFor(std::int32_t xPelsPerMetre, std::int32_t yPelsPerMetre, TBmpStretch& stretch);

// The stretched copy of `source`; the size ceiling is applied to the
// stretched size before anything is allocated (EOutOfMemory).
TPixmapRef StretchBmpPicture(const TPixmap& source, const TBmpStretch& stretch);

}  // namespace tintora
