
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/load_recorder.h"
#include "cli/merged_output.h"
#include "cli/merged_tally.h"
#include "cli/result_reader.h"
#include "cli/standard_output.h"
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
