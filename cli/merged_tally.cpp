#include "cli/merged_tally.h"

#include <limits>
#include <new>

#include "platform/exceptions.h"

namespace tintora::cli {

TMergedTally::TMergedTally()
    : positions_(
          static_cast<std::uint32_t*>(std::calloc(std::size_t{1} << 24, sizeof(std::uint32_t)))) {
    if (!positions_) throw std::bad_alloc();
}

void TMergedTally::AddColour(TPixel colour, std::uint64_t count, const std::string& source) {
    // Checking the sum of all counts covers every colour's sum too, and
    // keeps the pixels of the set, which the picture's shares divide by, exact.
    if (count > std::numeric_limits<std::uint64_t>::max() - TotalPixels) {
        throw ERangeError("With " + source + " the merged set's pixels exceed " +
                          std::to_string(std::numeric_limits<std::uint64_t>::max()));
    }
    TotalPixels += count;
    std::uint32_t& position = positions_[colour & 0x00FFFFFFu];
    if (position == 0) {
        Entries.emplace_back(colour, count);
        position = static_cast<std::uint32_t>(Entries.size());
        return;
    }
    Entries[position - 1].Count += count;
}

void TMergedTally::Add(const std::string& file, const std::vector<TColourCount>& tally) {
    Files.push_back(file);
    for (const TColourCount& entry : tally) AddColour(entry.Colour, entry.Count, file);
}

}  // namespace tintora::cli
