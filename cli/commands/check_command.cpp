/*
 * Checks pictures against an allowed palette, reports the colours outside it and, when asked,
 * writes an overlay picture for a file that has some. RunCheck reads the palette once, then hands
 * each gathered file to CheckFile through RunInOrder; the TFileCheck that comes back carries the
 * outcome to the second callback, which prints and counts. The palette, the output paths and the
 * write rules are only read while files are checked, and the summary and the failure status are
 * updated in the second callback alone. The exit status is settled last, from the strays, the
 * failures and the state of standard output.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/commands/picture_load.h"
#include "cli/commands/picture_outputs.h"
#include "cli/commands/reduced_note.h"
#include "cli/datasets/file_set.h"
#include "cli/output/check_output.h"
#include "cli/output/mask_pictures.h"
#include "cli/output/progress_line.h"
#include "cli/output/standard_output.h"
#include "cli/results/allowed_colours.h"
#include "cli/results/stray_colours.h"
#include "cli/text/terminal_text.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// Carries one file from CheckFile to the report. When a check runs to its end, at most one of the
// two stray lists is filled: --depth 16 clears Strays, and 8 bits never touches DeepStrays.
struct TFileCheck {
    TLoadRecord Record;
    std::vector<TStrayColour> Strays;
    // --depth 16: the strays at 16 bits a sample.
    std::vector<TWideStrayColour> DeepStrays;
    // Set only for a complete load at 8 bits whose samples were wider.
    std::optional<std::string> ReducedNote;
    std::optional<TStagedPicture> Overlay;  // put in place once the load is complete
    std::string Written;                    // where it was put
    std::string OverlayError;               // or why it was not
};

// Where the overlays go, when they are asked for.
struct TOverlayTarget {
    // Null means no overlay is wanted. Path and Rules are set together and borrowed from RunCheck,
    // so what they point to must outlive the run over the files.
    const std::string* Path = nullptr;
    const TPictureWriteRules* Rules = nullptr;
    TPixel Signal = kDefaultSignal;
};

// Path must be set, as it is dereferenced here. A failure is kept in OverlayError, apart from the
// load record, so the picture still counts as checked.
template <class Step>
void TryOverlay(const TOverlayTarget& target, TFileCheck& result, const Step& step) {
    TryStaging(*target.Path, result.Overlay, result.OverlayError, step);
}

TFileCheck CheckFile(const std::string& file, bool standardInput, const TAllowedColours& allowed,
                     const TLoadSettings& settings, bool pngPixels, const TOverlayTarget& target) {
    TFileCheck result;
    result.Record.File = file;
    const bool deep = allowed.Depth() == 16;
    RecordFailures(result.Record, [&] {
        // The first frame of an animation or page of a TIFF, as analyze reads it.
        TPictureRequest request;
        request.PngPixels = pngPixels;
        // Wider samples: checked as stored at --depth 16; at 8 bits, counted
        // as stored beside, for the note of what the reduction merged.
        std::optional<TWideTally> stored;
        // Distinct colours left after the reduction to 8 bits, set against the count in stored.
        std::size_t reduced = 0;
        request.WideSamples = deep ? TWideSamples::Keep : TWideSamples::ReduceAndKeep;
        request.WideSink = [&](formats::TContentFormat, const TWidePixmap& frame) {
            if (!deep) {
                stored.emplace(TTallyKey::Rgb);
                stored->LimitDistinct(kMostNotedColours);
                stored->AddMap(frame, {});
                return;
            }
            result.DeepStrays = FindStrayColours(frame, allowed);
            if (target.Path && !result.DeepStrays.empty()) {
                TryOverlay(target, result, [&] {
                    TWideStrayOverlay overlay(frame, allowed, target.Signal);
                    result.Overlay.emplace(*target.Path, overlay.Picture(), TPngLayoutWishes{},
                                           *target.Rules);
                });
            }
        };
        TPictureLoad load =
            LoadPicture(file, standardInput, settings, request,
                        [&](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                            const std::function<void()>&) {
                            // At --depth 16 this list matters only for pictures without wide
                            // samples; it is widened or dropped after the load.
                            result.Strays = FindStrayColours(frame, allowed);
                            // stored is filled by the wide sink alone, so this second count is
                            // made only for pictures with wider samples, and only if that sink ran
                            // before this callback.
                            if (stored) reduced = CountDistinctColours(frame);
                            // While the frame is at hand; a load that goes wrong later
                            // drops it with its strays.
                            if (target.Path && !result.Strays.empty()) {
                                TryOverlay(target, result, [&] {
                                    TStrayOverlay overlay(frame, allowed, target.Signal);
                                    result.Overlay.emplace(*target.Path, overlay.Picture(),
                                                           TPngLayoutWishes{}, *target.Rules);
                                });
                            }
                        });
        result.Record = std::move(load.Record);
        // With no wide frame the wide sink left DeepStrays empty, so the strays found in the 8-bit
        // frame are carried over. Without the WideFrames test they would replace those found in
        // the stored samples.
        if (result.Record.Outcome == TLoadOutcome::Complete && deep && load.WideFrames == 0) {
            result.DeepStrays = WidenStrays(result.Strays);
        }
        // RunCheck looks at Strays first, so entries left here would be reported in place of the
        // 16-bit ones.
        if (deep) result.Strays.clear();
        if (stored && result.Record.Outcome == TLoadOutcome::Complete) {
            result.ReducedNote = ReducedNote(StatedBits(load.Params), *stored, reduced);
        }
        // Strays from a load that did not complete would describe only part of a picture. Dropping
        // them, the staged overlay and its error leaves the file with one failure, that of the
        // load.
        if (result.Record.Outcome != TLoadOutcome::Complete) {
            result.Strays.clear();
            result.DeepStrays.clear();
            result.Overlay.reset();
            result.OverlayError.clear();
        } else if (result.Overlay) {
            TryOverlay(target, result, [&] {
                // Written is set only after Commit returns, so an overlay that could not be put in
                // place is not counted or named as written.
                result.Overlay->Commit();
                result.Written = result.Overlay->Path();
            });
        }
    });
    return result;
}

template <class Stray>
void WriteReport(const TCliOptions& options, const TFileCheck& check,
                 const std::vector<Stray>& strays) {
    const TTextSink sink = StandardOutputSink();
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteStrayCsvRows(check.Record.File, strays, sink);
            return;
        case TAnalysisFormat::Json:
            // Of the three shapes, only JSON names the overlay; Written is empty when there is
            // none.
            WriteStrayJsonLine(check.Record.File, strays, sink, check.Written);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:  // check offers text, CSV and JSON only
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:
        case TAnalysisFormat::Matrix:
            break;
    }
    WriteStrayText(check.Record.File, strays, sink);
}

// The strays of a picture counted and, beyond --max-per-file, cut.
template <class Stray>
void Report(const TCliOptions& options, const TFileCheck& check, std::vector<Stray>& strays,
            std::uint64_t& strayPixels) {
    // Summed before the cut, so the summary covers the strays that are not listed: with counts 5,
    // 3 and 1 and --max-per-file 2, the total grows by 9 and two entries are written.
    for (const Stray& stray : strays) strayPixels += stray.Count;
    if (options.MaxPerFile && strays.size() > *options.MaxPerFile) {
        // The limit is below the current size here, so the cast cannot lose bits. A limit of 0
        // leaves an empty list, which is still passed on to the writer.
        strays.resize(static_cast<std::size_t>(*options.MaxPerFile));
    }
    WriteReport(options, check, strays);
}

// What a run found, for the closing line and the status.
struct TCheckSummary {
    std::uint64_t Checked = 0;
    std::uint64_t WithStrays = 0;
    std::uint64_t StrayPixels = 0;
    // Starts at the number of gathering problems, so Checked and Failed together can exceed the
    // number of files.
    std::uint64_t Failed = 0;
    std::uint64_t Overlays = 0;
    std::uint64_t OverlaysNotWritten = 0;
};

// Goes to standard error, apart from the report. One picture with 9 stray pixels gives "checked 1
// picture: 1 with stray colours (9 stray pixels), 0 could not be checked".
void WriteSummary(const TCheckSummary& summary, bool overlays) {
    std::fprintf(stderr,
                 "tintora-cli: checked %llu %s: %llu with stray colours (%llu stray %s), %llu "
                 "could not be checked",
                 static_cast<unsigned long long>(summary.Checked),
                 summary.Checked == 1 ? "picture" : "pictures",
                 static_cast<unsigned long long>(summary.WithStrays),
                 static_cast<unsigned long long>(summary.StrayPixels),
                 summary.StrayPixels == 1 ? "pixel" : "pixels",
                 static_cast<unsigned long long>(summary.Failed));
    if (overlays) {
        std::fprintf(stderr, ", %llu %s written, %llu could not be written",
                     static_cast<unsigned long long>(summary.Overlays),
                     summary.Overlays == 1 ? "overlay" : "overlays",
                     static_cast<unsigned long long>(summary.OverlaysNotWritten));
    }
    std::fputs("\n", stderr);
}

}  // namespace

int RunCheck(const TCliOptions& options) {
    TAllowedColours allowed;
    try {
        allowed = ReadAllowedColours(options.AllowedPalette, options.Depth);
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    const TGatheredFiles gathered = GatherFileSet(options);
    const std::vector<std::string>& files = gathered.Files;
    TPictureOutputs outputs;
    const bool overlays = !options.OverlayFolder.empty();
    if (overlays) {
        // Done before the first load and before the CSV header, so a refusal here ends the run
        // with no report begun.
        if (const auto status =
                PreparePictureOutputs(options, gathered, options.OverlayFolder, ".overlay.png", outputs)) {
            return *status;
        }
    }
    const TPictureWriteRules rules{outputs.Read ? &*outputs.Read : nullptr, options.Force};
    int failureStatus = ReportGatherProblems(gathered);
    TCheckSummary summary;
    summary.Failed = gathered.Problems.size();
    // Written once ahead of the rows, and also when no stray turns up.
    if (options.Format == TAnalysisFormat::Csv) WriteStrayCsvHeader(StandardOutputSink());
    TProgressLine progress(files.size());
    RunInOrder<TFileCheck>(
        files.size(), options.Jobs,
        [&](std::size_t i) {
            TOverlayTarget target;
            // Paths runs parallel to files. Without overlays it was never prepared, so the target
            // stays empty and Paths is not indexed.
            if (overlays) target = {&outputs.Paths[i], &rules, options.Signal};
            return CheckFile(files[i], gathered.IsStandardInput(i), allowed, settings,
                             options.PngPixels, target);
        },
        [&](std::size_t i, TFileCheck& check) {
            progress.Clear();
            ReportToStandardError(check.Record, settings);
            if (check.ReducedNote) ReportNote(check.Record.File, *check.ReducedNote);
            failureStatus = std::max(failureStatus, ExitStatusOf(check.Record));
            if (check.Record.Outcome != TLoadOutcome::Complete) {
                ++summary.Failed;
            } else {
                ++summary.Checked;
            }
            // A picture without strays adds nothing to the report; it shows only in the summary's
            // count.
            if (!check.Strays.empty()) {
                ++summary.WithStrays;
                Report(options, check, check.Strays, summary.StrayPixels);
            } else if (!check.DeepStrays.empty()) {
                ++summary.WithStrays;
                Report(options, check, check.DeepStrays, summary.StrayPixels);
            }
            // The picture was checked; an overlay that could not be
            // written is a failure of its own, named after the report.
            if (!check.OverlayError.empty()) {
                // The report is flushed first so that the message follows it when both streams go
                // to one place.
                FlushStandardOutput();
                std::fprintf(stderr, "tintora-cli: %s\n",
                             EscapeControls(check.OverlayError).c_str());
                ++summary.OverlaysNotWritten;
                failureStatus = std::max(failureStatus, kExitOtherError);
            }
            if (!check.Written.empty()) ++summary.Overlays;
            // On a terminal the report shows now, not when the run ends.
            SettleStandardOutput();
            progress.Done(i + 1);
        });
    progress.Clear();
    // Stray colours are never hidden by a file that failed, nor a failure
    // by stray colours: both together have a status of their own.
    int status = failureStatus;
    // An overlay that could not be written has raised failureStatus too, so a single picture with
    // strays and a failed overlay ends in kExitStraysAndFailures.
    if (summary.WithStrays != 0) {
        status = failureStatus == kExitDone ? kExitStrayColour : kExitStraysAndFailures;
    }
    if (files.empty() && status == kExitDone) {
        status = NothingCountedStatus(options, "no picture was checked");
    }
    if (options.Summary) {
        // After everything listed, also when both go to one file.
        FlushStandardOutput();
        WriteSummary(summary, overlays);
    }
    // Checked last because output still buffered may fail only now; the larger of the two codes is
    // returned.
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
