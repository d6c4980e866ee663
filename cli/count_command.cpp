/*
 * Loads one picture, looks up the count of one colour in it and prints that as a single line.
 */
#include "analysis/colour_tally.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"
#include "common/value_conversions.h"
#include "platform/number_text.h"

namespace tintora::cli {

int RunCount(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    TSelvaneImageImporter importer;
    importer.DecodePngPixels = options.PngPixels;
    importer.DecodeThreads = 2;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    ReportToStandardError(record, settings);
    // The report comes first so that a complete load shows its questions and warnings too; the
    // image is dereferenced only after this check.
    if (record.Outcome != TLoadOutcome::Complete) return ExitStatusOf(record);

    const TPixel target = ColorToPixel(HexToColor(options.HexText));
    const std::uint32_t count = CountColour(*importer.Image, target);
    const std::string line = "Count of " + options.HexText + ": " + UIntToStr(count) + "\n";
    WriteStandardOutput(line);
    // A count that could not be written out must not end as success.
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
