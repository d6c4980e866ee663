#include "importer/bmp_header_log.h"

#include "common/value_conversions.h"
#include "platform/number_text.h"

namespace tintora {

long double BmpInchResolution(std::int32_t pixelsPerMetre) {
    // In extended precision, as every real product of the readers: a double
    // product rounds 5000 x 0.0254 up to 127, where the exact product of the
    // two operands lies just below it and truncates to 126.
    return static_cast<long double>(pixelsPerMetre) * static_cast<long double>(MetresPerInch);
}

std::int32_t BmpPixelsPerInch(std::int32_t pixelsPerMetre) {
    return static_cast<std::int32_t>(BmpInchResolution(pixelsPerMetre));
}

std::vector<std::string> BmpHeaderLogLines(const TBitmapFileHeader& file,
                                           const TBitmapInfoHeader& info,
                                           std::int64_t paletteLength) {
    // The type's two bytes as the characters they name, low byte first.
    const std::string typeChars{static_cast<char>(file.bfType & 0xFF),
                                static_cast<char>(file.bfType >> 8)};
    const std::uint32_t sizeError = file.bfSize - file.bfOffBits - info.biSizeImage;
    return {
        "Type: " + UIntToStr(file.bfType) + "; chrs->" + Latin1ToUtf8(typeChars),
        "Size: " + UIntToStr(file.bfSize),
        "OffBits: " + UIntToStr(file.bfOffBits),
        "",
        "Size: " + UIntToStr(info.biSize),
        "Width: " + IntToStr(info.biWidth),
        "Height: " + IntToStr(info.biHeight),
        std::string("-> Sign indicating a ") + (info.biHeight >= 0 ? "bottom-up" : "top-down") +
            " DIB",
        "Planes: " + UIntToStr(info.biPlanes),
        "BitCount: " + UIntToStr(info.biBitCount),
        "Compression: " + UIntToStr(info.biCompression),
        "SizeImage: " + UIntToStr(info.biSizeImage),
        "-> File Size Error: " + UIntToStr(sizeError),
        "XPels: " + IntToStr(info.biXPelsPerMeter),
        "-> Pixels per inch: " + IntToStr(BmpPixelsPerInch(info.biXPelsPerMeter)),
        "YPels: " + IntToStr(info.biYPelsPerMeter),
        "-> Pixels per inch: " + IntToStr(BmpPixelsPerInch(info.biYPelsPerMeter)),
        "ClrUsed: " + UIntToStr(info.biClrUsed),
        "-> Palette Length: " + IntToStr(paletteLength),
        "ClrImportant: " + UIntToStr(info.biClrImportant),
    };
}

}  // namespace tintora
