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
        std::uint64_t& word = bits_[rgb >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
        if ((word & bit) == 0) listed_.push_back(rgb);
        word |= bit;
    }
    // No colour allowed at all: every colour would be a stray.
    bool Empty() const { return listed_.empty(); }
    // Each colour once (0x00RRGGBB), where the palette first listed it:
    // snap's ties go to the earlier one.
    const std::vector<TPixel>& Listed() const { return listed_; }
    // By red, green and blue; alpha plays no part, as in the tally.
    bool Allows(TPixel colour) const {
        const std::uint32_t rgb = colour & 0x00FFFFFFu;
        return (bits_[rgb >> 6] >> (rgb & 63)) & 1;
    }

private:
    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    std::vector<std::uint64_t> bits_;
    std::vector<TPixel> listed_;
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
