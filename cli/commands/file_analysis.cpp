#include "cli/commands/file_analysis.h"

#include <new>
#include <optional>

#include "analysis/index_tally.h"
#include "load/load_record.h"

namespace tintora::cli {

namespace {

// A picture whose indices were counted: its entries as the map's tally
// (keyed or not) would have given them.
void TakeIndexTally(const TIndexTally& tally, bool keyed, bool countOnly, TFileAnalysis& result) {
    if (keyed) {
        result.Pixels = tally.PixelsCounted();
        if (!countOnly) {
            result.Totals = tally.Totals();
            result.Wide = true;
        }
        result.Distinct = countOnly ? tally.DistinctCount() : result.Totals.size();
        return;
    }
    if (!countOnly) result.Tally = tally.Entries();
    result.Distinct = countOnly ? tally.DistinctCount() : result.Tally.size();
}

}  // namespace

TFileAnalysis AnalyzeFile(const std::string& file, bool standardInput,
                          const TLoadSettings& settings, bool pngPixels, const TTallyPlan& plan) {
    TFileAnalysis result;
    result.Record.File = file;
    try {
        std::optional<TKeyedTally> keyed;
        if (plan.Keyed()) keyed.emplace(plan.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb);
        bool firstFrame = true;
        // A count alone needs no map where the reader can hand its rows on.
        TDistinctColourCounter rowCounter;
        const bool countsRows = plan.CountOnly && !keyed;
        TIndexTally indexTally(plan.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb, plan.SkipTransparent);
        TPictureRequest request;
        request.PngPixels = pngPixels;
        request.DecodeThreads = plan.Threads;
        request.AllFrames = plan.AllFrames;
        request.RowSink = countsRows ? &rowCounter : nullptr;
        request.IndexSink = plan.ByIndex ? &indexTally : nullptr;
        // Frames are counted at the cost of what each changes: the keyed
        // tally takes the area about to change out before the decoder draws.
        if (keyed) {
            request.FrameWillChange = [&](const TPixmap& canvas, const TFrameArea& area) {
                keyed->FrameWillChange(canvas, area);
            };
        }
        // The map is let go as soon as it has been read, before the entries
        // and the listing are built: that keeps the peak memory down.
        const auto count = [&](formats::TContentFormat format, const TPixmap& frame,
                               const TFrameArea& changed, const std::function<void()>& release) {
            if (keyed) {
                if (firstFrame) {
                    keyed->SetTake(
                        TPixelTake{!formats::MayCarryTransparency(format), plan.SkipTransparent});
                    firstFrame = false;
                }
                keyed->FrameChanged(frame, changed);
            } else if (plan.CountOnly) {
                result.Distinct = CountDistinctColours(frame, plan.Threads);
                release();
            } else {
                result.Tally = TallyColours(frame, plan.Threads, release);
                result.Distinct = result.Tally.size();
            }
        };
        TPictureLoad load = LoadPicture(file, standardInput, settings, request, count);
        if (load.RowsHandedOn) result.Distinct = rowCounter.Count();
        result.Record = std::move(load.Record);
        result.Frames = load.Frames;
        if (load.IndicesHandedOn) {
            if (result.Record.Outcome == TLoadOutcome::Complete) {
                TakeIndexTally(indexTally, keyed.has_value(), plan.CountOnly, result);
            }
        } else if (keyed && result.Record.Outcome == TLoadOutcome::Complete) {
            result.Pixels = keyed->PixelsCounted();
            result.Distinct = keyed->DistinctCount();
            if (!plan.CountOnly) {
                result.Totals = keyed->TakeEntries();
                result.Wide = true;
            }
        }
    } catch (const std::bad_alloc&) {
        SetError(result.Record, "Out of memory");
    } catch (const std::exception& e) {
        SetError(result.Record, e.what());
    }
    return result;
}

void TMergedSet::Add(const std::string& file, const TFileAnalysis& analysis) {
    if (analysis.Wide) {
        tally_.AddTotals(file, analysis.Totals);
    } else {
        tally_.Add(file, analysis.Tally);
    }
    Frames += analysis.Frames;
    Pixels += analysis.Pixels;
}

}  // namespace tintora::cli
