#include "cli/commands/saved_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "cli/results/npz_result.h"
#include "cli/text/descriptor_text.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::cli {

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

void ReadSavedResultsInto(const std::vector<std::string>& files, TMergedTally& merged) {
    for (const std::string& file : files) {
        TSavedResultSink sink;
        sink.File = [&merged](const std::string& name) { merged.Files.push_back(name); };
        const std::string deep =
            "a result of 16-bit colours (\"depth\": 16): a palette is chosen from 8-bit colours";
        sink.Depth = [deep](int depth) { return depth == 8 ? std::string() : deep; };
        // Set, so that the readers ask the depth rather than refuse on their own.
        sink.WideColour = [&file, deep](TWidePixel, std::uint64_t) {
            throw EConvertError(file + ": " + deep);
        };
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
}

}  // namespace tintora::cli
