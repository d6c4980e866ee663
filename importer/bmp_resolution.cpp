/*
 * Works out how far to stretch a picture whose two resolutions differ, then makes the stretched
 * copy. One factor is 1 and the other is the larger resolution over the smaller, so neither is
 * ever below 1 and no axis shrinks.
 */
#include "importer/bmp_resolution.h"

#include <cmath>
#include <memory>

#include "common/rescale.h"

namespace tintora {

namespace {

// The stretched size as the rescaling computes it: nearest, halves to even.
std::int64_t StretchedSize(std::int32_t size, long double factor) {
    return static_cast<std::int64_t>(std::nearbyint(static_cast<long double>(size) * factor));
}

}  // namespace

bool BmpStretchFor(std::int32_t xPelsPerMetre, std::int32_t yPelsPerMetre, TBmpStretch& stretch) {
    if (xPelsPerMetre <= 0 || yPelsPerMetre <= 0) return false;
    const long double x = xPelsPerMetre;
    const long double y = yPelsPerMetre;
    if (xPelsPerMetre < yPelsPerMetre) {
        // 2000 across and 4000 down gives {2, 1}, so the width doubles.
        stretch = {y / x, 1};
    } else {
        stretch = {1, x / y};
    }
    return true;
}

TPixmapRef StretchBmpPicture(const TPixmap& source, const TBmpStretch& stretch) {
    CheckPixmapSize(StretchedSize(PixmapHeight(source), stretch.VFactor),
                    StretchedSize(PixmapWidth(source), stretch.HFactor));
    auto dest = std::make_shared<TPixmap>();
    RescalePixmap(source, *dest, stretch.HFactor, stretch.VFactor);
    return dest;
}

}  // namespace tintora
