
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
        ReadNpzResult(fd, file, start, sink, &failed, &alpha);
        // As for JSON: a set told apart by alpha merges only with its kind,
        // which merge does not keep apart.
        if (alpha)
            throw EConvertError(file + ": a result told apart by alpha (--alpha) does not merge");
    } else {
        ReadSavedResults(fd, file, start, sink);
    }
}

}  // namespace

// The results are read whole before anything is written: a set with one
// broken result prints nothing.
int RunMerge(const TCliOptions& options) {
    TMergedTally merged;
    try {
        for (const std::string& file : options.Files) {
            TSavedResultSink sink;
            sink.File = [&merged](const std::string& name) { merged.Files.push_back(name); };
            sink.Colour = [&merged, &file](TPixel colour, std::uint64_t count) {
                try {
                    merged.AddColour(colour, count);
                } catch (const ERangeError& e) {
                    throw ERangeError(file + ": " + e.what());
                }
            };
            sink.Failed = [&merged](const TFailedFile& failed) { merged.Failed.push_back(failed); };
            ReadResultFile(file, sink, merged.Failed);
        }
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    int status = kExitDone;
    if (merged.Files.empty() && merged.Failed.empty()) {
        status = NothingCountedStatus(options, "the results hold no file");
    }
    WriteMergedResult(options, merged);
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
