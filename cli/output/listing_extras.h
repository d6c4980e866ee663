#pragma once
// What a listing shows beyond today's shape, each only when asked for:
// alpha beside red, green and blue (--alpha), and the frames counted with
// their pixels (--frames all). Without either the listing is unchanged.
#include <cstdint>
#include <optional>

namespace tintora::cli {

struct TListingExtras {
    bool Alpha = false;
    std::optional<std::uint64_t> Frames;
    std::uint64_t Pixels = 0;  // pixels counted, shown with Frames
};

}  // namespace tintora::cli
