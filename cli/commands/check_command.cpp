#include <algorithm>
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
            break;
    }
    WriteStrayText(check.Record.File, check.Strays, sink);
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
    int status = ReportGatherProblems(gathered);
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
            status = std::max(status, ExitStatusOf(check.Record));
            if (!check.Strays.empty()) {
                status = std::max(status, kExitStrayColour);
                WriteReport(options, check);
            }
            progress.Done(i + 1);
        });
    progress.Clear();
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
