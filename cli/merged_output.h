#pragma once
// The one writer of a merged set, for `analyze --merge` and for `merge`
// alike: sharing it is what makes the two compose byte for byte.
#include "cli/cli_options.h"
#include "cli/merged_tally.h"

namespace tintora::cli {

// The set's listing on standard output in the format and order asked for.
void WriteMergedResult(const TCliOptions& options, const TMergedTally& merged);

}  // namespace tintora::cli
