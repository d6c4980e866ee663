#pragma once
// Helpers for the X bitmap tests: files written into a private temporary
// folder, an importer that records its log, and pictures drawn as text ('#'
// black, '.' white) so that expected pixels read like the bitmap itself.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/pixmap.h"
#include "importer/image_importer.h"
#include "importer/importer_types.h"
#include "tests/fixture_files.h"

namespace tintora::xbm_test {

using TempFolder = test_files::TempFolder;

// Lines joined with LF, the last one ended too.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A well-formed bitmap file of the given name, sides and data lines.
inline std::string XbmText(const std::string& name, int width, int height,
                           const std::vector<std::string>& dataLines) {
    std::vector<std::string> lines = {"#define " + name + "_width " + std::to_string(width),
                                      "#define " + name + "_height " + std::to_string(height),
                                      "static char " + name + "_bits[] = {"};
    lines.insert(lines.end(), dataLines.begin(), dataLines.end());
    return Lines(lines);
}

struct LogLine {
    std::string text;
    bool em;
    bool operator==(const LogLine&) const = default;
};

// An importer whose log receiver keeps every line.
struct LoggingImporter : TSelvaneImageImporter {
    std::vector<LogLine> log;
    LoggingImporter() {
        DoLog = true;
        OnLogItem = [this](const std::string& text, bool em) { log.push_back({text, em}); };
    }
};

inline std::string PictureRow(TConstPixelRowRef row) {
    std::string text;
    for (const TPixel pixel : row) {
        text += pixel == 0x00000000u ? '#' : pixel == 0xFFFFFFFFu ? '.' : '?';
    }
    return text;
}

inline std::vector<std::string> Picture(const TPixmap& map) {
    std::vector<std::string> rows;
    for (const TConstPixelRowRef row : map) rows.push_back(PictureRow(row));
    return rows;
}

inline std::vector<std::string> Picture(std::initializer_list<TConstPixelRowRef> someRows) {
    std::vector<std::string> rows;
    for (const TConstPixelRowRef row : someRows) rows.push_back(PictureRow(row));
    return rows;
}

// One byte as the row of eight pixels it becomes: bit 0 leftmost, 1 black.
inline std::string ByteRow(std::uint8_t value) {
    std::string row;
    for (int bit = 0; bit < 8; ++bit) row += (value >> bit) & 1 ? '#' : '.';
    return row;
}

// The parameters after the two file sizes, as key and integer value.
inline std::vector<std::pair<std::string, std::int32_t>> DefinitionParams(
    const TImageParamData& params) {
    std::vector<std::pair<std::string, std::int32_t>> result;
    for (const TKeyValSIR& param : params) {
        if (param.Key == "File Size" || param.Key == "File Size 2") continue;
        result.emplace_back(param.Key, param.IntVal);
    }
    return result;
}

}  // namespace tintora::xbm_test
