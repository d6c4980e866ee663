#include <algorithm>
#include <cstdio>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/commands/saved_results.h"
#include "cli/datasets/file_set.h"
#include "cli/output/merged_output.h"
#include "cli/output/standard_output.h"
#include "cli/results/merged_tally.h"
#include "platform/exceptions.h"

namespace tintora::cli {

// The results are read whole before anything is written: a set with one
// broken result prints nothing.
int RunMerge(const TCliOptions& options) {
    TMergedTally merged;
    try {
        ReadSavedResultsInto(options.Files, merged);
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    int status = kExitDone;
    if (merged.Files.empty() && merged.Failed.empty()) {
        status = NothingCountedStatus(options, "the results hold no file");
    }
    std::optional<near::TColourNamer> namer;
    if (options.Names) namer.emplace(*options.Names);
    WriteMergedResult(options, merged, namer ? &*namer : nullptr);
    // The files the results record as not counted are carried through and
    // keep their status: a merged set is as whole as its worst shard.
    if (!merged.Failed.empty()) {
        std::fprintf(stderr, "tintora-cli: %zu %s not counted (recorded in the results)\n",
                     merged.Failed.size(), merged.Failed.size() == 1 ? "file was" : "files were");
        for (const TFailedFile& failed : merged.Failed) status = std::max(status, failed.Status);
    }
    return FinishStandardOutput() ? status : kExitOtherError;
}

}  // namespace tintora::cli
