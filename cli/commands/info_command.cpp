#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/picture_load.h"
#include "cli/output/info_output.h"
#include "cli/output/standard_output.h"

namespace tintora::cli {

// Whatever the outcome, `info` shows what the load gathered before it ended;
// the exit status still tells how it ended. A file that could not be read
// at all gathered nothing: its text would be an empty report that looks like
// one, so only the JSON, which says so, is written. A PNG is walked, not
// decoded, as the window does.
int RunInfo(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, true};
    TPictureRequest request;
    request.PngPixels = false;
    request.DescribeOnly = true;
    const TPictureLoad load = LoadPicture(options.File, settings, request, nullptr);
    const TLoadRecord& record = load.Record;
    const bool gatheredNothing = record.Outcome == TLoadOutcome::Error && record.Unreadable &&
                                 record.Log.empty() && load.Params.empty();
    if (options.Json) {
        WriteStandardOutput(FormatInfoJson(record, load.Params));
    } else if (!gatheredNothing) {
        WriteStandardOutput(FormatInfoText(record, load.Params));
    }
    const bool written = FinishStandardOutput();
    ReportToStandardError(record, settings);
    if (!written) return kExitOtherError;
    return ExitStatusOf(record);
}

}  // namespace tintora::cli
