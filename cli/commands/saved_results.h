#pragma once
// Saved results (analyze --format json or npz, told by content) read back,
// for merge and palette --results.
#include <string>
#include <vector>

#include "cli/results/failed_file.h"
#include "cli/results/merged_tally.h"
#include "cli/results/result_reader.h"

namespace tintora::cli {

// Reads one file ("-" for standard input, read once) into the sink, its
// recorded failures after those in `failed`. Raises EInOutError for a file
// that cannot be read and EConvertError (naming the file, where and the
// rule broken) for one that is no whole result.
void ReadResultFile(const std::string& file, const TSavedResultSink& sink,
                    std::vector<TFailedFile>& failed);

// Why a result of `depth` does not merge with the set before it, of
// `setDepth`.
std::string MixedDepths(int depth, int setDepth);

// Every file's 8-bit results merged into one tally in the order given, as
// palette --results reads them; a result of 16-bit colours is refused
// (EConvertError), and so is a set whose pixels pass 2^64 - 1 (ERangeError).
void ReadSavedResultsInto(const std::vector<std::string>& files, TMergedTally& merged);

}  // namespace tintora::cli
