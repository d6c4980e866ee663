#include "app/analysis/colour_tally.h"
#include "cli/analysis_output.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"

namespace tintora::cli {

namespace {

bool ListsWholeTallyAsFound(const TCliOptions& options, std::size_t distinct) {
    return options.Order == TAnalysisOrder::FirstAppearance &&
           (!options.Top || *options.Top >= distinct);
}

std::string FormatResult(const TCliOptions& options, const std::vector<TColourCount>& tally) {
    // The default is exactly the window's memo text.
    if (options.Format == TAnalysisFormat::Text && ListsWholeTallyAsFound(options, tally.size())) {
        return AnalysisText(tally);
    }
    const std::vector<TColourCount> entries = SelectEntries(tally, options.Order, options.Top);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            return FormatAnalysisCsv(entries);
        case TAnalysisFormat::Json:
            return FormatAnalysisJson(options.File, tally.size(), entries);
        case TAnalysisFormat::Text:
            break;
    }
    return FormatAnalysisText(tally.size(), entries);
}

}  // namespace

int RunAnalyze(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false};
    TSelvaneImageImporter importer;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    ReportToStandardError(record, settings);
    if (record.Outcome != TLoadOutcome::Complete) return ExitStatusOf(record);

    std::vector<TColourCount> tally = TallyColours(*importer.Image);
    // The map is no longer needed; letting it go keeps the peak to the map
    // or the text, not both.
    importer.ClearResults();
    const std::string text = FormatResult(options, tally);
    tally = {};
    return WriteStandardOutput(text) ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
