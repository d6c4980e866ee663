#pragma once
// What a listing shows beyond today's shape, each only when asked for:
// alpha beside red, green and blue (--alpha), the frames counted with
// their pixels (--frames all), the depth of 16-bit colours (--depth 16),
// and the colours' names (--names). Without any of them the listing is
// unchanged.
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/near/colour_names.h"
#include "cli/results/failed_file.h"

namespace tintora::cli {

struct TListingExtras {
    bool Alpha = false;
    std::optional<std::uint64_t> Frames;
    std::uint64_t Pixels = 0;  // pixels counted, shown with Frames
    // Bits a sample of the colours listed: 8, or 16 for 16-bit entries, which
    // a JSON result records as "depth": 16.
    int Depth = 8;
    // JSON of a set: the files that were not counted, as "failed" (only
    // when there are any, so that a run without failures writes what it
    // always wrote).
    const std::vector<TFailedFile>* Failed = nullptr;
    // --names: every colour listed gains its nearest name of this list.
    const near::TColourNamer* Names = nullptr;
};

}  // namespace tintora::cli
