#pragma once
// Small 8-bit RGB PNG files for the command-line tests, built to the PNG
// standard (stored zlib blocks, real CRCs) so that nothing is asked.
#include <string>
#include <vector>

#include "common/pixmap.h"
#include "tests/core/png_pixel_builder.h"

namespace tintora::cli_test {

// rows[0] is the top row; alpha is not stored.
inline pngtest::PixelPng RgbPicture(const std::vector<std::vector<TPixel>>& rows) {
    pngtest::PixelPng png;
    png.Height = static_cast<std::uint32_t>(rows.size());
    png.Width = static_cast<std::uint32_t>(rows[0].size());
    png.Depth = 8;
    png.ColourType = 2;
    for (const auto& row : rows) {
        std::vector<std::uint16_t> samples;
        for (const TPixel p : row) {
            samples.insert(samples.end(), {PixelRed(p), PixelGreen(p), PixelBlue(p)});
        }
        png.Samples.push_back(samples);
    }
    return png;
}

inline std::string Png24(const std::vector<std::vector<TPixel>>& rows) {
    return RgbPicture(rows).File();
}

}  // namespace tintora::cli_test
