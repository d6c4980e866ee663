#include "cli/commands/picture_outputs.h"

#include <cstdio>

#include "cli/commands/exit_codes.h"
#include "cli/datasets/output_names.h"
#include "cli/output/standard_output.h"
#include "cli/text/terminal_text.h"
#include "platform/atomic_file.h"

namespace tintora::cli {

std::optional<int> PreparePictureOutputs(const TCliOptions& options, const TGatheredFiles& gathered,
                                         const std::string& folder, std::string_view suffix,
                                         TPictureOutputs& outputs) {
    outputs.Paths = OutputPaths(gathered, folder, suffix);
    if (const auto clash = FirstOutputClash(outputs.Paths)) {
        FlushStandardOutput();
        std::fprintf(stderr,
                     "tintora-cli: %s and %s would both be written as %s; nothing was done "
                     "(write them in runs of their own, or as one folder with -r)\n",
                     EscapeControls(gathered.Files[clash->First]).c_str(),
                     EscapeControls(gathered.Files[clash->Second]).c_str(),
                     EscapeControls(outputs.Paths[clash->First]).c_str());
        return kExitUsage;
    }
    try {
        MakeOutputFolder(folder);
    } catch (const EInOutError& e) {
        FlushStandardOutput();
        std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(e.what()).c_str());
        return kExitOtherError;
    }
    // The palette and the lists are read too: --force never writes over them.
    std::vector<std::string> others = options.FileLists;
    others.push_back(options.AllowedPalette);
    outputs.Read.emplace(gathered, others);
    RemoveTemporariesWhenStopped();
    return std::nullopt;
}

}  // namespace tintora::cli
