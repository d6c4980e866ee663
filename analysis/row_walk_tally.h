#pragma once
// The tally of a map whose rows its caller walks one at a time, top to
// bottom, with other work in between (the window processes its events after
// each). A row is only looked at here for the colours it shows first, which
// is quick; the pixels of the rows walked are counted when the entries are
// asked for, on up to two threads (docs/tally.md, "The window's row walk").
#include <atomic>
#include <cstddef>
#include <vector>

#include "analysis/colour_tally.h"

namespace tintora {

class TRowWalkTally {
public:
    // The map must outlive the tally and stay unchanged.
    explicit TRowWalkTally(const TPixmap& map);

    // The next row; nothing once every row is walked.
    void WalkRow();
    std::size_t RowsWalked() const { return rows_; }
    // The entries of the rows walked so far, as TColourTally gives them.
    // Once stop (when given) is set, it gives up soon with EAbort: the
    // window, closing, does not wait for a tally it will not show.
    std::vector<TColourCount> Entries(unsigned threads = 2,
                                      const std::atomic<bool>* stop = nullptr) const;

private:
    const TPixmap& map_;
    std::size_t rows_ = 0;
    TColourTally sightings_;
};

}  // namespace tintora
