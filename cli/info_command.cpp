#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/info_output.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"

namespace tintora::cli {

// Whatever the outcome, `info` shows what the load gathered before it ended;
// the exit status still tells how it ended.
int RunInfo(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, true};
    TSelvaneImageImporter importer;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    const std::string text = options.Json ? FormatInfoJson(record, importer.ParamData)
                                          : FormatInfoText(record, importer.ParamData);
    WriteStandardOutput(text);
    const bool written = FinishStandardOutput();
    ReportToStandardError(record, settings);
    if (!written) return kExitOtherError;
    return ExitStatusOf(record);
}

}  // namespace tintora::cli
