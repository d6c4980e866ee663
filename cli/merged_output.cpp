/*
 * Lists a merged set on standard output: SVG from all the entries, the other formats from what
 * SelectListing picks.
 */
#include "cli/merged_output.h"

#include "cli/analysis_output.h"
#include "cli/listing_selection.h"
#include "cli/standard_output.h"
#include "cli/svg_output.h"

namespace tintora::cli {

void WriteMergedResult(const TCliOptions& options, const TMergedTally& merged) {
    const TTextSink sink = StandardOutputSink();
    // The size of the whole set, which text and JSON state however many entries are listed.
    const std::size_t distinct = merged.Entries.size();
    if (options.Format == TAnalysisFormat::Svg) {
        // The picture picks its swatches by count itself, whatever --sort says.
        WriteAnalysisSvg(SetTitle(merged.Files), distinct, merged.TotalPixels,
                         merged.Entries.data(), distinct, options.Top.value_or(kSvgDefaultSwatches),
                         sink);
        return;
    }
    const TListing<TColourTotal> l = SelectListing(options, merged.Entries);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsv(l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJsonMerged(merged.Files, distinct, l.Entries, l.Count, sink);
            return;
        case TAnalysisFormat::Text:
        // Svg has returned above and is named only to keep the switch complete; Text leaves the
        // switch for the writer below.
        case TAnalysisFormat::Svg:
            break;
    }
    WriteAnalysisText(distinct, l.Entries, l.Count, sink);
}

}  // namespace tintora::cli
