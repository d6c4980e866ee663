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

void TMergedTally::Add(const std::string& file, const std::vector<TColourCount>& tally) {
    Files.push_back(file);
    for (const TColourCount& entry : tally) {
        std::uint32_t& position = positions_[entry.Colour & 0x00FFFFFFu];
        if (position == 0) {
            Entries.push_back(entry);
            position = static_cast<std::uint32_t>(Entries.size());
            continue;
        }
        std::uint32_t& count = Entries[position - 1].Count;
        if (entry.Count > std::numeric_limits<std::uint32_t>::max() - count) {
            throw ERangeError("With " + file + " the merged count of a colour exceeds " +
                              std::to_string(std::numeric_limits<std::uint32_t>::max()) +
                              " pixels");
        }
        count += entry.Count;
    }
}

}  // namespace tintora::cli
