#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/load_recorder.h"
#include "cli/commands/picture_load.h"
#include "cli/datasets/file_set.h"
#include "cli/output/check_output.h"
#include "cli/output/progress_line.h"
#include "cli/output/standard_output.h"
#include "cli/results/allowed_colours.h"
#include "cli/results/stray_colours.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

struct TFileCheck {
    TLoadRecord Record;
    std::vector<TStrayColour> Strays;
};

TFileCheck CheckFile(const std::string& file, bool standardInput, const TAllowedColours& allowed,
                     const TLoadSettings& settings, bool pngPixels) {
    TFileCheck result;
    result.Record.File = file;
    try {
        // The first frame of an animation or page of a TIFF, as analyze reads it.
        TPictureRequest request;
        request.PngPixels = pngPixels;
        TPictureLoad load = LoadPicture(file, standardInput, settings, request,
                                        [&](formats::TContentFormat, const TPixmap& frame,
                                            const TFrameArea&, const std::function<void()>&) {
                                            result.Strays = FindStrayColours(frame, allowed);
                                        });
        result.Record = std::move(load.Record);
        if (result.Record.Outcome != TLoadOutcome::Complete) result.Strays.clear();
    } catch (const std::bad_alloc&) {
        SetError(result.Record, "Out of memory");
    } catch (const std::exception& e) {
        SetError(result.Record, e.what());
    }
    return result;
}

void WriteReport(const TCliOptions& options, const TFileCheck& check) {
    const TTextSink sink = StandardOutputSink();
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteStrayCsvRows(check.Record.File, check.Strays, sink);
            return;
        case TAnalysisFormat::Json:
            WriteStrayJsonLine(check.Record.File, check.Strays, sink);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:  // check offers text, CSV and JSON only
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:
        case TAnalysisFormat::Matrix:
            break;
    }
    WriteStrayText(check.Record.File, check.Strays, sink);
}

// What a run found, for the closing line and the status.
struct TCheckSummary {
    std::uint64_t Checked = 0;
    std::uint64_t WithStrays = 0;
    std::uint64_t StrayPixels = 0;
    std::uint64_t Failed = 0;
};

void WriteSummary(const TCheckSummary& summary) {
    std::fprintf(stderr,
                 "tintora-cli: checked %llu %s: %llu with stray colours (%llu stray %s), %llu "
                 "could not be checked\n",
                 static_cast<unsigned long long>(summary.Checked),
                 summary.Checked == 1 ? "picture" : "pictures",
                 static_cast<unsigned long long>(summary.WithStrays),
                 static_cast<unsigned long long>(summary.StrayPixels),
                 summary.StrayPixels == 1 ? "pixel" : "pixels",
                 static_cast<unsigned long long>(summary.Failed));
}

}  // namespace

int RunCheck(const TCliOptions& options) {
    TAllowedColours allowed;
    try {
        allowed = ReadAllowedColours(options.AllowedPalette);
    } catch (const Exception& e) {
        return ReportInputFailure(e);
    }
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    const TGatheredFiles gathered = GatherFileSet(options);
    const std::vector<std::string>& files = gathered.Files;
    int failureStatus = ReportGatherProblems(gathered);
    TCheckSummary summary;
    summary.Failed = gathered.Problems.size();
    if (options.Format == TAnalysisFormat::Csv) WriteStrayCsvHeader(StandardOutputSink());
    TProgressLine progress(files.size());
    RunInOrder<TFileCheck>(
        files.size(), options.Jobs,
        [&](std::size_t i) {
            return CheckFile(files[i], gathered.IsStandardInput(i), allowed, settings,
                             options.PngPixels);
        },
        [&](std::size_t i, TFileCheck& check) {
            progress.Clear();
            ReportToStandardError(check.Record, settings);
            failureStatus = std::max(failureStatus, ExitStatusOf(check.Record));
            if (check.Record.Outcome != TLoadOutcome::Complete) {
                ++summary.Failed;
            } else {
                ++summary.Checked;
            }
            if (!check.Strays.empty()) {
                ++summary.WithStrays;
                for (const TStrayColour& stray : check.Strays) summary.StrayPixels += stray.Count;
                if (options.MaxPerFile && check.Strays.size() > *options.MaxPerFile) {
                    check.Strays.resize(static_cast<std::size_t>(*options.MaxPerFile));
                }
                WriteReport(options, check);
            }
            progress.Done(i + 1);
        });
    progress.Clear();
    // Stray colours are never hidden by a file that failed, nor a failure
    // by stray colours: both together have a status of their own.
    int status = failureStatus;
    if (summary.WithStrays != 0) {
        status = failureStatus == kExitDone ? kExitStrayColour : kExitStraysAndFailures;
    }
    if (files.empty() && status == kExitDone) {
        status = NothingCountedStatus(options, "no picture was checked");
    }
    if (options.Summary) WriteSummary(summary);
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
