#pragma once
// A rectangle of a frame: columns [Left, Left + Width), rows [Top, Top +
// Height). Where a frame of an animation differs from the frame before it.
#include <cstddef>

#include "common/pixmap.h"

namespace tintora {

struct TFrameArea {
    std::size_t Left = 0;
    std::size_t Top = 0;
    std::size_t Width = 0;
    std::size_t Height = 0;

    bool Empty() const { return Width == 0 || Height == 0; }
    friend bool operator==(const TFrameArea&, const TFrameArea&) = default;
};

// The whole of a map.
inline TFrameArea WholeFrame(const TPixmap& map) { return {0, 0, map.width(), map.size()}; }

// The smallest rectangle holding both (an empty one adds nothing).
inline TFrameArea BoundingArea(const TFrameArea& a, const TFrameArea& b) {
    if (a.Empty()) return b;
    if (b.Empty()) return a;
    const std::size_t left = a.Left < b.Left ? a.Left : b.Left;
    const std::size_t top = a.Top < b.Top ? a.Top : b.Top;
    const std::size_t right =
        a.Left + a.Width > b.Left + b.Width ? a.Left + a.Width : b.Left + b.Width;
    const std::size_t bottom =
        a.Top + a.Height > b.Top + b.Height ? a.Top + a.Height : b.Top + b.Height;
    return {left, top, right - left, bottom - top};
}

}  // namespace tintora
