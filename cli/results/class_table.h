#pragma once
// The colours of a set of files as classes: in first-appearance order over
// the files as added, each with its pixels, the files that hold it and the
// pixels of those files, from which its share and its median-frequency
// weight follow. A file's colours are answered with their places among the
// classes, which is what a table of one column per class needs. Memory
// grows with the colours of the set, never with its files.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/keyed_tally.h"
#include "common/colour_words.h"

namespace tintora::cli {

struct TColourClass {
    TPixel Colour;  // the first pixel word met of the colour
    std::uint64_t Pixels = 0;
    std::uint64_t Files = 0;       // files that hold it
    std::uint64_t FilePixels = 0;  // all the pixels of those files
};

class TClassTable {
public:
    // Colours told apart by red, green and blue, or by alpha too.
    explicit TClassTable(TTallyKey key = TTallyKey::Rgb);

    // Adds one file's entries (one per colour, as a tally has them) and
    // answers, for each, its class's place. A file whose pixels would take
    // the set's past 2^64 - 1 raises ERangeError; it and a file whose
    // classes find no memory (std::bad_alloc) leave the table as it was.
    std::vector<std::uint32_t> AddFile(const std::vector<TColourCount>& entries);
    std::vector<std::uint32_t> AddFile(const std::vector<TColourTotal>& entries);

    const std::vector<TColourClass>& Classes() const { return classes_; }
    std::uint64_t Files() const { return files_; }
    std::uint64_t TotalPixels() const { return totalPixels_; }

private:
    template <class Entry>
    std::vector<std::uint32_t> Add(const std::vector<Entry>& entries);
    // Place + 1 of a colour's class, 0 for one not met yet.
    std::uint32_t& PlaceOf(TPixel colour);
    void Forget(TPixel colour) noexcept;

    TPixel mask_;
    TColourWords places_;  // by red, green and blue
    std::unordered_map<TPixel, std::uint32_t> placesWithAlpha_;
    std::vector<TColourClass> classes_;
    std::uint64_t files_ = 0;
    std::uint64_t totalPixels_ = 0;
};

// The median-frequency weight of each class: freq(c) = Pixels / FilePixels
// (its share of the files that hold it), weight(c) = median of every
// class's freq / freq(c); the median of an even number of classes is the
// mean of the two middle values. Classes rare where they appear weigh more.
std::vector<double> MedianFrequencyWeights(const std::vector<TColourClass>& classes);

}  // namespace tintora::cli
