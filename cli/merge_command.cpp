#include <cstdio>

#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/merged_output.h"
#include "cli/merged_tally.h"
#include "cli/result_reader.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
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
    } catch (const EInOutError& e) {
        // Every message names its file already.
        std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(e.what()).c_str());
        return kExitUnreadable;
    } catch (const Exception& e) {
        std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(e.what()).c_str());
        return kExitOtherError;
    }
    WriteMergedResult(options, merged);
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
