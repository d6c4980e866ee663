#pragma once
// What the command line asked for.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/near/colour_groups.h"
#include "analysis/near/colour_names.h"

namespace tintora::cli {

// Classes is analyze with one table of the set's colours for its output.
enum class TCommand { Analyze, Count, Info, Merge, Check, List, Snap, Classes, Palette };
// Matrix: analyze's table of a set, a row per file and a column per colour.
enum class TAnalysisFormat { Text, Csv, Json, Svg, Gpl, Npz, Matrix };
enum class TAnalysisOrder { FirstAppearance, MostFrequent };

// --group RADIUS and how: the metric, the mode.
struct TGroupRequest {
    double Radius = 0;
    near::TColourMetric Metric = near::TColourMetric::OkLab;
    near::TGroupMode Mode = near::TGroupMode::Leader;
};

struct TCliOptions {
    TCommand Command = TCommand::Analyze;
    std::string File;                // the one file of count and info; analyze's first
    std::vector<std::string> Files;  // analyze: every file, in the order given
    std::string HexText;             // count only, kept exactly as typed
    bool AnswerYes = false;
    bool Json = false;  // info only
    TAnalysisFormat Format = TAnalysisFormat::Text;
    TAnalysisOrder Order = TAnalysisOrder::FirstAppearance;
    std::optional<std::uint64_t> Top;
    bool Merge = false;     // analyze: one listing for all the files
    unsigned Jobs = 1;      // analyze: files analysed side by side
    bool PngPixels = true;  // analyze and count: decode a PNG's pixels
    // analyze: a palette PNG or GIF counted by its indices (the same
    // listing); off counts the decoded pixel words.
    bool PaletteIndices = true;
    bool Strict = false;  // analyze and count: a file that ends early is an error
    // analyze and check: where the files come from besides Files.
    bool Recursive = false;              // a folder in Files stands for the files under it
    std::vector<std::string> FileLists;  // --files-from, "-" for standard input
    bool NulSeparated = false;           // -0: the lists' names end with NUL, not a line end
    std::string AllowedPalette;          // check: the file of allowed colours
    // analyze: every frame of an animation or page of a TIFF, as one set.
    bool AllFrames = false;
    // analyze: pixels of alpha 0 are not counted (formats with transparency).
    bool SkipTransparent = false;
    // analyze: colours that differ in alpha alone are different entries.
    bool Alpha = false;
    // analyze: bits a sample of the colours counted, 8 (samples of 16-bit
    // pictures reduced) or 16 (as stored; 8-bit values x 257).
    int Depth = 8;
    // analyze, check, list: names from lists are taken as -r takes files:
    // pictures by their content, others passed over.
    bool PicturesOnly = false;
    // analyze, check, list, merge: a run that counts nothing is a success,
    // with an empty result.
    bool AllowEmpty = false;
    // check: a closing line on standard error, and at most this many lines
    // of stray colours per picture.
    bool Summary = false;
    std::optional<std::uint64_t> MaxPerFile;
    // check: where a picture of each picture's strays goes (empty: none),
    // and the colour that shows them.
    std::string OverlayFolder;
    std::uint32_t Signal = 0xFFFF00FF;
    // snap: where the mended pictures go, and how far (squared) a stray
    // may be from the allowed colour it becomes.
    std::string OutFolder;
    std::uint32_t SquaredReach = 0;
    // check --overlay, snap: a file already at an output path is written
    // over (never one the run reads).
    bool Force = false;
    // analyze, merge: groups of near colours listed instead of colours,
    // with each group's colours when GroupMembers.
    std::optional<TGroupRequest> Group;
    bool GroupMembers = false;
    // analyze, merge, palette: the nearest name of a list beside each colour.
    std::optional<near::TNameList> Names;
    // palette: its size, and whether the files are saved results.
    unsigned PaletteColours = 16;
    bool Results = false;
};

// Whether the files of an analysis are a set (-r or --files-from) rather
// than names given one by one: a set keeps its shape for any number of files.
inline bool NamesASet(const TCliOptions& options) {
    return options.Recursive || !options.FileLists.empty();
}

// The files analysed side by side when -j is not given: the cores this
// process may run on (its CPU affinity), at least 1.
unsigned DefaultJobs();

// Parses argv into options. Returns an exit status when the run ends here
// (help printed: 0, or 5 when it could not be written; a usage error
// already reported on standard error: 2), or nothing when the command
// should run.
std::optional<int> ParseArguments(int argc, const char* const* argv, TCliOptions& options);

}  // namespace tintora::cli
