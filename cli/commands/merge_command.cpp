
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/datasets/file_set.h"
#include "cli/output/merged_output.h"
#include "cli/output/standard_output.h"
#include "cli/results/merged_tally.h"
#include "cli/results/npz_result.h"
#include "cli/results/result_reader.h"
#include "cli/text/descriptor_text.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// A saved result by its content: numpy's zip of arrays, or our JSON. The
// file is opened and read once, a pipe too.
void ReadResultFile(const std::string& file, const TSavedResultSink& sink,
                    std::vector<TFailedFile>& failed) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(file + ": " + std::strerror(errno));
    const TDescriptorCloser closer(standardInput ? -1 : fd);
    char head[4];
    const std::string_view start(head, ReadUpTo(fd, head, sizeof head, file));
    if (LooksLikeNpz(reinterpret_cast<const unsigned char*>(start.data()), start.size())) {
        bool alpha = false;
        // Its failures go after those of the results before it.
        std::vector<TFailedFile> recorded;
        ReadNpzResult(fd, file, start, sink, &recorded, &alpha);
        failed.insert(failed.end(), recorded.begin(), recorded.end());
        // As for JSON: a set told apart by alpha merges only with its kind,
        // which merge does not keep apart.
        if (alpha)
            throw EConvertError(file + ": a result told apart by alpha (--alpha) does not merge");
    } else {
        ReadSavedResults(fd, file, start, sink);
    }
}

}  // namespace

// The depth of a set of results is its first result's: 8-bit and 16-bit
// results do not merge. An 8-bit result does not say whether its pictures
// held 8-bit samples or 16-bit ones reduced, so scaling it by 257 could
// make up values no picture held; the set is counted again at one depth.
std::string MixedDepths(int depth, int setDepth) {
    return "a result of " + std::to_string(depth) + "-bit colours" +
           (depth == 16 ? " (\"depth\": 16)" : "") + " does not merge with the " +
           std::to_string(setDepth) +
           "-bit results before it; count every picture at one --depth";
}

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
        WriteMergedResult(options, merged);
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
