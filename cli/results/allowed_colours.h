#pragma once
// The colours `check --allowed` lets pass, read from a GIMP palette, from
// a file of #RRGGBB lines, or from a result of analyze --format json; the
// file's content tells which.
//
// Checked at 16 bits a sample (--depth 16), the colours are 16-bit: lines
// may be #RRRRGGGGBBBB too, results may be 16-bit ones, and every 8-bit
// colour stands for itself x 257, as an 8-bit picture's pixels do.
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/pixmap.h"
#include "common/wide_pixmap.h"

namespace tintora::cli {

class TAllowedColours {
public:
    // depth: 8, or 16 for colours checked at 16 bits a sample.
    explicit TAllowedColours(int depth = 8) : bits_(kWords, 0), depth_(depth) {}
    int Depth() const { return depth_; }
    // An 8-bit colour (at 16 bits, its x 257).
    void Allow(TPixel colour) {
        SetBit(colour);
        if (depth_ == 16) wide_.insert(WidenPixel(colour) & kWideRgbMask);
    }
    // A 16-bit colour; only at depth 16.
    void AllowWide(TWidePixel colour) {
        const TWidePixel rgb = colour & kWideRgbMask;
        wide_.insert(rgb);
        // The 8-bit pixel it stands for, when it stands for one.
        const auto narrow = static_cast<TPixel>(((rgb >> 16) & 0xFF0000u) | ((rgb >> 8) & 0xFF00u) |
                                                (rgb & 0xFFu));
        if ((WidenPixel(narrow) & kWideRgbMask) == rgb) SetBit(narrow);
    }
    // No colour allowed at all: every colour would be a stray.
    bool Empty() const { return listed_.empty() && wide_.empty(); }
    // Each 8-bit colour once (0x00RRGGBB), where the palette first listed it:
    // snap's ties go to the earlier one.
    const std::vector<TPixel>& Listed() const { return listed_; }
    // A pixel of an 8-bit picture, by red, green and blue; alpha plays no
    // part, as in the tally. At depth 16: whether its x 257 is allowed.
    bool Allows(TPixel colour) const {
        const std::uint32_t rgb = colour & 0x00FFFFFFu;
        return (bits_[rgb >> 6] >> (rgb & 63)) & 1;
    }
    // A pixel of a 16-bit picture, by red, green and blue.
    bool AllowsWide(TWidePixel colour) const { return wide_.count(colour & kWideRgbMask) != 0; }

private:
    void SetBit(TPixel colour) {
        const std::uint32_t rgb = colour & 0x00FFFFFFu;
        std::uint64_t& word = bits_[rgb >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
        if ((word & bit) == 0) listed_.push_back(rgb);
        word |= bit;
    }

    static constexpr std::size_t kWords = (std::size_t{1} << 24) / 64;
    std::vector<std::uint64_t> bits_;
    std::vector<TPixel> listed_;
    std::unordered_set<TWidePixel> wide_;
    int depth_;
};

// Raises EInOutError when the file cannot be read, and EConvertError naming
// the file, the line and the rule broken when a line is no colour (or, at
// depth 8, a 16-bit one), or the file when it allows no colour at all;
// EOutOfMemory naming the file when its colours do not fit in memory. A
// UTF-8 byte-order mark is passed over.
TAllowedColours ReadAllowedColours(const std::string& file, int depth = 8);

// The parsers by themselves, for a text already read; `file` names it in errors.
void AllowGimpPalette(const std::string& text, const std::string& file, TAllowedColours& into);
void AllowHexLines(const std::string& text, const std::string& file, TAllowedColours& into);

}  // namespace tintora::cli
