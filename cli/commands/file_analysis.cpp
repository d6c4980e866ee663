#include "cli/commands/file_analysis.h"

#include "analysis/index_tally.h"
#include "cli/commands/reduced_note.h"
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
    RecordFailures(result.Record, [&] {
        const TTallyKey key = plan.Alpha ? TTallyKey::Rgba : TTallyKey::Rgb;
        std::optional<TKeyedTally> keyed;
        if (plan.Keyed()) keyed.emplace(key);
        // 16-bit frames: the colours counted (--depth 16), or at 8 bits the
        // same frames as stored, beside, for the note; storedFrames is how
        // many of the file's frames the latter saw.
        std::optional<TWideTally> wide;
        std::optional<TWideTally> stored;
        std::uint64_t storedFrames = 0;
        bool firstFrame = true;
        const auto takeOf = [&plan](formats::TContentFormat format) {
            return TPixelTake{!formats::MayCarryTransparency(format), plan.SkipTransparent};
        };
        // A count alone needs no map where the reader can hand its rows on.
        TDistinctColourCounter rowCounter;
        const bool countsRows = plan.CountOnly && !keyed;
        TIndexTally indexTally(key, plan.SkipTransparent);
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
                if (keyed) keyed->FrameWillChange(canvas, area);
            };
        }
        if (plan.Deep) {
            request.WideSamples = TWideSamples::Keep;
            request.WideSink = [&](formats::TContentFormat format, const TWidePixmap& frame) {
                if (!wide) {
                    wide.emplace(key);
                    // Pages before it counted at 8 bits (a TIFF's pages may
                    // differ in depth) come first, at x 257.
                    if (keyed) {
                        const std::vector<TColourTotal> earlier = keyed->TakeEntries();
                        const std::vector<TWideColourTotal> widened =
                            WidenEntries(earlier.data(), earlier.size());
                        wide->AddEntries(widened.data(), widened.size());
                        keyed.reset();
                    }
                }
                wide->AddMap(frame, takeOf(format));
            };
        } else if (plan.NoteReduction) {
            request.WideSamples = TWideSamples::ReduceAndKeep;
            request.WideSink = [&](formats::TContentFormat format, const TWidePixmap& frame) {
                if (!stored) {
                    stored.emplace(key);
                    stored->LimitDistinct(kMostNotedColours);
                }
                stored->AddMap(frame, takeOf(format));
                ++storedFrames;
            };
        }
        // The map is let go as soon as it has been read, before the entries
        // and the listing are built: that keeps the peak memory down.
        const auto count = [&](formats::TContentFormat format, const TPixmap& frame,
                               const TFrameArea& changed, const std::function<void()>& release) {
            if (wide) {
                wide->AddNarrowMap(frame, takeOf(format));
            } else if (keyed) {
                if (firstFrame) {
                    keyed->SetTake(takeOf(format));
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
        const bool complete = result.Record.Outcome == TLoadOutcome::Complete;
        if (load.IndicesHandedOn) {
            if (complete) TakeIndexTally(indexTally, keyed.has_value(), plan.CountOnly, result);
        } else if (keyed && complete) {
            result.Pixels = keyed->PixelsCounted();
            result.Distinct = keyed->DistinctCount();
            if (!plan.CountOnly) {
                result.Totals = keyed->TakeEntries();
                result.Wide = true;
            }
        }
        if (wide && complete) {
            result.Pixels = wide->PixelsCounted();
            result.Distinct = wide->DistinctCount();
            if (!plan.CountOnly) result.DeepTotals = wide->TakeEntries();
        } else if (plan.Deep && complete && !plan.CountOnly) {
            // 8-bit frames alone: counted as always, listed at x 257.
            result.DeepTotals = result.Wide
                                    ? WidenEntries(result.Totals.data(), result.Totals.size())
                                    : WidenEntries(result.Tally.data(), result.Tally.size());
        }
        if (plan.Deep) {
            result.Deep = true;
            result.Tally = {};
            result.Totals = {};
        }
        if (stored && complete && storedFrames == load.Frames) {
            result.ReducedNote = ReducedNote(StatedBits(load.Params), *stored, result.Distinct);
        }
    });
    return result;
}

}  // namespace tintora::cli
