#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>

#include "analysis/colour_tally.h"
#include "cli/analysis_output.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/file_set.h"
#include "cli/listing_selection.h"
#include "cli/load_recorder.h"
#include "cli/merged_output.h"
#include "cli/merged_tally.h"
#include "cli/picture_source.h"
#include "cli/progress_line.h"
#include "cli/standard_output.h"
#include "cli/svg_file_set.h"
#include "cli/svg_output.h"
#include "cli/terminal_text.h"
#include "common/threading.h"

namespace tintora::cli {

namespace {

// One file's load and tally; the picture itself is gone once it is counted.
struct TFileAnalysis {
    bool Skipped = false;  // the run stopped before this file was read
    TLoadRecord Record;
    std::size_t Distinct = 0;
    std::vector<TColourCount> Tally;  // empty when only the number was asked for
};

void SetFailure(TLoadRecord& record, const std::string& message) {
    record.Outcome = TLoadOutcome::Error;
    record.ErrorMessage = message;
}

// How a file is counted: whether the entries are needed at all, and how
// many threads share one picture's rows.
struct TTallyPlan {
    bool CountOnly = false;
    unsigned Threads = 2;
};

TFileAnalysis AnalyzeFile(const std::string& file, const TLoadSettings& settings, bool pngPixels,
                          const TTallyPlan& plan) {
    TFileAnalysis result;
    result.Record.File = file;
    try {
        TSelvaneImageImporter importer;
        importer.DecodePngPixels = pngPixels;
        importer.DecodeThreads = plan.Threads;
        result.Record = LoadPicture(importer, file, settings);
        if (result.Record.Outcome == TLoadOutcome::Complete) {
            // The map is let go as soon as it has been read, before the
            // entries and the listing are built: that keeps the peak memory down.
            TPixmapRef map = importer.Image;
            auto release = [&importer, &map] {
                importer.ClearResults();
                map.reset();
            };
            if (plan.CountOnly) {
                result.Distinct = CountDistinctColours(*map, plan.Threads);
                release();
            } else {
                result.Tally = TallyColours(*map, plan.Threads, release);
                result.Distinct = result.Tally.size();
            }
        }
    } catch (const std::bad_alloc&) {
        SetFailure(result.Record, "Out of memory");
    } catch (const std::exception& e) {
        SetFailure(result.Record, e.what());
    }
    return result;
}

// The picture picks its swatches by count itself, whatever --sort says, and
// needs the whole tally for the share of the colours it does not show.
void WriteSvg(const TCliOptions& options, const std::string& title,
              const std::vector<TColourCount>& tally, const TTextSink& sink) {
    WriteAnalysisSvg(title, tally.size(), TotalPixels(tally.data(), tally.size()), tally.data(),
                     tally.size(), options.Top.value_or(kSvgDefaultSwatches), sink);
}

// The single-file shapes; with neither order nor top given the text is
// exactly the window's memo text, and its heading always counts every
// colour of the map.
void WriteSingle(const TCliOptions& options, const std::string& file, std::size_t distinct,
                 const std::vector<TColourCount>& tally) {
    const TTextSink sink = StandardOutputSink();
    if (options.Format == TAnalysisFormat::Svg) {
        WriteSvg(options, file, tally, sink);
        return;
    }
    const TListing<TColourCount> l = SelectListing(options, tally);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsv(l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJson(file, distinct, l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:
            break;
    }
    WriteAnalysisText(distinct, l.Entries, l.Count, sink);
}

// One listing among several: text under "==> FILE <==" with an empty line
// between listings, CSV rows with the file first, JSON one object a line.
void WriteOneOfMany(const TCliOptions& options, const std::string& file, std::size_t distinct,
                    const std::vector<TColourCount>& tally, bool first) {
    const TListing<TColourCount> l = SelectListing(options, tally);
    const TTextSink sink = StandardOutputSink();
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsvRowsWithFile(file, l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJsonLine(file, distinct, l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:  // refused with several files unless merged
            break;
    }
    WriteStandardOutput((first ? "==> " : "\n==> ") + EscapeControls(file) + " <==\n");
    WriteAnalysisText(distinct, l.Entries, l.Count, sink);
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
    // A set keeps the shape of several files however many it holds; only
    // the picture has no such shape.
    const bool single = files.size() == 1 && !options.Merge &&
                        (!NamesASet(options) || options.Format == TAnalysisFormat::Svg);
    if (!single && !options.Merge && options.Format == TAnalysisFormat::Csv) {
        WriteAnalysisCsvHeaderWithFile(StandardOutputSink());
    }

    TMergedTally* merged = nullptr;
    std::unique_ptr<TMergedTally> mergedOwner;
    if (options.Merge) {
        mergedOwner = std::make_unique<TMergedTally>();
        merged = mergedOwner.get();
    }
    TTallyPlan plan;
    // With no entries to list, the number of colours alone is enough: no
    // order and no counts to keep. A merged set and a picture need them all.
    plan.CountOnly = options.Top && *options.Top == 0 && !options.Merge &&
                     options.Format != TAnalysisFormat::Svg;
    // Pictures analysed side by side already keep the cores busy.
    plan.Threads = files.size() == 1 || options.Jobs <= 1 ? 2 : 1;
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
            return AnalyzeFile(files[i], settings, options.PngPixels, plan);
        },
        [&](std::size_t i, TFileAnalysis& result) {
            if (result.Skipped || stopped.load(std::memory_order_relaxed)) return;
            TLoadRecord& record = result.Record;
            if (merged != nullptr && record.Outcome == TLoadOutcome::Complete) {
                // A file that cannot be added leaves the set as it was; the
                // files before and after it are still listed together.
                try {
                    merged->Add(files[i], result.Tally);
                } catch (const std::bad_alloc&) {
                    SetFailure(record, "Out of memory");
                } catch (const std::exception& e) {
                    SetFailure(record, e.what());
                }
            }
            progress.Clear();
            ReportToStandardError(record, settings);
            status = std::max(status, ExitStatusOf(record));
            if (record.Outcome == TLoadOutcome::Complete && merged == nullptr) {
                if (single) {
                    WriteSingle(options, files[i], result.Distinct, result.Tally);
                } else {
                    WriteOneOfMany(options, files[i], result.Distinct, result.Tally, listed == 0);
                }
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
    if (merged != nullptr && !merged->Files.empty() && !stopped) {
        WriteMergedResult(options, *merged);
    }
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
