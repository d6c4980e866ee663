#include <algorithm>

#include "analysis/colour_tally.h"
#include "cli/analysis_output.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/load_recorder.h"
#include "cli/standard_output.h"

namespace tintora::cli {

namespace {

void WriteResult(const TCliOptions& options, std::size_t distinct,
                 const std::vector<TColourCount>& tally) {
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
            WriteAnalysisJson(options.File, distinct, entries, count, sink);
            return;
        case TAnalysisFormat::Text:
            break;
    }
    // With neither order nor top given this is exactly the window's memo
    // text; the heading always counts every colour of the map.
    WriteAnalysisText(distinct, entries, count, sink);
}

}  // namespace

int RunAnalyze(const TCliOptions& options) {
    const TLoadSettings settings{options.AnswerYes, false};
    TSelvaneImageImporter importer;
    const TLoadRecord record = LoadRecorded(importer, options.File, settings);
    ReportToStandardError(record, settings);
    if (record.Outcome != TLoadOutcome::Complete) return ExitStatusOf(record);

    // With no entries to list, the number of colours alone is enough: no
    // order and no counts to keep.
    const bool countOnly = options.Top && *options.Top == 0;
    std::vector<TColourCount> tally;
    std::size_t distinct = 0;
    // The map is let go as soon as it has been read, before the entries and
    // the listing are built: that keeps the peak memory down.
    TPixmapRef map = importer.Image;
    auto release = [&importer, &map] {
        importer.ClearResults();
        map.reset();
    };
    if (countOnly) {
        distinct = CountDistinctColours(*map);
        release();
    } else {
        tally = TallyColours(*map, 2, release);
        distinct = tally.size();
    }
    WriteResult(options, distinct, tally);
    return FinishStandardOutput() ? kExitDone : kExitOtherError;
}

}  // namespace tintora::cli
