/*
 * Allocates, resizes, copies and frees the single zeroed block behind a pixel map, and holds
 * picture sizes to a process-wide byte budget. Building, copying and sizing a map obtain memory
 * through Resize, which takes the new block before giving up the old, so a failed allocation
 * leaves the map as it was. Moves pass the block on and leave the source empty. Resize does not
 * look at the budget; SetPixmapSize and CreateFilledPixmap check it first and turn std::bad_alloc
 * into an EOutOfMemory that names the size.
 */
#include "common/pixmap.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "common/zeroed_block.h"
#include "platform/exceptions.h"

namespace tintora {

namespace {

TPixmapLimits g_limits;

// Takes the height first but prints the width first: SizeText(2, 3) gives "3 x 2 pixels".
std::string SizeText(std::int64_t Height, std::int64_t Width) {
    return std::to_string(Width) + " x " + std::to_string(Height) + " pixels";
}

EOutOfMemory OutOfMemoryFor(std::int32_t Height, std::int32_t Width) {
    return EOutOfMemory("Not enough memory for a picture of " + SizeText(Height, Width));
}

}  // namespace

TPixmap::TPixmap(std::size_t height, const TPixelRow& row) {
    Resize(height, row.size());
    if (row.empty()) return;
    for (std::size_t y = 0; y < height; ++y) {
        std::memcpy(pixels_ + y * width_, row.data(), width_ * sizeof(TPixel));
    }
}

TPixmap::TPixmap(std::initializer_list<std::initializer_list<TPixel>> rows) {
    const std::size_t width = rows.size() == 0 ? 0 : rows.begin()->size();
    for (const auto& row : rows) {
        // Raised before any memory is taken: {{1, 2}, {3}} stops here, because the copy below
        // relies on rows of equal length.
        if (row.size() != width) throw ERangeError();
    }
    Resize(rows.size(), width);
    std::size_t y = 0;
    for (const auto& row : rows) std::copy(row.begin(), row.end(), (*this)[y++].data());
}

TPixmap::TPixmap(const TPixmap& other) {
    Resize(other.height_, other.width_);
    if (pixels_ != nullptr) {
        std::memcpy(pixels_, other.pixels_, height_ * width_ * sizeof(TPixel));
    }
}

TPixmap& TPixmap::operator=(const TPixmap& other) {
    if (this != &other) {
        // The copy is made in full before the old pixels go, so this map is unchanged if memory
        // runs out.
        TPixmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TPixmap::TPixmap(TPixmap&& other) noexcept
    : pixels_(other.pixels_),
      height_(other.height_),
      width_(other.width_),
      blockBytes_(other.blockBytes_) {
    other.pixels_ = nullptr;
    other.height_ = other.width_ = other.blockBytes_ = 0;
}

TPixmap& TPixmap::operator=(TPixmap&& other) noexcept {
    if (this != &other) {
        Release();
        pixels_ = other.pixels_;
        height_ = other.height_;
        width_ = other.width_;
        blockBytes_ = other.blockBytes_;
        other.pixels_ = nullptr;
        other.height_ = other.width_ = other.blockBytes_ = 0;
    }
    return *this;
}

TPixmap::~TPixmap() { Release(); }

// Leaves height_ and width_ as they were, so a caller that goes on using the map must set them
// next.
void TPixmap::Release() noexcept {
    ReleaseZeroedBlock(pixels_, blockBytes_);
    pixels_ = nullptr;
    blockBytes_ = 0;
}

void TPixmap::Resize(std::size_t height, std::size_t width) {
    if (height == 0) width = 0;  // a map without rows has no width
    if (height == height_ && width == width_) return;
    const std::size_t bytes = height * width * sizeof(TPixel);
    // Straight from the kernel for a large map (see zeroed_block.h): no row
    // is cleared twice, and a big picture sits on huge pages.
    auto* block = static_cast<TPixel*>(ObtainZeroedBlock(bytes));
    const std::size_t keptRows = std::min(height, height_);
    const std::size_t keptColumns = std::min(width, width_);
    if (keptColumns > 0) {
        for (std::size_t y = 0; y < keptRows; ++y) {
            // The two strides differ: narrowing 3 columns to 2 moves row 1 from word 3 of the old
            // block to word 2 of the new.
            std::memcpy(block + y * width, pixels_ + y * width_, keptColumns * sizeof(TPixel));
        }
    }
    Release();
    pixels_ = block;
    blockBytes_ = bytes;
    height_ = height;
    width_ = width;
}

const TPixmapLimits& PixmapLimits() { return g_limits; }

void SetPixmapLimits(const TPixmapLimits& limits) { g_limits = limits; }

// Negative sizes count as 0. A map 2 high and 3 wide costs 2 x (3 x 4 + 64) = 152 bytes.
std::int64_t PixmapBudgetBytes(std::int64_t Height, std::int64_t Width) {
    const std::int64_t height = std::max<std::int64_t>(Height, 0);
    const std::int64_t width = std::max<std::int64_t>(Width, 0);
    // A row is below 2^34 bytes; the whole can pass 2^63 and is then held
    // at the largest number, which no budget reaches.
    const std::int64_t rowBytes =
        width * static_cast<std::int64_t>(sizeof(TPixel)) + kPixmapRowCharge;
    // Dividing the maximum instead of multiplying first avoids signed overflow, and the height
    // test avoids dividing by zero.
    if (height > 0 && rowBytes > std::numeric_limits<std::int64_t>::max() / height) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return height * rowBytes;
}

void CheckPixmapSize(std::int64_t Height, std::int64_t Width) {
    const std::int64_t bytes = PixmapBudgetBytes(Height, Width);
    if (bytes > g_limits.MaxBytes) {
        throw EOutOfMemory("A picture of " + SizeText(Height, Width) + " needs " +
                           std::to_string(bytes) + " bytes, larger than the limit of " +
                           std::to_string(g_limits.MaxBytes) + " bytes");
    }
}

std::int32_t PixmapHeight(const TPixmap& map) { return static_cast<std::int32_t>(map.size()); }

std::int32_t PixmapWidth(const TPixmap& map) { return static_cast<std::int32_t>(map.width()); }

void GetPixmapSize(const TPixmap& map, std::int32_t& Height, std::int32_t& Width) {
    Height = PixmapHeight(map);
    Width = PixmapWidth(map);
}

void SetPixmapSize(std::int32_t Height, std::int32_t Width, TPixmap& map) {
    // Tested before the budget, which counts a negative height as 0 and would let it pass.
    if (Height < 0) throw ERangeError();
    CheckPixmapSize(Height, Width);
    try {
        if (Width < 0) {
            // The rows are counted before their length is looked at: the
            // map keeps its old width over the new number of rows.
            map.Resize(static_cast<std::size_t>(Height), map.width());
            throw ERangeError();
        }
        map.Resize(static_cast<std::size_t>(Height), static_cast<std::size_t>(Width));
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryFor(Height, Width);
    }
}

void CreateFilledPixmap(std::int32_t Height, std::int32_t Width, std::uint32_t colour,
                        TPixmap& map) {
    // The top byte of colour is dropped, so 0xFF000000 becomes pixel 0 as well and needs no fill.
    const TPixel p = ColorToPixel(colour);
    if (Height < 0) throw ERangeError();
    // The budget comes before the width test, so under the default limit 20,000,000 rows of width
    // -1 cost 1,280,000,000 bytes and raise EOutOfMemory, not ERangeError.
    CheckPixmapSize(Height, Width);
    if (Width < 0) throw ERangeError();
    try {
        TPixmap result;
        result.Resize(static_cast<std::size_t>(Height), static_cast<std::size_t>(Width));
        // A fresh block is zero already; only another colour is written.
        if (p != 0) std::fill(result.data(), result.data() + result.size() * result.width(), p);
        map = std::move(result);
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryFor(Height, Width);
    }
}

}  // namespace tintora
