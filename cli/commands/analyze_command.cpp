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
#include "cli/commands/file_analysis.h"
#include "cli/commands/picture_load.h"
#include "cli/commands/reduced_note.h"
#include "cli/commands/set_tables.h"
#include "cli/commands/svg_file_set.h"
#include "cli/datasets/file_set.h"
#include "cli/output/analysis_output.h"
#include "cli/output/gpl_output.h"
#include "cli/output/group_output.h"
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

TListingExtras ExtrasOf(const TCliOptions& options, std::uint64_t frames, std::uint64_t pixels,
                        const near::TColourNamer* names) {
    TListingExtras extras;
    extras.Alpha = options.Alpha;
    extras.Names = names;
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
              const TTextSink& sink, const near::TColourNamer* names) {
    const std::vector<Entry> shown =
        MostFrequentFirst(tally, options.Top.value_or(kGplDefaultColours));
    WriteGimpPalette(name, shown.data(), shown.size(), sink, names);
}

// A palette holds 8-bit colours: --depth 16 is refused with it beforehand.
void WriteGpl(const TCliOptions&, const std::string&, const std::vector<TWideColourTotal>&,
              const TTextSink&, const near::TColourNamer*) {}

// Groups are made from 64-bit entries of 8-bit colours, whichever width a
// file's tally has (--group refuses --depth 16 beforehand).
std::vector<TColourTotal> AsTotals(const std::vector<TColourCount>& entries) {
    std::vector<TColourTotal> totals;
    totals.reserve(entries.size());
    for (const TColourCount& e : entries) totals.emplace_back(e.Colour, e.Count);
    return totals;
}
const std::vector<TColourTotal>& AsTotals(const std::vector<TColourTotal>& entries) {
    return entries;
}
std::vector<TColourTotal> AsTotals(const std::vector<TWideColourTotal>&) { return {}; }

// Threads that convert a set's colours when it is grouped: as a single
// picture's tally takes them.
unsigned GroupThreads(const TCliOptions& options) { return options.Jobs > 1 ? 2 : 1; }

// The single-file shapes; with neither order nor top given the text is
// exactly the window's memo text, and its heading always counts every
// colour of the map.
template <class Entry>
void WriteSingle(const TCliOptions& options, const std::string& file, const TFileAnalysis& analysis,
                 const std::vector<Entry>& entries, const near::TColourNamer* names) {
    const TTextSink sink = StandardOutputSink();
    const TListingExtras extras = ExtrasOf(options, analysis.Frames, analysis.Pixels, names);
    if (options.Group) {
        WriteGroupedListing(options, {TListingPlace::Single, file, nullptr, true}, AsTotals(entries),
                            extras, GroupThreads(options));
        return;
    }
    if (options.Format == TAnalysisFormat::Svg) {
        WriteSvg(options, file, entries, extras, sink);
        return;
    }
    if (options.Format == TAnalysisFormat::Gpl) {
        WriteGpl(options, file, entries, sink, names);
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

void WriteMerged(const TCliOptions& options, const TMergedSet& merged,
                 const near::TColourNamer* names) {
    merged.Write(options, ExtrasOf(options, merged.Frames, merged.Pixels, names));
}

// One listing among several: text under "==> FILE <==" with an empty line
// between listings, CSV rows with the file first, JSON one object a line.
template <class Entry>
void WriteOneOfMany(const TCliOptions& options, const std::string& file,
                    const TFileAnalysis& analysis, const std::vector<Entry>& entries, bool first,
                    const near::TColourNamer* names) {
    const TListingExtras extras = ExtrasOf(options, analysis.Frames, analysis.Pixels, names);
    if (options.Group) {
        WriteGroupedListing(options, {TListingPlace::OneOfMany, file, nullptr, first},
                            AsTotals(entries), extras, 1);
        return;
    }
    const auto l = SelectListing(options, entries);
    const TTextSink sink = StandardOutputSink();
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
    std::optional<near::TColourNamer> namer;
    if (options.Names) namer.emplace(*options.Names);
    const near::TColourNamer* names = namer ? &*namer : nullptr;
    if (!single && !options.Merge && !table && options.Format == TAnalysisFormat::Csv) {
        if (options.Group) {
            WriteGroupsCsvHeader(options, true, ExtrasOf(options, 0, 0, names));
        } else {
            WriteAnalysisCsvHeaderWithFile(StandardOutputSink(), ExtrasOf(options, 0, 0, names));
        }
    }

    std::unique_ptr<TMergedSet> merged;
    if (options.Merge) merged = std::make_unique<TMergedSet>(options.Alpha, options.Depth == 16);
    TTallyPlan plan;
    // With no entries to list, the number of colours alone is enough: no
    // order and no counts to keep. A merged set, a table and a picture need
    // them all.
    plan.CountOnly = options.Top && *options.Top == 0 && !options.Merge && !table &&
                     options.Format != TAnalysisFormat::Svg && !options.Group;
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
                RecordFailures(record, [&] {
                    if (merged) {
                        merged->Add(files[i], result);
                    } else {
                        WithEntries(result, [&](const auto& entries) {
                            table->Add(files[i], entries);
                        });
                    }
                });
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
                        WriteSingle(options, files[i], result, entries, names);
                    } else {
                        WriteOneOfMany(options, files[i], result, entries, listed == 0, names);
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
        WriteMerged(options, *merged, names);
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
