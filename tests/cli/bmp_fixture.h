#pragma once
// Hand-made 24-bit Windows bitmaps for the command-line tests: a plain
// 40-byte information header, bottom-up rows padded to four bytes, equal
// resolutions, so that a reader has nothing to ask.
#include <cstdint>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora::cli_test {

inline void PutLE(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// rows[0] is the top row; every row has the same length.
inline std::string Bmp24(const std::vector<std::vector<TPixel>>& rows) {
    const auto height = static_cast<std::uint32_t>(rows.size());
    const auto width = static_cast<std::uint32_t>(rows.empty() ? 0 : rows[0].size());
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t imageSize = stride * height;
    std::string bytes = "BM";
    PutLE(bytes, 54 + imageSize, 4);
    PutLE(bytes, 0, 4);
    PutLE(bytes, 54, 4);
    PutLE(bytes, 40, 4);
    PutLE(bytes, width, 4);
    PutLE(bytes, height, 4);
    PutLE(bytes, 1, 2);
    PutLE(bytes, 24, 2);
    PutLE(bytes, 0, 4);  // uncompressed
    PutLE(bytes, imageSize, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 0, 4);
    PutLE(bytes, 0, 4);
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        for (const TPixel p : *row) {
            bytes.push_back(static_cast<char>(PixelBlue(p)));
            bytes.push_back(static_cast<char>(PixelGreen(p)));
            bytes.push_back(static_cast<char>(PixelRed(p)));
        }
        bytes.append(stride - width * 3, '\0');
    }
    return bytes;
}

}  // namespace tintora::cli_test
