#pragma once
// The shapes in which `analyze` writes a tally: the memo text (the default),
// CSV and JSON; in first-appearance order or most frequent first, all
// entries or the first N.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/analysis/colour_tally.h"
#include "cli/cli_options.h"

namespace tintora::cli {

// The entries to list, in the order asked for. MostFrequent is a stable
// order: equal counts keep their order of first appearance.
std::vector<TColourCount> SelectEntries(const std::vector<TColourCount>& tally,
                                        TAnalysisOrder order, std::optional<std::uint64_t> top);

// The heading always gives the number of distinct colours of the whole
// tally, even when fewer entries are listed.
std::string FormatAnalysisText(std::size_t distinctColours,
                               const std::vector<TColourCount>& entries);
// Header "red,green,blue,hex,count", one row per entry, hex as #RRGGBB.
std::string FormatAnalysisCsv(const std::vector<TColourCount>& entries);
// {"file": ..., "distinct_colours": N, "colours": [{"red", "green", "blue",
// "hex", "count"}, ...]}, one entry per line.
std::string FormatAnalysisJson(const std::string& file, std::size_t distinctColours,
                               const std::vector<TColourCount>& entries);

}  // namespace tintora::cli
