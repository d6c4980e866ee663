#pragma once
// Where each stored pixel line of a bitmap lies and how long it is. All of
// it is worked out in 64-bit arithmetic: a 32-bit product would wrap and
// send a line read to the wrong place in a large file.
#include <cstdint>

#include "importer/bmp_structs.h"
#include "platform/exceptions.h"

namespace tintora {

// A header value that no picture can be laid out from; the message names
// the field, its file offset and the rule.
class EBmpLayoutError : public ERangeError {
public:
    using ERangeError::ERangeError;
};

struct TBmpLineGeometry {
    std::int64_t Width = 0;            // biWidth
    std::int64_t Height = 0;           // magnitude of biHeight
    std::int64_t BitsPerLine = 0;      // biWidth x biBitCount
    std::int64_t RowBytes = 0;         // BitsPerLine / 8: the pixels' bytes without line filler
    std::int64_t LineWidth = 0;        // biSizeImage / Height: distance between stored lines
    bool TopDown = false;              // biHeight < 0
    std::int64_t PixelDataOffset = 0;  // bfOffBits
};

std::int64_t BmpHeightMagnitude(std::int32_t biHeight);

// A height of 0 gives a line width of 0: the picture has no lines to place.
TBmpLineGeometry ComputeBmpLineGeometry(const TBitmapFileHeader& file,
                                        const TBitmapInfoHeader& info);

// True when biSizeImage does not split into whole lines (never for height 0).
bool BmpImageSizeIsRagged(const TBitmapInfoHeader& info);

// File offset of the stored line that becomes row `row` of the picture.
std::int64_t RowFileOffset(const TBmpLineGeometry& geometry, std::int64_t row);

// Refuses a negative width with EBmpLayoutError, then applies the pixel map
// size ceiling (EOutOfMemory) before anything is allocated.
void CheckBmpPictureSize(const TBitmapInfoHeader& info);

}  // namespace tintora
