#pragma once
// One file's load and tally, as analyze and palette count it, and the
// merged tally of a set of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/keyed_tally.h"
#include "analysis/wide_tally.h"
#include "cli/commands/cli_options.h"
#include "cli/commands/picture_load.h"
#include "cli/output/listing_extras.h"
#include "cli/output/merged_output.h"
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
    // --depth 16: the entries at 16 bits a sample.
    std::vector<TWideColourTotal> DeepTotals;
    bool Deep = false;  // the entries are DeepTotals
    std::uint64_t Frames = 0;
    std::uint64_t Pixels = 0;  // counted, with the keyed tally only
    // Counted at 8 bits, a picture of wider samples whose reduction made
    // fewer distinct colours of more: the note that says so.
    std::optional<std::string> ReducedNote;
};

// Calls write with the analysis's entries, whichever width they have.
template <class Write>
void WithEntries(const TFileAnalysis& analysis, const Write& write) {
    if (analysis.Deep) {
        write(analysis.DeepTotals);
    } else if (analysis.Wide) {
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
    // Colours at 16 bits a sample (--depth 16); at 8 bits, pictures of
    // wider samples are counted at 16 bits beside, for the note, where the
    // note is given.
    bool Deep = false;
    bool NoteReduction = true;
    bool Keyed() const { return AllFrames || SkipTransparent || Alpha; }
};

TFileAnalysis AnalyzeFile(const std::string& file, bool standardInput,
                          const TLoadSettings& settings, bool pngPixels, const TTallyPlan& plan);

// The tally of a merged set: by red, green and blue as always, or by alpha
// too with --alpha; summed in 64 bits either way; at 16 bits a sample with
// --depth 16.
class TMergedSet {
public:
    TMergedSet(bool alpha, bool deep) : tally_(alpha ? TTallyKey::Rgba : TTallyKey::Rgb) {
        if (deep) deep_.emplace(alpha ? TTallyKey::Rgba : TTallyKey::Rgb);
    }
    void Add(const std::string& file, const TFileAnalysis& analysis) {
        if (deep_) {
            deep_->Add(file, analysis.DeepTotals);
        } else if (analysis.Wide) {
            tally_.AddTotals(file, analysis.Totals);
        } else {
            tally_.Add(file, analysis.Tally);
        }
        Frames += analysis.Frames;
        Pixels += analysis.Pixels;
    }
    void AddFailure(TFailedFile failed) { Failures().push_back(std::move(failed)); }
    bool Counted() const { return deep_ ? !deep_->Files.empty() : !tally_.Files.empty(); }
    // The set at 8 bits a sample (no --depth 16), as a palette reads it.
    const TMergedTally& Tally() const { return tally_; }
    bool Failed() const { return deep_ ? !deep_->Failed.empty() : !tally_.Failed.empty(); }
    void Write(const TCliOptions& options, TListingExtras extras) const {
        if (deep_) {
            extras.Failed = &deep_->Failed;
            WriteMergedListing(options, deep_->Files, deep_->Entries(), deep_->TotalPixels(),
                               extras);
            return;
        }
        extras.Failed = &tally_.Failed;
        WriteMergedListing(options, tally_.Files, tally_.Entries, tally_.TotalPixels, extras);
    }
    std::uint64_t Frames = 0;
    std::uint64_t Pixels = 0;

private:
    std::vector<TFailedFile>& Failures() { return deep_ ? deep_->Failed : tally_.Failed; }
    TMergedTally tally_;
    std::optional<TWideMergedTally> deep_;
};

}  // namespace tintora::cli
