#pragma once
// Saved results (analyze --format json or npz, told by content) read into
// one merged tally in the order given, for merge and palette --results.
#include <string>
#include <vector>

#include "cli/results/merged_tally.h"

namespace tintora::cli {

// Reads every file ("-" for standard input, read once) into merged. Raises
// EInOutError for a file that cannot be read and EConvertError (naming the
// file, where and the rule broken) for one that is no whole result, or
// ERangeError when the set's pixels pass 2^64 - 1.
void ReadSavedResultsInto(const std::vector<std::string>& files, TMergedTally& merged);

}  // namespace tintora::cli
