// snap: each picture written again into the output folder with its stray
// colours made the nearest allowed colour within reach. The picture read is
// never touched; the report says per picture what was changed and what was
// left, and check over the written pictures finds exactly what was left.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/commands/picture_load.h"
#include "cli/commands/picture_outputs.h"
#include "cli/datasets/file_set.h"
#include "cli/output/mask_pictures.h"
#include "cli/output/progress_line.h"
#include "cli/output/snap_output.h"
#include "cli/output/standard_output.h"
#include "cli/results/allowed_colours.h"
#include "cli/results/nearest_colour.h"
#include "cli/results/snap_plan.h"
#include "cli/results/stray_colours.h"
#include "cli/text/terminal_text.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// What a run shares among its files.
struct TSnapRun {
    const TAllowedColours& Allowed;
    const TNearestColours& Nearest;
    std::uint32_t SquaredReach;
    TPngLayoutWishes Wishes;
    TPictureWriteRules Rules;
    TLoadSettings Settings;
};

struct TFileSnap {
    TLoadRecord Record;
    TSnapReport Report;
    std::optional<TStagedPicture> Staged;  // put in place once the load is complete
    std::string WriteError;
};

// Labels written as grey stay grey: a set of allowed colours that are all
// grey is a set of label values, which readers of the mended masks read as
// values, not as palette indexes.
bool AllGrey(const std::vector<TPixel>& colours) {
    return std::all_of(colours.begin(), colours.end(), [](TPixel c) {
        return PixelRed(c) == PixelGreen(c) && PixelGreen(c) == PixelBlue(c);
    });
}

// Read as 8 bits (16-bit labels 26001 and 26002 both as 101): written
// back so, the mended copy would have lost what the picture held. Only PNG
// and TIFF readers give "Bit Depth" per sample, and only they go past 8.
bool HoldsWideSamples(const TPictureLoad& load) {
    if (load.Format != formats::TContentFormat::Png &&
        load.Format != formats::TContentFormat::Tiff) {
        return false;
    }
    return std::any_of(load.Params.begin(), load.Params.end(), [](const TKeyValSIR& p) {
        return p.Key == "Bit Depth" && p.Kind == vkInteger && p.IntVal > 8;
    });
}

template <class Step>
void TryWrite(const std::string& output, TFileSnap& result, const Step& step) {
    TryStaging(output, result.Staged, result.WriteError, step);
}

TFileSnap SnapFile(const std::string& file, bool standardInput, const std::string& output,
                   const TSnapRun& run) {
    TFileSnap result;
    result.Record.File = file;
    result.Report.File = file;
    result.Report.Output = output;
    RecordFailures(result.Record, [&] {
        // The first frame of an animation or page of a TIFF, as check reads it.
        const TPictureRequest request;
        TPictureLoad load = LoadPicture(
            file, standardInput, run.Settings, request,
            [&](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                const std::function<void()>&) {
                const TSnapPlan plan =
                    PlanSnap(FindStrayColours(frame, run.Allowed), run.Nearest, run.SquaredReach);
                result.Report.ChangedPixels = plan.ChangedPixels;
                result.Report.LeftPixels = plan.LeftPixels;
                result.Report.Left = plan.Left;
                TryWrite(output, result, [&] {
                    TSnappedPicture snapped(frame, run.Allowed, plan);
                    result.Staged.emplace(output, snapped.Picture(), run.Wishes, run.Rules);
                });
            });
        result.Record = std::move(load.Record);
        if (result.Record.Outcome != TLoadOutcome::Complete) {
            result.Staged.reset();
            result.WriteError.clear();
        } else if (HoldsWideSamples(load)) {
            result.Staged.reset();
            result.WriteError = file +
                                ": holds samples of more than 8 bits, which snap's 8-bit "
                                "pictures would lose; not written";
        } else if (result.Staged) {
            TryWrite(output, result, [&] { result.Staged->Commit(); });
        } else if (result.WriteError.empty()) {
            // Never reported as written when nothing was.
            result.WriteError = file + ": holds no frame to write";
        }
    });
    return result;
}

