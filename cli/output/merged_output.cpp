#include "cli/output/merged_output.h"

#include <type_traits>

#include "cli/output/analysis_output.h"
#include "cli/output/gpl_output.h"
#include "cli/output/group_output.h"
#include "cli/output/listing_selection.h"
#include "cli/output/standard_output.h"
#include "cli/output/svg_output.h"
#include "cli/results/npz_result.h"

namespace tintora::cli {

namespace {

template <class Entry>
void WriteListing(const TCliOptions& options, const std::vector<std::string>& files,
                  const std::vector<Entry>& entries, std::uint64_t totalPixels,
                  const TListingExtras& extras) {
    const TTextSink sink = StandardOutputSink();
    const std::size_t distinct = entries.size();
    if (options.Format == TAnalysisFormat::Npz) {
        TNpzResult result;
        result.Files = files;
        if constexpr (std::is_same_v<Entry, TWideColourTotal>) {
            result.Depth = 16;
            result.WideEntries = entries;
        } else {
            result.Entries.reserve(entries.size());
            for (const Entry& entry : entries) result.Entries.emplace_back(entry.Colour, entry.Count);
        }
        result.Alpha = extras.Alpha;
        if (extras.Failed != nullptr) result.Failures = *extras.Failed;
        WriteNpzResult(result, sink);
        return;
    }
    if constexpr (std::is_same_v<Entry, TColourTotal>) {
        if (options.Group) {
            WriteGroupedListing(options, {TListingPlace::Merged, {}, &files, true}, entries, extras,
                                options.Jobs > 1 ? 2 : 1);
            return;
        }
    }
    // The picture and the palette pick the most frequent colours themselves,
    // whatever --sort says.
    if (options.Format == TAnalysisFormat::Svg) {
        WriteAnalysisSvg(SetTitle(files), distinct, totalPixels, entries.data(), distinct,
                         options.Top.value_or(kSvgDefaultSwatches), sink, extras);
        return;
    }
    if constexpr (!std::is_same_v<Entry, TWideColourTotal>) {
        if (options.Format == TAnalysisFormat::Gpl) {
            const std::vector<Entry> shown =
                MostFrequentFirst(entries, options.Top.value_or(kGplDefaultColours));
            WriteGimpPalette(SetTitle(files), shown.data(), shown.size(), sink, extras.Names);
            return;
        }
    }
    const TListing<Entry> l = SelectListing(options, entries);
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteAnalysisCsv(l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Json:
            WriteAnalysisJsonMerged(files, distinct, l.Entries, l.Count, sink, extras);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Svg:
        case TAnalysisFormat::Gpl:
        case TAnalysisFormat::Npz:
        case TAnalysisFormat::Matrix:  // analyze's table alone
            break;
    }
    WriteAnalysisTextWith(distinct, l.Entries, l.Count, extras, sink);
}

}  // namespace

void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TWideColourTotal>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras) {
    WriteListing(options, files, entries, totalPixels, extras);
}

void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TColourTotal>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras) {
    WriteListing(options, files, entries, totalPixels, extras);
}

void WriteMergedListing(const TCliOptions& options, const std::vector<std::string>& files,
                        const std::vector<TColourCount>& entries, std::uint64_t totalPixels,
                        const TListingExtras& extras) {
    WriteListing(options, files, entries, totalPixels, extras);
}

}  // namespace tintora::cli
