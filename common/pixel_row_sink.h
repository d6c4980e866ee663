#pragma once
// The rows of a picture handed over one by one as they are decoded, in
// place of a map: a caller that only counts then needs no map, whose fresh
// pages cost a large picture more than decoding it.
#include <cstddef>
#include <cstdint>

#include "common/pixmap.h"

namespace tintora {

class TPixelRowSink {
public:
    virtual ~TPixelRowSink() = default;
    // Asked once, when the picture's size is known; false, and the picture
    // is decoded into a map as usual.
    virtual bool Takes(std::uint32_t width, std::uint32_t height) = 0;
    // Every row once, top to bottom, on the decoder's thread. Rows of a
    // picture whose decoding then fails have been handed over too.
    virtual void TakeRow(const TPixel* pixels, std::size_t count) = 0;
};

}  // namespace tintora
