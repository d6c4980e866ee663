#include "cli/results/class_table.h"

#include <algorithm>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// What tells two colours apart: the mask of the key's channels.
TPixel KeyMask(TTallyKey key, TPixel) { return key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu; }
TWidePixel KeyMask(TTallyKey key, TWidePixel) {
    return key == TTallyKey::Rgba ? ~TWidePixel{0} : kWideRgbMask;
}

}  // namespace

template <class Pixel>
TClassTableOf<Pixel>::TClassTableOf(TTallyKey key) : mask_(KeyMask(key, Pixel{})) {
    if constexpr (std::is_same_v<Pixel, TPixel>) {
        if (key == TTallyKey::Rgb) places_ = MakeColourWords();
    }
}

template <class Pixel>
std::uint32_t& TClassTableOf<Pixel>::PlaceOf(Pixel colour) {
    if constexpr (std::is_same_v<Pixel, TPixel>) {
        if (places_) return places_[colour & mask_];
    }
    return placesByKey_[colour & mask_];
}

template <class Pixel>
void TClassTableOf<Pixel>::Forget(Pixel colour) noexcept {
    if constexpr (std::is_same_v<Pixel, TPixel>) {
        if (places_) {
            places_[colour & mask_] = 0;
            return;
        }
    }
    placesByKey_.erase(colour & mask_);
}

// The places first, where memory may run out and new classes are taken
// back; then the sums, which cannot fail once the file's total fits: no
// class's sum exceeds the set's pixels.
template <class Pixel>
template <class Entry>
std::vector<std::uint32_t> TClassTableOf<Pixel>::AddFile(const std::vector<Entry>& entries) {
    static_assert(std::is_same_v<decltype(Entry::Colour), Pixel>,
                  "a table takes the tallies of its own depth");
    constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t filePixels = 0;
    for (const Entry& entry : entries) {
        if (entry.Count > kMost - filePixels - totalPixels_) {
            throw ERangeError("the set's pixels would exceed " + std::to_string(kMost));
        }
        filePixels += entry.Count;
    }
    std::vector<std::uint32_t> places;
    places.reserve(entries.size());
    const std::size_t classesBefore = classes_.size();
    try {
        for (const Entry& entry : entries) {
            std::uint32_t& place = PlaceOf(entry.Colour);
            if (place == 0) {
                TColourClassOf<Pixel> added;
                added.Colour = entry.Colour;
                classes_.push_back(added);
                place = static_cast<std::uint32_t>(classes_.size());
            }
            places.push_back(place - 1);
        }
    } catch (...) {
        for (std::size_t i = classesBefore; i < classes_.size(); ++i) Forget(classes_[i].Colour);
        classes_.resize(classesBefore);
        throw;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TColourClassOf<Pixel>& c = classes_[places[i]];
        c.Pixels += entries[i].Count;
        c.Files += 1;
        c.FilePixels += filePixels;
    }
    totalPixels_ += filePixels;
    ++files_;
    return places;
}

template <class Pixel>
std::vector<double> MedianFrequencyWeights(const std::vector<TColourClassOf<Pixel>>& classes) {
    std::vector<double> frequencies;
    frequencies.reserve(classes.size());
    for (const TColourClassOf<Pixel>& c : classes) {
        frequencies.push_back(static_cast<double>(c.Pixels) / static_cast<double>(c.FilePixels));
    }
    if (frequencies.empty()) return {};
    std::vector<double> sorted = frequencies;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t middle = sorted.size() / 2;
    const double median =
        sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    std::vector<double> weights;
    weights.reserve(frequencies.size());
    for (const double frequency : frequencies) weights.push_back(median / frequency);
    return weights;
}

template class TClassTableOf<TPixel>;
template class TClassTableOf<TWidePixel>;
template std::vector<std::uint32_t> TClassTableOf<TPixel>::AddFile(
    const std::vector<TColourCount>&);
template std::vector<std::uint32_t> TClassTableOf<TPixel>::AddFile(
    const std::vector<TColourTotal>&);
template std::vector<std::uint32_t> TClassTableOf<TWidePixel>::AddFile(
    const std::vector<TWideColourTotal>&);
template std::vector<double> MedianFrequencyWeights(const std::vector<TColourClass>&);
template std::vector<double> MedianFrequencyWeights(const std::vector<TWideColourClass>&);

}  // namespace tintora::cli
