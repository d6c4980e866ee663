#pragma once
// One file's load and tally, as analyze and palette count it, and the
// merged tally of a set of them.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/keyed_tally.h"
#include "cli/commands/picture_load.h"
#include "cli/results/merged_tally.h"

namespace tintora::cli {

// One file's load and tally; the picture itself is gone once it is counted.
struct TFileAnalysis {
    bool Skipped = false;  // the run stopped before this file was read
    TLoadRecord Record;
    std::size_t Distinct = 0;
    // The entries, empty when only the number was asked for: a picture's
    // counts fit 32 bits; frames summed, or a keyed tally's, take 64.
    std::vector<TColourCount> Tally;
    std::vector<TColourTotal> Totals;
    bool Wide = false;  // the entries are Totals
    std::uint64_t Frames = 0;
    std::uint64_t Pixels = 0;  // counted, with the keyed tally only
};

// Calls write with the analysis's entries, whichever width they have.
template <class Write>
void WithEntries(const TFileAnalysis& analysis, const Write& write) {
    if (analysis.Wide) {
        write(analysis.Totals);
    } else {
        write(analysis.Tally);
    }
}

// How a file is counted: whether the entries are needed at all, how many
// threads share one picture's rows, and what is counted. Frames beyond
// the first, pixels left out or alpha told apart take the keyed tally;
// otherwise a picture is counted exactly as it always was.
struct TTallyPlan {
    bool CountOnly = false;
    unsigned Threads = 2;
    bool AllFrames = false;
    bool SkipTransparent = false;
    bool Alpha = false;
    // A palette picture counted by its indices where the reader hands them
    // over: the same entries as its map's tally, without the map.
    bool ByIndex = true;
    bool Keyed() const { return AllFrames || SkipTransparent || Alpha; }
};

TFileAnalysis AnalyzeFile(const std::string& file, bool standardInput,
                          const TLoadSettings& settings, bool pngPixels, const TTallyPlan& plan);

// The tally of a merged set: by red, green and blue as always, or by alpha
// too with --alpha; summed in 64 bits either way.
class TMergedSet {
public:
    explicit TMergedSet(bool alpha) : tally_(alpha ? TTallyKey::Rgba : TTallyKey::Rgb) {}
    // Raises as TMergedTally::Add does, and then leaves the set as it was.
    void Add(const std::string& file, const TFileAnalysis& analysis);
    void AddFailure(TFailedFile failed) { tally_.Failed.push_back(std::move(failed)); }
    const TMergedTally& Tally() const { return tally_; }
    std::uint64_t Frames = 0;
    std::uint64_t Pixels = 0;

private:
    TMergedTally tally_;
};

}  // namespace tintora::cli
