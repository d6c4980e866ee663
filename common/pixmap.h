#pragma once
// The one in-memory image format: rows of 32-bit pixel words, Map[y][x],
// row 0 at the top. A pixel word is 0xAARRGGBB; in memory its bytes are
// blue, green, red, alpha (this host is little-endian, so both views hold).
//
// The pixels of a map live in one block, row after row, so a whole picture
// is read, written and walked at memory speed; a row is a view into the
// block. Rows still never overlap: writing one pixel changes one pixel.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tintora {

static_assert(std::endian::native == std::endian::little,
              "pixel words are laid out blue, green, red, alpha in memory");

using TPixel = std::uint32_t;
// A row's pixels as a value of their own: to build a map from, or to
// compare a row with.
using TPixelRow = std::vector<TPixel>;

// One row of a map, seen in place. Element is TPixel or const TPixel.
template <typename Element>
class TPixelRowView {
public:
    TPixelRowView(Element* pixels, std::size_t count) : pixels_(pixels), count_(count) {}
    operator TPixelRowView<const TPixel>() const { return {pixels_, count_}; }

    Element& operator[](std::size_t x) const { return pixels_[x]; }
    Element* data() const { return pixels_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Element* begin() const { return pixels_; }
    Element* end() const { return pixels_ + count_; }

    friend bool operator==(const TPixelRowView& row, const TPixelRow& values) {
        return std::equal(row.begin(), row.end(), values.begin(), values.end());
    }
    friend bool operator==(const TPixelRowView& a, const TPixelRowView& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    Element* pixels_;
    std::size_t count_;
};
using TPixelRowRef = TPixelRowView<TPixel>;
using TConstPixelRowRef = TPixelRowView<const TPixel>;

class TPixmap {
public:
    TPixmap() = default;
    // height rows, each a copy of row (rows of no pixels by default).
    explicit TPixmap(std::size_t height, const TPixelRow& row = {});
    // Rows given as lists; they must all be as long as the first.
    TPixmap(std::initializer_list<std::initializer_list<TPixel>> rows);
    TPixmap(const TPixmap& other);
    TPixmap& operator=(const TPixmap& other);
    TPixmap(TPixmap&& other) noexcept;
    TPixmap& operator=(TPixmap&& other) noexcept;
    ~TPixmap();

    std::size_t size() const { return height_; }
    bool empty() const { return height_ == 0; }
    // Pixels per row; 0 for a map without rows.
    std::size_t width() const { return width_; }

    TPixelRowRef operator[](std::size_t y) { return {pixels_ + y * width_, width_}; }
    TConstPixelRowRef operator[](std::size_t y) const { return {pixels_ + y * width_, width_}; }
    // Every pixel, row 0 first, rows back to back.
    TPixel* data() { return pixels_; }
    const TPixel* data() const { return pixels_; }

    template <typename Element>
    class RowIterator {
    public:
        RowIterator(Element* at, std::size_t width) : at_(at), width_(width) {}
        TPixelRowView<Element> operator*() const { return {at_, width_}; }
        RowIterator& operator++() {
            at_ += width_;
            ++row_;
            return *this;
        }
        bool operator!=(const RowIterator& other) const { return row_ != other.row_; }

    private:
        friend class TPixmap;
        Element* at_;
        std::size_t width_;
        std::size_t row_ = 0;
    };
    RowIterator<TPixel> begin() { return {pixels_, width_}; }
    RowIterator<TPixel> end() { return EndOf<TPixel>(pixels_); }
    RowIterator<const TPixel> begin() const { return {pixels_, width_}; }
    RowIterator<const TPixel> end() const { return EndOf<const TPixel>(pixels_); }

    friend bool operator==(const TPixmap& a, const TPixmap& b) {
        return a.height_ == b.height_ && a.width_ == b.width_ &&
               std::equal(a.pixels_, a.pixels_ + a.height_ * a.width_, b.pixels_);
    }

    // Height rows of width pixels, the pixels inside both sizes kept and
    // the others 0. No size check: see SetPixmapSize.
    void Resize(std::size_t height, std::size_t width);

private:
    template <typename Element>
    RowIterator<Element> EndOf(Element* pixels) const {
        RowIterator<Element> end(pixels + height_ * width_, width_);
        end.row_ = height_;
        return end;
    }
    void Release() noexcept;

    TPixel* pixels_ = nullptr;
    std::size_t height_ = 0;
    std::size_t width_ = 0;
    std::size_t blockBytes_ = 0;  // what was obtained for pixels_, 0 for none
};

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
// cannot make it allocate gigabytes, as one budget in bytes: the pixel
// words plus a fixed charge for each row. The row charge keeps maps of
// millions of tiny or empty rows (cheap to hold, long to walk) bounded,
// while a strip of a million pixels either way fits easily. Tests and
// fuzzers may lower the budget.
struct TPixmapLimits {
    std::int64_t MaxBytes = (std::int64_t{1} << 30) + (std::int64_t{1} << 26);
};
inline constexpr std::int64_t kPixmapRowCharge = 64;
const TPixmapLimits& PixmapLimits();
void SetPixmapLimits(const TPixmapLimits& limits);
// The bytes that a Height x Width map counts against the budget.
std::int64_t PixmapBudgetBytes(std::int64_t Height, std::int64_t Width);
// Raises EOutOfMemory with a message naming the size when Height x Width
// exceeds the budget; negative sizes are left to the caller's range check.
void CheckPixmapSize(std::int64_t Height, std::int64_t Width);

}  // namespace tintora
