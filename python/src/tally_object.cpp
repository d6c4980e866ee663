/*
 * Writes a tally as the tool's JSON, reads such JSON back into a tally and merges tallies into a
 * set. Writing collects the output of the tool's own writers in a string. Reading puts the text
 * behind a descriptor, from which the tool's reader hands file names and colours to callbacks.
 * Reading and merging both sum equal keys in a TEntryMerger, then fetch its total and take its
 * entries. Errors leave as C++ exceptions, which the bindings turn into Python ones.
 */
#include "tally_object.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/output/analysis_output.h"
#include "cli/results/result_reader.h"
#include "platform/exceptions.h"

namespace tintora::python {

namespace {

bool ColourKind(TTallyKind kind) { return kind == TTallyKind::Rgb8 || kind == TTallyKind::Rgba8; }

// The text handed to the reader through a descriptor of its own: the reader
// streams from a descriptor, as `merge` reads a pipe.
class TMemoryFile {
public:
    explicit TMemoryFile(std::string_view text) {
        fd_ = memfd_create("tintora-result", MFD_CLOEXEC);
        if (fd_ < 0) throw EInOutError(std::string("Cannot hold the text: ") + std::strerror(errno));
        std::size_t done = 0;
        // write may accept only part of the text, so the loop goes on from done; a call
        // interrupted by a signal is simply repeated.
        while (done < text.size()) {
            const ssize_t n = write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                // The destructor does not run for an object whose constructor throws, so the
                // descriptor must be closed here.
                close(fd_);
                throw EInOutError(std::string("Cannot hold the text: ") + std::strerror(errno));
            }
            done += static_cast<std::size_t>(n);
        }
        // Writing left the offset at the end, where a reader would find nothing.
        lseek(fd_, 0, SEEK_SET);
    }
    ~TMemoryFile() { close(fd_); }
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string TallyJson(const TTally& tally, const std::string* name) {
    if (!ColourKind(tally.Kind)) {
        throw EConvertError(
            "only tallies of 8-bit colours have the tool's JSON; this one counts " +
            std::string(tally.Kind == TTallyKind::Label ? "labels" : "16-bit colours"));
    }
    const bool alpha = tally.Kind == TTallyKind::Rgba8;
    std::vector<TColourTotal> entries(tally.Entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto key = static_cast<TPixel>(tally.Entries.Keys[i]);
        // Keys without alpha become opaque pixels: 0x102030 is written as 0xFF102030. Keys of
        // 8-bit kinds fit 32 bits, so the cast above loses nothing.
        entries[i] = TColourTotal(alpha ? key : (key | 0xFF000000u), tally.Entries.Counts[i]);
    }
    cli::TListingExtras extras;
    extras.Alpha = alpha;
    if (tally.Frames) {
        extras.Frames = *tally.Frames;
        extras.Pixels = tally.Pixels;
    }
    std::string out;
    const TTextSink sink = [&out](const char* data, std::size_t size) { out.append(data, size); };
    if (tally.Merged) {
        cli::WriteAnalysisJsonMerged(tally.Files, entries.size(), entries.data(), entries.size(),
                                     sink, extras);
    } else {
        // A given name wins, then the file counted, then "-" for a tally without a file. A set
        // ignores name and lists its own files.
        const std::string file = name ? *name : (tally.Files.empty() ? "-" : tally.Files.front());
        cli::WriteAnalysisJson(file, entries.size(), entries.data(), entries.size(), sink, extras);
    }
    return out;
}

TTally TallyFromJson(std::string_view text, const std::string& source) {
    TTally tally;
    tally.Kind = TTallyKind::Rgb8;
    tally.Merged = true;
    // Colours are summed in batches: a result of millions of colours costs
    // the set's entries, not a copy of the text's.
    TEntryMerger merged(true);
    TKeyEntries batch;
    // Clearing keeps the vectors' capacity, so later batches need no new memory.
    const auto flush = [&] {
        merged.Add(batch);
        batch.Keys.clear();
        batch.Counts.clear();
    };
    TMemoryFile input(text);
    cli::TSavedResultSink sink;
    sink.File = [&tally](const std::string& file) { tally.Files.push_back(file); };
    sink.Colour = [&](TPixel colour, std::uint64_t count) {
        // The merger was made for 24-bit keys, so the top byte has to go before a colour is added.
        batch.Keys.push_back(colour & 0x00FFFFFFu);
        batch.Counts.push_back(count);
        if (batch.size() == 4096) flush();
    };
    // No bytes read ahead; the view still points somewhere, as the reader
    // copies from it.
    cli::ReadSavedResults(input.fd(), source, std::string_view("", 0), sink);
    // Adds the last, partly filled batch: of 5000 colours, 904 are still waiting here.
    flush();
    tally.Total = merged.Total();
    tally.Entries = merged.Take();
    return tally;
}

// Sums tallies into a new set and leaves the inputs unchanged, also when it throws. The first
// tally sets the kind, the label type and whether frames are counted, and the others must agree.
// No tallies give an empty set.
TTally MergeTallies(const std::vector<const TTally*>& tallies) {
    TTally merged;
    merged.Merged = true;
    if (tallies.empty()) return merged;
    merged.Kind = tallies.front()->Kind;
    merged.LabelType = tallies.front()->LabelType;
    const bool frames = tallies.front()->Frames.has_value();
    if (frames) merged.Frames = 0;
    // Only Rgb8 keys are sure to fit the merger's 24-bit table; Rgba8 keys already use 32 bits.
    TEntryMerger entries(merged.Kind == TTallyKind::Rgb8);
    for (const TTally* tally : tallies) {
        if (tally->Kind != merged.Kind || tally->LabelType != merged.LabelType) {
            throw EConvertError("tallies of different kinds do not merge (colours with alpha or "
                                "without, 8 or 16 bits, labels of another type)");
        }
        if (tally->Frames.has_value() != frames) {
            throw EConvertError(
                "a tally of every frame does not merge with one of first frames");
        }
        entries.Add(tally->Entries);
        if (frames) {
            *merged.Frames += *tally->Frames;
            merged.Pixels += tally->Pixels;
        }
        merged.Files.insert(merged.Files.end(), tally->Files.begin(), tally->Files.end());
        merged.Failures.insert(merged.Failures.end(), tally->Failures.begin(),
                               tally->Failures.end());
        merged.Warnings.insert(merged.Warnings.end(), tally->Warnings.begin(),
                               tally->Warnings.end());
    }
    merged.Total = entries.Total();
    merged.Entries = entries.Take();
    return merged;
}

}  // namespace tintora::python
