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
#include "cli/results/result_reader.h"
#include "platform/exceptions.h"

namespace tintora::cli {

// The results are read whole before anything is written: a set with one
// broken result prints nothing.
int RunMerge(const TCliOptions& options) {
    TMergedTally merged;
    TWideMergedTally deep;
    std::optional<int> setDepth;
    std::vector<std::string> files;
    std::vector<TFailedFile> failed;
    try {
        for (const std::string& file : options.Files) {
            TSavedResultSink sink;
            sink.File = [&files](const std::string& name) { files.push_back(name); };
            sink.Depth = [&setDepth](int depth) -> std::string {
                if (!setDepth) setDepth = depth;
                return depth == *setDepth ? std::string() : MixedDepths(depth, *setDepth);
            };
            const auto named = [&file](const auto& add) {
                try {
                    add();
                } catch (const ERangeError& e) {
                    throw ERangeError(file + ": " + e.what());
                }
            };
            sink.Colour = [&merged, &named](TPixel colour, std::uint64_t count) {
                named([&] { merged.AddColour(colour, count); });
            };
            sink.WideColour = [&deep, &named](TWidePixel colour, std::uint64_t count) {
                named([&] { deep.AddColour(colour, count); });
            };
            sink.Failed = [&failed](const TFailedFile& failure) { failed.push_back(failure); };
            ReadResultFile(file, sink, failed);
        }
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    if (setDepth == 16 && options.Format == TAnalysisFormat::Gpl) {
        std::fprintf(stderr,
                     "tintora-cli: the results hold 16-bit colours (\"depth\": 16), which a GIMP "
                     "palette (--format gpl) cannot hold\n");
        return kExitOtherError;
    }
    if (setDepth == 16 && (options.Group || options.Names)) {
        std::fprintf(stderr,
                     "tintora-cli: the results hold 16-bit colours (\"depth\": 16); --group and "
                     "--names measure 8-bit colours\n");
        return kExitOtherError;
    }
    int status = kExitDone;
    if (files.empty() && failed.empty()) {
        status = NothingCountedStatus(options, "the results hold no file");
    }
    if (setDepth == 16) {
        deep.Files = std::move(files);
        deep.Failed = failed;
        WriteMergedResult(options, deep);
    } else {
        merged.Files = std::move(files);
        merged.Failed = failed;
        std::optional<near::TColourNamer> namer;
        if (options.Names) namer.emplace(*options.Names);
        WriteMergedResult(options, merged, namer ? &*namer : nullptr);
    }
    // The files the results record as not counted are carried through and
    // keep their status: a merged set is as whole as its worst shard.
    if (!failed.empty()) {
        std::fprintf(stderr, "tintora-cli: %zu %s not counted (recorded in the results)\n",
                     failed.size(), failed.size() == 1 ? "file was" : "files were");
        for (const TFailedFile& failure : failed) status = std::max(status, failure.Status);
    }
    return FinishStandardOutput() ? status : kExitOtherError;
}

}  // namespace tintora::cli
