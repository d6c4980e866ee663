#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "analysis/keyed_tally.h"
#include "analysis/wide_tally.h"
#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/picture_load.h"
#include "cli/commands/reduced_note.h"
#include "cli/commands/set_tables.h"
#include "cli/commands/svg_file_set.h"
#include "cli/datasets/file_set.h"
#include "cli/output/analysis_output.h"
#include "cli/output/gpl_output.h"
#include "cli/output/listing_selection.h"
#include "cli/output/merged_output.h"
#include "cli/output/progress_line.h"
#include "cli/output/standard_output.h"
#include "cli/output/svg_output.h"
#include "cli/results/merged_tally.h"
#include "cli/text/terminal_text.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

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
    // wider samples are counted at 16 bits beside, for the note.
    bool Deep = false;
    bool Keyed() const { return AllFrames || SkipTransparent || Alpha; }
};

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

TFileAnalysis AnalyzeFile(const std::string& file, bool standardInput,
                          const TLoadSettings& settings, bool pngPixels, const TTallyPlan& plan) {
    TFileAnalysis result;
    result.Record.File = file;
    try {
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
        } else {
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
    } catch (const std::bad_alloc&) {
        SetError(result.Record, "Out of memory");
    } catch (const std::exception& e) {
        SetError(result.Record, e.what());
    }
    return result;
}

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

TListingExtras ExtrasOf(const TCliOptions& options, std::uint64_t frames, std::uint64_t pixels) {
    TListingExtras extras;
    extras.Alpha = options.Alpha;
    extras.Depth = options.Depth;
    if (options.AllFrames) {
        extras.Frames = frames;
        extras.Pixels = pixels;
    }
    return extras;
}

// The picture picks its swatches by count itself, whatever --sort says, and
// needs the whole tally for the share of the colours it does not show.
template <class Entry>
void WriteSvg(const TCliOptions& options, const std::string& title, const std::vector<Entry>& tally,
              const TListingExtras& extras, const TTextSink& sink) {
    WriteAnalysisSvg(title, tally.size(), TotalPixels(tally.data(), tally.size()), tally.data(),
                     tally.size(), options.Top.value_or(kSvgDefaultSwatches), sink, extras);
}

// The palette holds the most frequent colours, whatever --sort says.
template <class Entry>
void WriteGpl(const TCliOptions& options, const std::string& name, const std::vector<Entry>& tally,
              const TTextSink& sink) {
    const std::vector<Entry> shown =
        MostFrequentFirst(tally, options.Top.value_or(kGplDefaultColours));
    WriteGimpPalette(name, shown.data(), shown.size(), sink);
}

// A palette holds 8-bit colours: --depth 16 is refused with it beforehand.
void WriteGpl(const TCliOptions&, const std::string&, const std::vector<TWideColourTotal>&,
              const TTextSink&) {}

