#include "analysis/row_walk_tally.h"

#include <algorithm>

#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora {

TRowWalkTally::TRowWalkTally(const TPixmap& map) : map_(map) {}

void TRowWalkTally::WalkRow() {
    if (rows_ == map_.size()) return;
    sightings_.SeeRow(map_.data() + rows_ * map_.width(), map_.width());
    ++rows_;
}

std::vector<TColourCount> TRowWalkTally::Entries(unsigned threads,
                                                 const std::atomic<bool>* stop) const {
    // The rows walked are filed for counting by tallies of a band each;
    // the first sightings are those of the one walk. A band is filed a few
    // rows at a time, so that a stop is seen within a few milliseconds.
    constexpr std::size_t kRowsBetweenStops = 64;
    const std::size_t bands = LanesFor(rows_, threads);
    std::vector<TColourTally> filers(bands);
    ShareOut(bands, threads, [&](std::size_t k, unsigned) {
        const std::size_t from = rows_ * k / bands;
        const std::size_t to = rows_ * (k + 1) / bands;
        for (std::size_t row = from; row < to; row += kRowsBetweenStops) {
            if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw EAbort();
            const std::size_t rows = std::min(kRowsBetweenStops, to - row);
            filers[k].FileRow(map_.data() + row * map_.width(), rows * map_.width());
        }
    });
    std::vector<const TColourTally*> filed;
    for (const TColourTally& filer : filers) filed.push_back(&filer);
    return TColourTally::MergedEntries(&sightings_, 1, filed, threads, stop);
}

}  // namespace tintora
