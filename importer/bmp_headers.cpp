#include "importer/bmp_headers.h"

#include <algorithm>
#include <limits>

#include "importer/image_importer.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;

void WidenCoreHeader(const TBitmapCoreHeader& core, TBitmapInfoHeader& info) {
    info.biSize = core.bcSize;
    // A core header's sizes are unsigned, so such a picture is always bottom-up.
    info.biWidth = static_cast<std::int32_t>(core.bcWidth);
    info.biHeight = static_cast<std::int32_t>(core.bcHeight);
    info.biPlanes = core.bcPlanes;
    info.biBitCount = core.bcBitCount;
    info.biCompression = 0;
    info.biSizeImage = 0;
    info.biXPelsPerMeter = 0;
    info.biYPelsPerMeter = 0;
    info.biClrUsed = 0;
    info.biClrImportant = 0;
}

}  // namespace

void ReadBmpHeaders(TSelvaneImageImporter& importer, TByteFile& file) {
    file.BlockRead(&importer.BmpFileHeader, sizeof(TBitmapFileHeader));

    TBitmapInfoHeader& info = importer.BmpInfoHeader;
    file.BlockRead(&info.biSize, sizeof(info.biSize));
    file.Seek(kBmpInfoHeaderOffset);

    if (info.biSize == kCoreHeaderSize) {
        file.BlockRead(&importer.BmpCoreHeader, sizeof(TBitmapCoreHeader));
        WidenCoreHeader(importer.BmpCoreHeader, info);
        return;
    }
    // The record holds the 124-byte version-5 layout; anything a longer
    // header carries beyond it is skipped, since the colour table and the
    // masks of a short header follow the header wherever it ends.
    const std::size_t wanted = std::min<std::size_t>(info.biSize, sizeof(TBitmapInfoHeader));
    file.BlockRead(&info, wanted);
    if (info.biSize > sizeof(TBitmapInfoHeader)) {
        file.Seek(kBmpInfoHeaderOffset + static_cast<std::int64_t>(info.biSize));
    }
}

bool IsKnownBmpHeaderSize(std::uint32_t biSize) {
    return biSize == 12 || biSize == 40 || biSize == 108 || biSize == 124;
}

std::string BmpHeaderVariantName(std::uint32_t biSize) {
    switch (biSize) {
        case 12:
            return "BITMAPCOREHEADER";
        case 40:
            return "BITMAPINFOHEADER";
        case 108:
            return "BITMAPV4HEADER";
        case 124:
            return "BITMAPV5HEADER";
        default:
            return "Unknown with size " + UIntToStr(biSize);
    }
}

std::int64_t BmpPaletteLengthOf(const TBitmapInfoHeader& info) {
    if (info.biClrUsed != 0) return static_cast<std::int64_t>(info.biClrUsed);
    if (info.biBitCount >= 63) return std::numeric_limits<std::int64_t>::max();
    return std::int64_t{1} << info.biBitCount;
}

}  // namespace tintora
