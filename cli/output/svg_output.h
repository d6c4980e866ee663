#pragma once
// `analyze --format svg`: a standalone picture of an analysis. A heading
// with the title and the number of distinct colours, then the most frequent
// colours as swatches, each with a bar whose length is its share of all
// pixels, and one neutral bar for the colours not shown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/wide_tally.h"
#include "cli/output/listing_extras.h"

namespace tintora::cli {

// Swatches shown when no --top is given.
inline constexpr std::uint64_t kSvgDefaultSwatches = 64;

// `title` is any bytes (a file name, or the names of a merged set); it is
// cleaned and escaped. `entries` is the whole tally in first-appearance
// order: the `swatches` most frequent are shown, ties in first-appearance
// order. `totalPixels` is the sum of all counts; the rest beyond the shown
// swatches (colours and pixels) is summed in the neutral bar. The size of
// the text grows with the swatches shown, never with the entries. With
// alpha, labels read #RRGGBBAA and the plates and bars are drawn with their
// opacity over a checkerboard; with frames, the summary names them.
void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TColourCount* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink,
                      const TListingExtras& extras = {});
// The same for a set's 64-bit totals.
void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TColourTotal* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink,
                      const TListingExtras& extras = {});
// The same for 16-bit colours: labels read #RRRRGGGGBBBB (#RRRRGGGGBBBBAAAA
// with alpha); plates and bars are drawn in the nearest 8-bit colour.
void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TWideColourTotal* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink,
                      const TListingExtras& extras = {});

// The picture of any list of swatches: of a listing's colours, of groups,
// of a palette. Rows are drawn in the order given, each a plate in its
// colour with its label and a bar of `Part` of `TotalPixels`; Other is the
// neutral bar of what is not shown. With Names, the picture is 200 px
// wider and each row's Name stands right of its bar.
struct TSwatchRow {
    TPixel Colour = 0;
    std::string Label;
    std::uint64_t Part = 0;
    std::string Name;
};
struct TSwatchPicture {
    std::string Title;    // any bytes: cleaned and escaped
    std::string Summary;  // the line under the heading
    std::vector<TSwatchRow> Rows;
    std::optional<std::pair<std::string, std::uint64_t>> Other;
    std::uint64_t TotalPixels = 0;
    bool Alpha = false;  // plates and bars with their alpha, over a checkerboard
    bool Names = false;
};
void WriteSwatchPicture(const TSwatchPicture& picture, const TTextSink& sink);

// "NAME: N pixels, S %".
std::string SwatchLabel(const std::string& name, std::uint64_t part, std::uint64_t total);

// The pixels a tally counts, in 64 bits: a set of maps may hold more than
// 2^32.
std::uint64_t TotalPixels(const TColourCount* entries, std::size_t count);
std::uint64_t TotalPixels(const TColourTotal* entries, std::size_t count);
std::uint64_t TotalPixels(const TWideColourTotal* entries, std::size_t count);

// The title of a picture of several files: their names joined by ", ".
std::string SetTitle(const std::vector<std::string>& files);

// A share of `total` as a percentage with two decimals and " %": "<0.01 %"
// for a share that is not zero but would show as 0.00, ">99.99 %" for one
// that is not the whole but would show as 100.00. A zero total gives "0.00 %".
std::string ShareText(std::uint64_t part, std::uint64_t total);

// Whether black text reads better than white on this colour: the text
// colour whose contrast with the colour's relative luminance is higher.
bool DarkTextReadsBetter(TPixel colour);

}  // namespace tintora::cli
