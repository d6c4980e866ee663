#pragma once
// Pictures loaded through the loading library and counted as `analyze`
// counts them; a file that fails is a failure in the tool's words.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/results/allowed_colours.h"
#include "cli/results/stray_colours.h"
#include "load/load_record.h"
#include "tally_object.h"

namespace tintora::python {

struct TFileTake {
    bool AllFrames = false;
    bool Alpha = false;
    bool SkipTransparent = false;
    unsigned Threads = 2;  // for one picture's rows
    load::TLoadSettings Settings;
};

// One of the two; the other empty.
struct TFileCount {
    std::optional<TTally> Tally;
    std::optional<TFailure> Failure;
};

// From a path, or from bytes (named name) when bytes is given.
TFileCount CountFile(const std::string& path, const std::span<const std::uint8_t>* bytes,
                     const TFileTake& take);

// The files on up to threads threads, each result in the order given.
std::vector<TFileCount> CountFiles(const std::vector<std::string>& paths, unsigned threads,
                                   const TFileTake& take);

// The set of the files that were counted, in order; the others are its failures.
TTally MergeFileCounts(std::vector<TFileCount>& counts);

struct TFileStrays {
    std::vector<cli::TStrayColour> Strays;
    std::optional<TFailure> Failure;
    std::vector<std::string> Warnings;  // a file cut short, as the tool warns
};
// The first frame's colours outside allowed, as `check --allowed` finds them.
TFileStrays CheckFile(const std::string& path, const cli::TAllowedColours& allowed,
                      const load::TLoadSettings& settings);

}  // namespace tintora::python
