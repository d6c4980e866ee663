#pragma once
// `palette -k K`: the palette of a set in every format.
// - text: "Palette of N colours for D distinct colours, P pixels; mean
//   distance E (ΔE_OK × 100)", an empty line, then per colour
//   "(r, g, b): N pixels, S %", most pixels first;
// - CSV: red,green,blue,hex,count,share;
// - JSON: {"files", "distinct_colours", "palette": {"asked", "method",
//   "rounds", "mean_error"}, "colours": [{"red", "green", "blue", "hex",
//   "count", "share"}, ...]};
// - SVG: the colours as swatches; GPL: a GIMP palette of them.
// count is the pixels nearest to the colour, share their part of all.
#include <string>
#include <vector>

#include "analysis/near/palette.h"
#include "cli/commands/cli_options.h"
#include "cli/output/listing_extras.h"

namespace tintora::cli {

struct TPaletteListing {
    const near::TPalette* Palette = nullptr;
    std::vector<std::string> Files;
    std::size_t Distinct = 0;
};

void WritePaletteListing(const TCliOptions& options, const TPaletteListing& listing,
                         const TListingExtras& extras);

}  // namespace tintora::cli
