#include "cli/results/class_table.h"

#include <algorithm>
#include <limits>
#include <string>

#include "platform/exceptions.h"

namespace tintora::cli {

TClassTable::TClassTable(TTallyKey key)
    : mask_(key == TTallyKey::Rgba ? 0xFFFFFFFFu : 0x00FFFFFFu) {
    if (key == TTallyKey::Rgb) places_ = MakeColourWords();
}

std::uint32_t& TClassTable::PlaceOf(TPixel colour) {
    if (places_) return places_[colour & mask_];
    return placesWithAlpha_[colour];
}

void TClassTable::Forget(TPixel colour) noexcept {
    if (places_) {
        places_[colour & mask_] = 0;
    } else {
        placesWithAlpha_.erase(colour);
    }
}

std::vector<std::uint32_t> TClassTable::AddFile(const std::vector<TColourCount>& entries) {
    return Add(entries);
}

std::vector<std::uint32_t> TClassTable::AddFile(const std::vector<TColourTotal>& entries) {
    return Add(entries);
}

// The places first, where memory may run out and new classes are taken
// back; then the sums, which cannot fail once the file's total fits: no
// class's sum exceeds the set's pixels.
template <class Entry>
std::vector<std::uint32_t> TClassTable::Add(const std::vector<Entry>& entries) {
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
                TColourClass added;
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
        TColourClass& c = classes_[places[i]];
        c.Pixels += entries[i].Count;
        c.Files += 1;
        c.FilePixels += filePixels;
    }
    totalPixels_ += filePixels;
    ++files_;
    return places;
}

std::vector<double> MedianFrequencyWeights(const std::vector<TColourClass>& classes) {
    std::vector<double> frequencies;
    frequencies.reserve(classes.size());
    for (const TColourClass& c : classes) {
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

}  // namespace tintora::cli
