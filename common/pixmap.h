#pragma once
// The one in-memory image format: rows of 32-bit pixel words, Map[y][x],
// row 0 at the top. A pixel word is 0xAARRGGBB; in memory its bytes are
// blue, green, red, alpha (this host is little-endian, so both views hold).
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace tintora {

static_assert(std::endian::native == std::endian::little,
              "pixel words are laid out blue, green, red, alpha in memory");

using TPixel = std::uint32_t;
using TPixelRow = std::vector<TPixel>;
using TPixmap = std::vector<TPixelRow>;
// Maps are shared, never copied implicitly: a holder keeps the map it was
// given alive even after its producer has moved on to a new one.
using TPixmapRef = std::shared_ptr<TPixmap>;

inline std::uint8_t PixelBlue(TPixel p) { return static_cast<std::uint8_t>(p); }
inline std::uint8_t PixelGreen(TPixel p) { return static_cast<std::uint8_t>(p >> 8); }
inline std::uint8_t PixelRed(TPixel p) { return static_cast<std::uint8_t>(p >> 16); }
inline std::uint8_t PixelAlpha(TPixel p) { return static_cast<std::uint8_t>(p >> 24); }
inline TPixel MakePixel(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                        std::uint8_t alpha) {
    return (TPixel{alpha} << 24) | (TPixel{red} << 16) | (TPixel{green} << 8) | blue;
}

std::int32_t PixmapHeight(const TPixmap& map);
std::int32_t PixmapWidth(const TPixmap& map);
void GetPixmapSize(const TPixmap& map, std::int32_t& Height, std::int32_t& Width);

// Negative sizes raise ERangeError; a map beyond the size ceiling (below) or
// one that cannot be allocated raises EOutOfMemory before anything changes.
void SetPixmapSize(std::int32_t Height, std::int32_t Width, TPixmap& map);
void CreateFilledPixmap(std::int32_t Height, std::int32_t Width, std::uint32_t colour,
                        TPixmap& map);

// Colour value (red in bits 0-7, blue in 16-23) to pixel word and back.
constexpr TPixel ColorToPixel(std::uint32_t v) {
    return ((v & 0xFFu) << 16) | (v & 0xFF00u) | ((v >> 16) & 0xFFu);
}
constexpr bool SameRGB(TPixel a, TPixel b) { return ((a ^ b) & 0x00FFFFFFu) == 0; }

// Size ceiling for every map the system creates, so that a hostile header
// cannot make it allocate gigabytes. Tests and fuzzers may lower it.
struct TPixmapLimits {
    std::int64_t MaxPixels = std::int64_t{1} << 28;
    std::int32_t MaxDimension = 1 << 20;
};
const TPixmapLimits& PixmapLimits();
void SetPixmapLimits(const TPixmapLimits& limits);
// Raises EOutOfMemory with a message naming the size when Height x Width
// exceeds the ceiling; negative sizes are left to the caller's range check.
void CheckPixmapSize(std::int64_t Height, std::int64_t Width);

}  // namespace tintora
