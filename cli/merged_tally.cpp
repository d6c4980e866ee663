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

// All or nothing: a file whose counts cannot all be summed (or whose entries
// find no memory) is taken out again, so the set stays what it was before it
// and the files that did fit can still be listed. Rolling back instead of
// checking first keeps one pass over the tally, which is what costs.
void TMergedTally::Add(const std::string& file, const std::vector<TColourCount>& tally) {
    const std::size_t entriesBefore = Entries.size();
    std::size_t added = 0;
    try {
        for (const TColourCount& entry : tally) {
            std::uint32_t& position = positions_[entry.Colour & 0x00FFFFFFu];
            if (position == 0) {
                Entries.push_back(entry);
                position = static_cast<std::uint32_t>(Entries.size());
            } else {
                std::uint32_t& count = Entries[position - 1].Count;
                if (entry.Count > std::numeric_limits<std::uint32_t>::max() - count) {
                    throw ERangeError("With " + file + " the merged count of a colour exceeds " +
                                      std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                                      " pixels");
                }
                count += entry.Count;
            }
            ++added;
        }
        Files.push_back(file);
    } catch (...) {
        TakeBack(tally, added, entriesBefore);
        throw;
    }
}

void TMergedTally::TakeBack(const std::vector<TColourCount>& tally, std::size_t added,
                            std::size_t entriesBefore) noexcept {
    for (std::size_t j = 0; j < added; ++j) {
        const std::uint32_t position = positions_[tally[j].Colour & 0x00FFFFFFu];
        // Entries new with this file go as a whole below.
        if (position <= entriesBefore) Entries[position - 1].Count -= tally[j].Count;
    }
    for (std::size_t k = entriesBefore; k < Entries.size(); ++k) {
        positions_[Entries[k].Colour & 0x00FFFFFFu] = 0;
    }
    Entries.resize(entriesBefore);
}

}  // namespace tintora::cli
