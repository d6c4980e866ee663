#pragma once
// The colours `check --allowed` lets pass, read from a GIMP palette, from
// a file of #RRGGBB lines, or from a result of analyze --format json; the
// file's content tells which.
#include <cstdint>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora::cli {

class TAllowedColours {
public:
    TAllowedColours() : bits_(kWords, 0) {}
    void Allow(TPixel colour) {
        const std::uint32_t rgb = colour & 0x00FFFFFFu;
        bits_[rgb >> 6] |= std::uint64_t{1} << (rgb & 63);
        empty_ = false;
    }
    // No colour allowed at all: every colour would be a stray.
    bool Empty() const { return empty_; }
    // By red, green and blue; alpha plays no part, as in the tally.
    bool Allows(TPixel colour) const {
        const std::uint32_t rgb = colour & 0x00FFFFFFu;
        return (bits_[rgb >> 6] >> (rgb & 63)) & 1;
    }

private:
    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    std::vector<std::uint64_t> bits_;
    bool empty_ = true;
};

// Raises EInOutError when the file cannot be read, and EConvertError naming
// the file, the line and the rule broken when a line is no colour, or the
// file when it allows no colour at all. A UTF-8 byte-order mark is passed
// over.
TAllowedColours ReadAllowedColours(const std::string& file);

// The parsers by themselves, for a text already read; `file` names it in errors.
void AllowGimpPalette(const std::string& text, const std::string& file, TAllowedColours& into);
void AllowHexLines(const std::string& text, const std::string& file, TAllowedColours& into);

}  // namespace tintora::cli
