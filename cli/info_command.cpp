#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/info_output.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"

namespace tintora::cli {

// Whatever the outcome, `info` shows what the load gathered before it ended;
// the exit status still tells how it ended. A file that could not be read
// at all gathered nothing: its text would be an empty report that looks like
// one, so only the JSON, which says so, is written.
int RunInfo(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, true};
    TSelvaneImageImporter importer;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    const bool gatheredNothing = record.Outcome == TLoadOutcome::Error && record.Unreadable &&
                                 record.Log.empty() && importer.ParamData.empty();
    if (options.Json) {
        WriteStandardOutput(FormatInfoJson(record, importer.ParamData));
    } else if (!gatheredNothing) {
        WriteStandardOutput(FormatInfoText(record, importer.ParamData));
    }
    const bool written = FinishStandardOutput();
    ReportToStandardError(record, settings);
    if (!written) return kExitOtherError;
    return ExitStatusOf(record);
}

}  // namespace tintora::cli
