
#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/output/merged_output.h"
#include "cli/output/standard_output.h"
#include "cli/results/merged_tally.h"
#include "cli/results/result_reader.h"
#include "platform/exceptions.h"

namespace tintora::cli {

// The results are read whole before anything is written: a set with one
// broken result prints nothing.
int RunMerge(const TCliOptions& options) {
    TMergedTally merged;
    try {
        for (const std::string& file : options.Files) {
            TSavedResultSink sink;
            sink.File = [&merged](const std::string& name) { merged.Files.push_back(name); };
            sink.Colour = [&merged, &file](TPixel colour, std::uint64_t count) {
                merged.AddColour(colour, count, file);
            };
            ReadSavedResults(file, sink);
        }
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    WriteMergedResult(options, merged);
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
