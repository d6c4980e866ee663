#pragma once
// Windows bitmap header records, packed exactly as they lie in the file so
// that one raw block read fills each (this host is little-endian).
#include <cstdint>

namespace tintora {

#pragma pack(push, 1)
struct TBitmapFileHeader {
    std::uint16_t bfType;
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};

struct TBitmapCoreHeader {
    std::uint32_t bcSize;
    std::uint16_t bcWidth;
    std::uint16_t bcHeight;
    std::uint16_t bcPlanes;
    std::uint16_t bcBitCount;
};

// The version-5 layout; shorter headers fill its first biSize bytes.
struct TBitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
    std::uint32_t biRedMask;
    std::uint32_t biGreenMask;
    std::uint32_t biBlueMask;
    std::uint32_t biAlphaMask;
    std::uint8_t biColourSpaceAndRest[68];
};

struct TRGBQuad {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};
#pragma pack(pop)

static_assert(sizeof(TBitmapFileHeader) == 14);
static_assert(sizeof(TBitmapCoreHeader) == 12);
static_assert(sizeof(TBitmapInfoHeader) == 124);
static_assert(sizeof(TRGBQuad) == 4);

}  // namespace tintora
