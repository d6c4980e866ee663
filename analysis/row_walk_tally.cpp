#include "analysis/row_walk_tally.h"

#include "common/threading.h"

namespace tintora {

TRowWalkTally::TRowWalkTally(const TPixmap& map) : map_(map) {}

void TRowWalkTally::WalkRow() {
    if (rows_ == map_.size()) return;
    sightings_.SeeRow(map_.data() + rows_ * map_.width(), map_.width());
    ++rows_;
}

std::vector<TColourCount> TRowWalkTally::Entries(unsigned threads) const {
    // The rows walked are filed for counting by tallies of a band each;
    // the first sightings are those of the one walk.
    const std::size_t bands = LanesFor(rows_, threads);
    std::vector<TColourTally> filers(bands);
    ShareOut(bands, threads, [&](std::size_t k, unsigned) {
        const std::size_t from = rows_ * k / bands;
        const std::size_t to = rows_ * (k + 1) / bands;
        filers[k].FileRow(map_.data() + from * map_.width(), (to - from) * map_.width());
    });
    std::vector<const TColourTally*> filed;
    for (const TColourTally& filer : filers) filed.push_back(&filer);
    return TColourTally::MergedEntries(&sightings_, 1, filed, threads);
}

}  // namespace tintora
