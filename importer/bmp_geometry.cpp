/*
 * Works out from the two headers where each stored line lies: ComputeBmpLineGeometry fills the
 * record that RowFileOffset turns into file positions, while the two checks judge the header
 * values themselves.
 */
#include "importer/bmp_geometry.h"

#include "common/pixmap.h"
#include "importer/bmp_headers.h"
#include "platform/number_text.h"

namespace tintora {

std::int64_t BmpHeightMagnitude(std::int32_t biHeight) {
    // Widened before negating, since 2147483648, the magnitude of INT32_MIN, has no signed 32-bit
    // form.
    const std::int64_t height = biHeight;
    return height < 0 ? -height : height;
}

TBmpLineGeometry ComputeBmpLineGeometry(const TBitmapFileHeader& file,
                                        const TBitmapInfoHeader& info) {
    TBmpLineGeometry geometry;
    geometry.Width = info.biWidth;
    geometry.Height = BmpHeightMagnitude(info.biHeight);
    geometry.BitsPerLine = geometry.Width * info.biBitCount;
    geometry.RowBytes = geometry.BitsPerLine / 8;
    geometry.LineWidth = geometry.Height == 0 ? 0 : info.biSizeImage / geometry.Height;
    geometry.TopDown = info.biHeight < 0;
    geometry.PixelDataOffset = file.bfOffBits;
    return geometry;
}

bool BmpImageSizeIsRagged(const TBitmapInfoHeader& info) {
    const std::int64_t height = BmpHeightMagnitude(info.biHeight);
    // Height is tested first, as a remainder by 0 is undefined.
    return height != 0 && info.biSizeImage % height != 0;
}

std::int64_t RowFileOffset(const TBmpLineGeometry& geometry, std::int64_t row) {
    const std::int64_t storedLine = geometry.TopDown ? row : geometry.Height - 1 - row;
    return geometry.PixelDataOffset + storedLine * geometry.LineWidth;
}

void CheckBmpPictureSize(const TBitmapInfoHeader& info) {
    if (info.biWidth < 0) {
        throw EBmpLayoutError("Bitmap width " + IntToStr(info.biWidth) + " at file offset " +
                              IntToStr(kBmpWidthOffset) +
                              " is negative; a picture cannot have fewer than 0 columns");
    }
    CheckPixmapSize(BmpHeightMagnitude(info.biHeight), info.biWidth);
}

}  // namespace tintora