// The single-file shapes; with neither order nor top given the text is
// exactly the window's memo text, and its heading always counts every
// colour of the map.
template <class Entry>
void WriteSingle(const TCliOptions& options, const std::string& file, const TFileAnalysis& analysis,
                 const std::vector<Entry>& entries) {
    const TTextSink sink = StandardOutputSink();
    const TListingExtras extras = ExtrasOf(options, analysis.Frames, analysis.Pixels);
    if (options.Format == TAnalysisFormat::Svg) {
        WriteSvg(options, file, entries, extras, sink);
        return;
    }
    if (options.Format == TAnalysisFormat::Gpl) {
        WriteGpl(options, file, entries, sink);
        return;
    }
    const auto l = SelectListing(options, entries);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsv(l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJson(file, analysis.Distinct, l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:     // merged sets only
        case TAnalysisFormat::Matrix:  // a table of the set: never one listing
            break;
    }
    WriteAnalysisTextWith(analysis.Distinct, l.Entries, l.Count, extras, sink);
}

void WriteMerged(const TCliOptions& options, const TMergedSet& merged) {
    merged.Write(options, ExtrasOf(options, merged.Frames, merged.Pixels));
}

// One listing among several: text under "==> FILE <==" with an empty line
// between listings, CSV rows with the file first, JSON one object a line.
template <class Entry>
void WriteOneOfMany(const TCliOptions& options, const std::string& file,
                    const TFileAnalysis& analysis, const std::vector<Entry>& entries, bool first) {
    const auto l = SelectListing(options, entries);
    const TTextSink sink = StandardOutputSink();
    const TListingExtras extras = ExtrasOf(options, analysis.Frames, analysis.Pixels);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsvRowsWithFile(file, l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJsonLine(file, analysis.Distinct, l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:  // refused with several files unless merged
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:
        case TAnalysisFormat::Matrix:
            break;
    }
    WriteStandardOutput((first ? "==> " : "\n==> ") + EscapeControls(file) + " <==\n");
    WriteAnalysisTextWith(analysis.Distinct, l.Entries, l.Count, extras, sink);
}

}  // namespace

int RunAnalyze(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    const TGatheredFiles gathered = GatherFileSet(options);
    const std::vector<std::string>& files = gathered.Files;
    // Checked again now that folders and lists are read: a set found in a
    // folder cannot share one picture either.
    if (const auto problem = SvgFileSetProblem(options.Format, files.size(), options.Merge)) {
        std::fprintf(stderr, "tintora-cli: %s\n", problem->c_str());
        return kExitUsage;
    }
    // The matrix and the classes are tables of the set, written at the end.
    std::unique_ptr<TSetTable> table;
    try {
        table = MakeSetTable(options);
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tintora-cli: out of memory for the table of the set\n");
        return kExitOtherError;
    }
    // A set keeps the shape of several files however many it holds; only
    // the picture has no such shape.
    const bool single = files.size() == 1 && !options.Merge && !table &&
                        (!NamesASet(options) || options.Format == TAnalysisFormat::Svg ||
                         options.Format == TAnalysisFormat::Gpl);
    if (!single && !options.Merge && !table && options.Format == TAnalysisFormat::Csv) {
        WriteAnalysisCsvHeaderWithFile(StandardOutputSink(), ExtrasOf(options, 0, 0));
    }

    std::unique_ptr<TMergedSet> merged;
    if (options.Merge) merged = std::make_unique<TMergedSet>(options.Alpha, options.Depth == 16);
    TTallyPlan plan;
    // With no entries to list, the number of colours alone is enough: no
    // order and no counts to keep. A merged set, a table and a picture need
    // them all.
    plan.CountOnly = options.Top && *options.Top == 0 && !options.Merge && !table &&
                     options.Format != TAnalysisFormat::Svg;
    // Pictures analysed side by side already keep the cores busy.
    // -j 1 is one core: a scheduler's task (or a Dask worker's) that asked
    // for one gets one thread.
    plan.Threads = options.Jobs > 1 && files.size() == 1 ? 2 : 1;
    plan.AllFrames = options.AllFrames;
    plan.SkipTransparent = options.SkipTransparent;
    plan.Alpha = options.Alpha;
    plan.ByIndex = options.PaletteIndices;
    plan.Deep = options.Depth == 16;
    int status = ReportGatherProblems(gathered);
    std::size_t listed = 0;
    // Once standard output cannot be written (a closed pipe, a full disk)
    // nothing more can be listed: the files not yet started are skipped.
    std::atomic<bool> stopped{false};
    TProgressLine progress(files.size());
    RunInOrder<TFileAnalysis>(
        files.size(), options.Jobs,
        [&](std::size_t i) {
            if (stopped.load(std::memory_order_relaxed)) {
                TFileAnalysis skipped;
                skipped.Skipped = true;
                return skipped;
            }
            return AnalyzeFile(files[i], gathered.IsStandardInput(i), settings, options.PngPixels,
                               plan);
        },
        [&](std::size_t i, TFileAnalysis& result) {
            if (result.Skipped || stopped.load(std::memory_order_relaxed)) return;
            TLoadRecord& record = result.Record;
            if ((merged || table) && record.Outcome == TLoadOutcome::Complete) {
                // A file that cannot be added leaves the set as it was; the
                // files before and after it are still listed together.
                try {
                    if (merged) {
                        merged->Add(files[i], result);
                    } else {
                        WithEntries(result, [&](const auto& entries) {
                            table->Add(files[i], entries);
                        });
                    }
                } catch (const std::bad_alloc&) {
                    SetError(record, "Out of memory");
                } catch (const std::exception& e) {
                    SetError(record, e.what());
                }
            }
            progress.Clear();
            ReportToStandardError(record, settings);
            if (result.ReducedNote && record.Outcome == TLoadOutcome::Complete) {
                ReportNote(record.File, *result.ReducedNote);
            }
            status = std::max(status, ExitStatusOf(record));
            // A file that was not counted leaves its trace in the results,
            // not only on standard error: in a merged set's JSON, and as a
            // line of its own in JSON Lines.
            if (record.Outcome != TLoadOutcome::Complete) {
                TFailedFile failed{files[i], ExitStatusOf(record), FailureText(record, settings)};
                if (merged) {
                    merged->AddFailure(std::move(failed));
                } else if (table) {
                    table->AddFailure(failed);
                } else if (!single && options.Format == TAnalysisFormat::Json) {
                    WriteFailedJsonLine(failed, StandardOutputSink());
                }
            }
            if (record.Outcome == TLoadOutcome::Complete && !merged && !table) {
                WithEntries(result, [&](const auto& entries) {
                    if (single) {
                        WriteSingle(options, files[i], result, entries);
                    } else {
                        WriteOneOfMany(options, files[i], result, entries, listed == 0);
                    }
                });
                ++listed;
            }
            SettleStandardOutput();
            if (StandardOutputFailed()) {
                stopped = true;
                return;
            }
            progress.Done(i + 1);
        });
    progress.Clear();
    const bool counted = merged  ? merged->Counted()
                         : table ? table->Files() != 0
                                 : listed != 0;
    if (!counted && status == kExitDone && !stopped) {
        status = NothingCountedStatus(options, "no picture was counted");
    }
    // An empty set is still a result where one was asked for: the map step
    // of a run over many machines leaves a result that merge takes.
    // A merged JSON records the files that failed even when none was
    // counted, so that a shard whose files all failed says which.
    const bool recordsFailures =
        merged &&
        (options.Format == TAnalysisFormat::Json || options.Format == TAnalysisFormat::Npz) &&
        merged->Failed();
    if (merged && !stopped && (counted || options.AllowEmpty || recordsFailures)) {
        WriteMerged(options, *merged);
    }
    if (table && !stopped && (counted || options.AllowEmpty || table->RecordsFailures())) {
        try {
            table->Write();
        } catch (const Exception& e) {
            status = std::max(status, ReportInputFailure(e));
        } catch (const std::bad_alloc&) {
            std::fprintf(stderr, "tintora-cli: out of memory for the table of the set\n");
            status = std::max(status, kExitOtherError);
        }
    }
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
