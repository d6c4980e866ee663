#include "cli/results/merged_tally.h"

#include <limits>
#include <new>

#include "platform/exceptions.h"

namespace tintora::cli {

TMergedTally::TMergedTally(TTallyKey key) {
    if (key == TTallyKey::Rgba) return;
    positions_ = MakeColourWords();
}

std::uint32_t& TMergedTally::PositionOf(TPixel colour) {
    if (positions_) return positions_[colour & 0x00FFFFFFu];
    return positionsWithAlpha_[colour];
}

std::uint32_t TMergedTally::PositionFound(TPixel colour) const noexcept {
    if (positions_) return positions_[colour & 0x00FFFFFFu];
    const auto found = positionsWithAlpha_.find(colour);
    return found == positionsWithAlpha_.end() ? 0 : found->second;
}

void TMergedTally::Forget(TPixel colour) noexcept {
    if (positions_) {
        positions_[colour & 0x00FFFFFFu] = 0;
    } else {
        positionsWithAlpha_.erase(colour);
    }
}

void TMergedTally::AddColour(TPixel colour, std::uint64_t count) {
    // Checking the sum of all counts covers every colour's sum too, and
    // keeps the pixels of the set, which the picture's shares divide by, exact.
    if (count > std::numeric_limits<std::uint64_t>::max() - TotalPixels) {
        throw ERangeError("the merged set's pixels would exceed " +
                          std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    std::uint32_t& position = PositionOf(colour);
    if (position == 0) {
        Entries.emplace_back(colour, count);
        position = static_cast<std::uint32_t>(Entries.size());
    } else {
        Entries[position - 1].Count += count;
    }
    TotalPixels += count;
}

// All or nothing: a file whose counts cannot all be summed (or whose entries
// find no memory) is taken out again, so the set stays what it was before it
// and the files that did fit can still be listed. Rolling back instead of
// checking first keeps one pass over the tally, which is what costs.
void TMergedTally::Add(const std::string& file, const std::vector<TColourCount>& tally) {
    AddAll(file, tally);
}

void TMergedTally::AddTotals(const std::string& file, const std::vector<TColourTotal>& tally) {
    AddAll(file, tally);
}

template <class Entry>
void TMergedTally::AddAll(const std::string& file, const std::vector<Entry>& tally) {
    const std::size_t entriesBefore = Entries.size();
    std::size_t added = 0;
    try {
        for (const Entry& entry : tally) {
            AddColour(entry.Colour, entry.Count);
            ++added;
        }
        Files.push_back(file);
    } catch (...) {
        TakeBack(tally, added, entriesBefore);
        throw;
    }
}

template <class Entry>
void TMergedTally::TakeBack(const std::vector<Entry>& tally, std::size_t added,
                            std::size_t entriesBefore) noexcept {
    for (std::size_t j = 0; j < added; ++j) {
        const std::uint32_t position = PositionFound(tally[j].Colour);
        // Entries new with this file go as a whole below.
        if (position <= entriesBefore) Entries[position - 1].Count -= tally[j].Count;
        TotalPixels -= tally[j].Count;
    }
    for (std::size_t k = entriesBefore; k < Entries.size(); ++k) Forget(Entries[k].Colour);
    Entries.resize(entriesBefore);
}

}  // namespace tintora::cli
