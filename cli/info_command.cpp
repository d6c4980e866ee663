#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/info_output.h"
#include "cli/picture_load.h"
#include "cli/standard_output.h"

namespace tintora::cli {

// Whatever the outcome, `info` shows what the load gathered before it ended;
// the exit status still tells how it ended. A PNG is walked, not decoded,
// as the window does.
int RunInfo(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, true};
    TPictureRequest request;
    request.PngPixels = false;
    request.DescribeOnly = true;
    const TPictureLoad load = LoadPicture(options.File, settings, request, nullptr);
    const std::string text = options.Json ? FormatInfoJson(load.Record, load.Params)
                                          : FormatInfoText(load.Record, load.Params);
    WriteStandardOutput(text);
    const bool written = FinishStandardOutput();
    ReportToStandardError(load.Record, settings);
    if (!written) return kExitOtherError;
    return ExitStatusOf(load.Record);
}

}  // namespace tintora::cli