void WriteReport(TAnalysisFormat format, const TSnapReport& report) {
    const TTextSink sink = StandardOutputSink();
    switch (format) {
        case TAnalysisFormat::Csv:
            WriteSnapCsvRow(report, sink);
            return;
        case TAnalysisFormat::Json:
            WriteSnapJsonLine(report, sink);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:  // snap offers text, CSV and JSON only
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:
        case TAnalysisFormat::Matrix:
            break;
    }
    WriteSnapText(report, sink);
}

struct TSnapSummary {
    std::uint64_t Written = 0;
    std::uint64_t ChangedPixels = 0;
    std::uint64_t LeftPixels = 0;
    std::uint64_t WithStraysLeft = 0;
    std::uint64_t Failed = 0;
};

void WriteSummary(const TSnapSummary& summary) {
    std::fprintf(stderr,
                 "tintora-cli: snapped %llu %s: %llu %s changed, %llu stray %s left in %llu %s, "
                 "%llu could not be snapped\n",
                 static_cast<unsigned long long>(summary.Written),
                 summary.Written == 1 ? "picture" : "pictures",
                 static_cast<unsigned long long>(summary.ChangedPixels),
                 summary.ChangedPixels == 1 ? "pixel" : "pixels",
                 static_cast<unsigned long long>(summary.LeftPixels),
                 summary.LeftPixels == 1 ? "pixel" : "pixels",
                 static_cast<unsigned long long>(summary.WithStraysLeft),
                 summary.WithStraysLeft == 1 ? "picture" : "pictures",
                 static_cast<unsigned long long>(summary.Failed));
}

}  // namespace

int RunSnap(const TCliOptions& options) {
    TAllowedColours allowed;
    try {
        allowed = ReadAllowedColours(options.AllowedPalette);
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    const TGatheredFiles gathered = GatherFileSet(options);
    const std::vector<std::string>& files = gathered.Files;
    TPictureOutputs outputs;
    if (const auto status = PreparePictureOutputs(options, gathered, options.OutFolder, ".png", outputs)) {
        return *status;
    }
    const TNearestColours nearest(allowed.Listed());
    const TSnapRun run{allowed,
                       nearest,
                       options.SquaredReach,
                       {AllGrey(allowed.Listed()), allowed.Listed()},
                       {&*outputs.Read, options.Force},
                       // A picture cut short is never written: its missing
                       // pixels would become real ones in the mended copy.
                       {options.AnswerYes, false, true}};
    int failureStatus = ReportGatherProblems(gathered);
    TSnapSummary summary;
    summary.Failed = gathered.Problems.size();
    if (options.Format == TAnalysisFormat::Csv) WriteSnapCsvHeader(StandardOutputSink());
    TProgressLine progress(files.size());
    RunInOrder<TFileSnap>(
        files.size(), options.Jobs,
        [&](std::size_t i) {
            return SnapFile(files[i], gathered.IsStandardInput(i), outputs.Paths[i], run);
        },
        [&](std::size_t i, TFileSnap& snap) {
            progress.Clear();
            ReportToStandardError(snap.Record, run.Settings);
            failureStatus = std::max(failureStatus, ExitStatusOf(snap.Record));
            if (snap.Record.Outcome != TLoadOutcome::Complete) {
                ++summary.Failed;
            } else if (!snap.WriteError.empty()) {
                FlushStandardOutput();
                std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(snap.WriteError).c_str());
                ++summary.Failed;
                failureStatus = std::max(failureStatus, kExitOtherError);
            } else {
                WriteReport(options.Format, snap.Report);
                ++summary.Written;
                summary.ChangedPixels += snap.Report.ChangedPixels;
                summary.LeftPixels += snap.Report.LeftPixels;
                if (!snap.Report.Left.empty()) ++summary.WithStraysLeft;
            }
            // On a terminal the report shows now, not when the run ends.
            SettleStandardOutput();
            progress.Done(i + 1);
        });
    progress.Clear();
    // As for check: strays left and a failure each keep their word.
    int status = failureStatus;
    if (summary.WithStraysLeft != 0) {
        status = failureStatus == kExitDone ? kExitStrayColour : kExitStraysAndFailures;
    }
    if (files.empty() && status == kExitDone) {
        status = NothingCountedStatus(options, "no picture was snapped");
    }
    if (options.Summary) {
        // After everything listed, also when both go to one file.
        FlushStandardOutput();
        WriteSummary(summary);
    }
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
