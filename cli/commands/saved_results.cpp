#include "cli/commands/saved_results.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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

void ReadSavedResultsInto(const std::vector<std::string>& files, TMergedTally& merged) {
    for (const std::string& file : files) {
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
}

}  // namespace tintora::cli
