#pragma once
// A frame whose samples are wider than 8 bits, kept at 16 bits a sample
// rather than reduced: one 64-bit word a pixel, 0xAAAARRRRGGGGBBBB, rows
// back to back, row 0 at the top. The 8-bit map (pixmap.h) stays the one
// format of every other picture; a wide map is made only for pictures that
// hold such samples, and only when they are asked for at 16 bits.
//
// An 8-bit value v stands for v x 257 at 16 bits (0 -> 0, 255 -> 65535):
// exact, and undone by the 8-bit rule round(w / 257), so that 8-bit and
// 16-bit pictures of one set are counted on one scale.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/pixmap.h"

namespace tintora {

using TWidePixel = std::uint64_t;

// Red, green and blue: the colour without its alpha.
inline constexpr TWidePixel kWideRgbMask = 0x0000FFFFFFFFFFFFull;

constexpr std::uint16_t WideBlue(TWidePixel p) { return static_cast<std::uint16_t>(p); }
constexpr std::uint16_t WideGreen(TWidePixel p) { return static_cast<std::uint16_t>(p >> 16); }
constexpr std::uint16_t WideRed(TWidePixel p) { return static_cast<std::uint16_t>(p >> 32); }
constexpr std::uint16_t WideAlpha(TWidePixel p) { return static_cast<std::uint16_t>(p >> 48); }
constexpr TWidePixel MakeWidePixel(std::uint16_t red, std::uint16_t green, std::uint16_t blue,
                                   std::uint16_t alpha) {
    return (TWidePixel{alpha} << 48) | (TWidePixel{red} << 32) | (TWidePixel{green} << 16) |
           blue;
}

// An 8-bit pixel word at 16 bits: each of its four bytes times 257, which
// is the byte written twice.
constexpr TWidePixel WidenPixel(TPixel p) {
    const TWidePixel spread = (TWidePixel{p & 0xFF000000u} << 24) |
                              (TWidePixel{p & 0x00FF0000u} << 16) |
                              (TWidePixel{p & 0x0000FF00u} << 8) | (p & 0x000000FFu);
    return spread * 0x101u;
}

// The nearest 8-bit level of a 16-bit sample, round(v / 257), computed
// exactly as (v * 255 + 32895) >> 16; 257 x b gives b back.
constexpr std::uint8_t ReduceSample16(std::uint16_t v) {
    return static_cast<std::uint8_t>((std::uint32_t{v} * 255 + 32895) >> 16);
}

// What a load makes of samples wider than 8 bits (a 16-bit PNG, a TIFF of
// 9 to 16 bits a sample):
//   Reduce         reduced to 8 bits for the 8-bit map, as always;
//   ReduceAndKeep  kept at 16 bits in a map of their own and reduced for the
//                  8-bit map too; when the 16-bit map does not fit the load's
//                  budget, only the 8-bit one is made;
//   Keep           kept at 16 bits only: no 8-bit map is made of them.
// Pictures of 8-bit samples (or fewer) come as 8-bit maps in every case.
enum class TWideSamples : std::uint8_t { Reduce, ReduceAndKeep, Keep };

class TWidePixmap {
public:
    std::size_t size() const { return height_; }
    std::size_t width() const { return width_; }
    bool empty() const { return height_ == 0; }
    TWidePixel* Row(std::size_t y) { return pixels_.data() + y * width_; }
    const TWidePixel* Row(std::size_t y) const { return pixels_.data() + y * width_; }
    const TWidePixel* data() const { return pixels_.data(); }

    // height rows of width pixels, all 0. No size check: the caller charges
    // WidePixmapBudgetBytes to the load's budget first.
    void Resize(std::size_t height, std::size_t width) {
        pixels_.assign(height * width, 0);
        height_ = height;
        width_ = width;
    }
    void Clear() {
        pixels_ = {};
        height_ = width_ = 0;
    }

private:
    std::vector<TWidePixel> pixels_;
    std::size_t height_ = 0;
    std::size_t width_ = 0;
};

// The bytes a height x width wide map counts against a load's budget: 8 a
// pixel and the 8-bit map's charge per row. The sides must have passed
// CheckPixmapSize, which keeps the product far from overflowing.
inline std::int64_t WidePixmapBudgetBytes(std::int64_t height, std::int64_t width) {
    return height * width * 8 + height * kPixmapRowCharge;
}

}  // namespace tintora
