#pragma once
// Masks for the tests of check --overlay and snap, and the pictures those
// write read back: by the loading library, pixel word by pixel word, and
// chunk by chunk for the layout they were given.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/pixmap.h"
#include "load/picture_load.h"
#include "tests/cli/cli_runner.h"
#include "tests/core/png_pixel_builder.h"

namespace tintora::cli_test {

// rows[0] is the top row, alpha stored.
inline std::string Png32(const std::vector<std::vector<TPixel>>& rows) {
    pngtest::PixelPng png;
    png.Height = static_cast<std::uint32_t>(rows.size());
    png.Width = static_cast<std::uint32_t>(rows[0].size());
    png.ColourType = 6;
    for (const auto& row : rows) {
        std::vector<std::uint16_t> samples;
        for (const TPixel p : row) {
            samples.insert(samples.end(),
                           {PixelRed(p), PixelGreen(p), PixelBlue(p), PixelAlpha(p)});
        }
        png.Samples.push_back(samples);
    }
    return png.File();
}

// The first frame as the tool reads it; an empty map when it does not load.
inline TPixmap ReadPicture(const std::string& path) {
    TPixmap read;
    const load::TPictureLoad load = load::LoadPictureFile(
        path, {}, {},
        [&read](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                const std::function<void()>&) { read = frame; });
    if (load.Record.Outcome != load::TLoadOutcome::Complete) return {};
    return read;
}

// What a PNG's chunks say of its layout.
struct TPngFacts {
    int ColourType = -1;
    std::vector<TPixel> Palette;  // PLTE, opaque words
    bool HasTrns = false;
};

inline TPngFacts FactsOf(const std::string& file) {
    TPngFacts facts;
    const auto byte = [&file](std::size_t at) { return static_cast<std::uint8_t>(file[at]); };
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const std::size_t length = std::size_t{byte(at)} << 24 | std::size_t{byte(at + 1)} << 16 |
                                   std::size_t{byte(at + 2)} << 8 | byte(at + 3);
        const std::string type = file.substr(at + 4, 4);
        const std::size_t data = at + 8;
        if (data + length > file.size()) break;
        if (type == "IHDR") facts.ColourType = byte(data + 9);
        if (type == "tRNS") facts.HasTrns = true;
        for (std::size_t i = 0; type == "PLTE" && i + 3 <= length; i += 3) {
            facts.Palette.push_back(
                MakePixel(byte(data + i), byte(data + i + 1), byte(data + i + 2), 255));
        }
        at = data + length + 4;
    }
    return facts;
}

// Names in a folder and under it, relative to it, in byte order.
inline std::vector<std::string> FilesUnder(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tintora::cli_test
