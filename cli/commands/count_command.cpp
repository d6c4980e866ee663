/*
 * Counts the pixels of one colour in a picture: the text is converted to a pixel value,
 * LoadPicture hands the frame to a callback that counts matches, and the result is printed only
 * after a complete load.
 */
#include "analysis/colour_tally.h"
#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/commands/picture_load.h"
#include "cli/output/standard_output.h"
#include "common/value_conversions.h"
#include "platform/number_text.h"

namespace tintora::cli {

// The first frame (page) of the picture, whatever its format.
int RunCount(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false, options.Strict};
    const TPixel target = ColorToPixel(HexToColor(options.HexText));
    std::uint32_t count = 0;
    TPictureRequest request;
    request.PngPixels = options.PngPixels;
    request.DecodeThreads = 2;
    // The callback writes to count by reference, so count is read only after the load has
    // returned.
    const TPictureLoad load =
        LoadPicture(options.File, settings, request,
                    [&](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                        const std::function<void()>&) { count = CountColour(frame, target); });
    ReportToStandardError(load.Record, settings);
    // The count stays at 0 if no frame arrived, so printing it after a failed load would look like
    // a real answer.
    if (load.Record.Outcome != TLoadOutcome::Complete) return ExitStatusOf(load.Record);

    const std::string line = "Count of " + options.HexText + ": " + UIntToStr(count) + "\n";
    WriteStandardOutput(line);
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
