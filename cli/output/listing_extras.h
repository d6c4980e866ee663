#pragma once
// What a listing shows beyond today's shape, each only when asked for:
// alpha beside red, green and blue (--alpha), and the frames counted with
// their pixels (--frames all), the colours' names (--names). Without any
// the listing is unchanged.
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
    // JSON of a set: the files that were not counted, as "failed" (only
    // when there are any, so that a run without failures writes what it
    // always wrote).
    const std::vector<TFailedFile>* Failed = nullptr;
    // --names: every colour listed gains its nearest name of this list.
    const near::TColourNamer* Names = nullptr;
};

}  // namespace tintora::cli
