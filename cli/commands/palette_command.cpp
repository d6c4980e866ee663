// palette: one palette of K colours for a set of pictures, counted as
// analyze --merge counts them, or for saved results, merged as merge
// merges them.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <optional>

#include "analysis/near/palette.h"
#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/file_analysis.h"
#include "cli/commands/load_recorder.h"
#include "cli/commands/saved_results.h"
#include "cli/datasets/file_set.h"
#include "cli/output/palette_output.h"
#include "cli/output/progress_line.h"
#include "cli/output/standard_output.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// The pictures' tallies merged, in the order given; a file that fails is
// named on standard error and recorded, and the others still count.
int CountPictures(const TCliOptions& options, TMergedSet& merged) {
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    const TGatheredFiles gathered = GatherFileSet(options);
    const std::vector<std::string>& files = gathered.Files;
    TTallyPlan plan;
    plan.Threads = options.Jobs > 1 && files.size() == 1 ? 2 : 1;
    plan.AllFrames = options.AllFrames;
    plan.SkipTransparent = options.SkipTransparent;
    plan.ByIndex = options.PaletteIndices;
    // A palette is chosen from 8-bit colours, whatever the samples held:
    // the note of what their reduction merged, which points to --depth 16,
    // is no word of palette's.
    plan.NoteReduction = false;
    int status = ReportGatherProblems(gathered);
    TProgressLine progress(files.size());
    RunInOrder<TFileAnalysis>(
        files.size(), options.Jobs,
        [&](std::size_t i) {
            return AnalyzeFile(files[i], gathered.IsStandardInput(i), settings, options.PngPixels,
                               plan);
        },
        [&](std::size_t i, TFileAnalysis& result) {
            TLoadRecord& record = result.Record;
            if (record.Outcome == TLoadOutcome::Complete) {
                RecordFailures(record, [&] { merged.Add(files[i], result); });
            }
            progress.Clear();
            ReportToStandardError(record, settings);
            status = std::max(status, ExitStatusOf(record));
            if (record.Outcome != TLoadOutcome::Complete) {
                merged.AddFailure({files[i], ExitStatusOf(record), FailureText(record, settings)});
            }
            progress.Done(i + 1);
        });
    progress.Clear();
    return status;
}

}  // namespace

int RunPalette(const TCliOptions& options) {
    TMergedSet pictures(false, false);
    TMergedTally results;
    int status = kExitDone;
    if (options.Results) {
        try {
            ReadSavedResultsInto(options.Files, results);
        } catch (const Exception& e) {
            return ReportInputFailure(e);
        }
        for (const TFailedFile& failed : results.Failed) status = std::max(status, failed.Status);
    } else {
        status = CountPictures(options, pictures);
    }
    const TMergedTally& set = options.Results ? results : pictures.Tally();
    // The failures that results record were never named in this run.
    const auto sayFailedInResults = [&] {
        if (options.Results && !set.Failed.empty()) {
            std::fprintf(stderr, "tintora-cli: %zu %s not counted (recorded in the results)\n",
                         set.Failed.size(), set.Failed.size() == 1 ? "file was" : "files were");
        }
    };
    if (set.Files.empty()) {
        // Failures were named already; a set that held nothing says so.
        if (status == kExitDone) status = NothingCountedStatus(options, "no picture was counted");
        if (status != kExitDone || !options.AllowEmpty) {
            sayFailedInResults();
            return FinishStandardOutput() ? status : kExitOtherError;
        }
    }
    const near::TPalette palette = near::ChoosePalette(
        set.Entries, near::TPaletteOptions{options.PaletteColours, options.Jobs > 1 ? 2u : 1u});
    std::optional<near::TColourNamer> namer;
    if (options.Names) namer.emplace(*options.Names);
    TListingExtras extras;
    extras.Failed = &set.Failed;
    extras.Names = namer ? &*namer : nullptr;
    WritePaletteListing(options, TPaletteListing{&palette, set.Files, set.Entries.size()}, extras);
    sayFailedInResults();
    return FinishStandardOutput() ? status : std::max(status, kExitOtherError);
}

}  // namespace tintora::cli
