#include <algorithm>

#include "analysis/colour_tally.h"
#include "cli/analysis_output.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"
#include "cli/svg_output.h"

namespace tintora::cli {

namespace {

void WriteResult(const TCliOptions& options, const std::vector<TColourCount>& tally) {
    if (options.Format == TAnalysisFormat::Svg) {
        // The picture picks its swatches by count itself, whatever --sort says.
        WriteAnalysisSvg(options.File, tally.size(), TotalPixels(tally.data(), tally.size()),
                         tally.data(), tally.size(), options.Top.value_or(kSvgDefaultSwatches),
                         StandardOutputSink());
        return;
    }
    std::vector<TColourCount> sorted;
    const TColourCount* entries = tally.data();
    std::size_t count = tally.size();
    if (options.Order == TAnalysisOrder::MostFrequent) {
        sorted = MostFrequentFirst(tally, options.Top);
        entries = sorted.data();
        count = sorted.size();
    } else if (options.Top) {
        count = static_cast<std::size_t>(std::min<std::uint64_t>(*options.Top, count));
    }
    const TTextSink sink = StandardOutputSink();
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsv(entries, count, sink);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJson(options.File, tally.size(), entries, count, sink);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:
            break;
    }
    // With neither order nor top given this is exactly the window's memo
    // text; the heading always counts every colour of the map.
    WriteAnalysisText(tally.size(), entries, count, sink);
}

}  // namespace

int RunAnalyze(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false};
    TSelvaneImageImporter importer;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    ReportToStandardError(record, settings);
    if (record.Outcome != TLoadOutcome::Complete) return ExitStatusOf(record);

    const std::vector<TColourCount> tally = TallyColours(*importer.Image);
    // The map is no longer needed: letting it go before the listing keeps
    // the peak memory down.
    importer.ClearResults();
    WriteResult(options, tally);
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
