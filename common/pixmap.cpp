#include "common/pixmap.h"

#include <algorithm>
#include <new>
#include <string>

#include "platform/exceptions.h"

namespace tintora {

namespace {

TPixmapLimits g_limits;

EOutOfMemory OutOfMemoryFor(std::int32_t Height, std::int32_t Width) {
    return EOutOfMemory("Not enough memory for a picture of " + std::to_string(Width) + " x " +
                        std::to_string(Height) + " pixels");
}

}  // namespace

const TPixmapLimits& PixmapLimits() { return g_limits; }

void SetPixmapLimits(const TPixmapLimits& limits) { g_limits = limits; }

void CheckPixmapSize(std::int64_t Height, std::int64_t Width) {
    const std::int64_t height = std::max<std::int64_t>(Height, 0);
    const std::int64_t width = std::max<std::int64_t>(Width, 0);
    if (height > g_limits.MaxDimension || width > g_limits.MaxDimension ||
        height * width > g_limits.MaxPixels) {
        throw EOutOfMemory("A picture of " + std::to_string(Width) + " x " +
                           std::to_string(Height) + " pixels is larger than the limit of " +
                           std::to_string(g_limits.MaxPixels) + " pixels and " +
                           std::to_string(g_limits.MaxDimension) + " pixels a side");
    }
}

std::int32_t PixmapHeight(const TPixmap& map) { return static_cast<std::int32_t>(map.size()); }

std::int32_t PixmapWidth(const TPixmap& map) {
    return map.empty() ? 0 : static_cast<std::int32_t>(map[0].size());
}

void GetPixmapSize(const TPixmap& map, std::int32_t& Height, std::int32_t& Width) {
    Height = PixmapHeight(map);
    Width = PixmapWidth(map);
}

void SetPixmapSize(std::int32_t Height, std::int32_t Width, TPixmap& map) {
    if (Height < 0) throw ERangeError();
    CheckPixmapSize(Height, Width);
    try {
        map.resize(static_cast<std::size_t>(Height));
        if (Width < 0) throw ERangeError();
        for (TPixelRow& row : map) row.resize(static_cast<std::size_t>(Width), 0);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryFor(Height, Width);
    }
}

void CreateFilledPixmap(std::int32_t Height, std::int32_t Width, std::uint32_t colour,
                        TPixmap& map) {
    const TPixel p = ColorToPixel(colour);
    if (Height < 0) throw ERangeError();
    CheckPixmapSize(Height, Width);
    try {
        TPixmap result(static_cast<std::size_t>(Height));
        if (Width < 0) throw ERangeError();
        if (Height > 0) {
            result[0].assign(static_cast<std::size_t>(Width), p);
            for (std::size_t y = 1; y < result.size(); ++y) result[y] = result[0];
        }
        map = std::move(result);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryFor(Height, Width);
    }
}

}  // namespace tintora
