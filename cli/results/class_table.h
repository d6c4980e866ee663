#pragma once
// The colours of a set of files as classes: in first-appearance order over
// the files as added, each with its pixels, the files that hold it and the
// pixels of those files, from which its share and its median-frequency
// weight follow. A file's colours are answered with their places among the
// classes, which is what a table of one column per class needs. Memory
// grows with the colours of the set, never with its files.
//
// Colours are 8-bit pixel words (TClassTable) or, for --depth 16, 16-bit
// ones (TWideClassTable), told apart as the tallies of that depth tell them
// apart: by red, green and blue, or by alpha too.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/keyed_tally.h"
#include "analysis/wide_tally.h"
#include "common/colour_words.h"

namespace tintora::cli {

template <class Pixel>
struct TColourClassOf {
    Pixel Colour;  // the first pixel word met of the colour
    std::uint64_t Pixels = 0;
    std::uint64_t Files = 0;       // files that hold it
    std::uint64_t FilePixels = 0;  // all the pixels of those files
};
using TColourClass = TColourClassOf<TPixel>;
using TWideColourClass = TColourClassOf<TWidePixel>;

template <class Pixel>
class TClassTableOf {
public:
    explicit TClassTableOf(TTallyKey key = TTallyKey::Rgb);

    // Adds one file's entries (one per colour, as a tally has them: 8-bit
    // TColourCount or TColourTotal, 16-bit TWideColourTotal) and answers,
    // for each, its class's place. A file whose pixels would take the set's
    // past 2^64 - 1 raises ERangeError; it and a file whose classes find no
    // memory (std::bad_alloc) leave the table as it was.
    template <class Entry>
    std::vector<std::uint32_t> AddFile(const std::vector<Entry>& entries);

    const std::vector<TColourClassOf<Pixel>>& Classes() const { return classes_; }
    std::uint64_t Files() const { return files_; }
    std::uint64_t TotalPixels() const { return totalPixels_; }

private:
    // Place + 1 of a colour's class, 0 for one not met yet.
    std::uint32_t& PlaceOf(Pixel colour);
    void Forget(Pixel colour) noexcept;

    Pixel mask_;
    // 8-bit colours by red, green and blue, a word for each; otherwise
    // null, and the places kept by key, as few as the classes.
    TColourWords places_;
    std::unordered_map<Pixel, std::uint32_t> placesByKey_;
    std::vector<TColourClassOf<Pixel>> classes_;
    std::uint64_t files_ = 0;
    std::uint64_t totalPixels_ = 0;
};
using TClassTable = TClassTableOf<TPixel>;
using TWideClassTable = TClassTableOf<TWidePixel>;

// The median-frequency weight of each class: freq(c) = Pixels / FilePixels
// (its share of the files that hold it), weight(c) = median of every
// class's freq / freq(c); the median of an even number of classes is the
// mean of the two middle values. Classes rare where they appear weigh more.
// (A braced list of classes deduces nothing and is taken as 8-bit ones.)
template <class Pixel = TPixel>
std::vector<double> MedianFrequencyWeights(const std::vector<TColourClassOf<Pixel>>& classes);

}  // namespace tintora::cli
