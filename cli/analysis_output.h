#pragma once
// The shapes in which `analyze` writes a tally: the memo text (the default),
// CSV and JSON; in first-appearance order or most frequent first, all
// entries or the first N. Each writer hands its text to a sink in pieces.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "cli/cli_options.h"
#include "cli/most_frequent.h"

namespace tintora::cli {

// Header "red,green,blue,hex,count", one row per entry, hex as #RRGGBB.
void WriteAnalysisCsv(const TColourCount* entries, std::size_t count, const TTextSink& sink);
void WriteAnalysisCsv(const TColourTotal* entries, std::size_t count, const TTextSink& sink);
// {"file": ..., "distinct_colours": N, "colours": [{"red", "green", "blue",
// "hex", "count"}, ...]}, one entry per line.
void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourCount* entries, std::size_t count, const TTextSink& sink);

// Several files in one table: the header "file,red,green,blue,hex,count"
// once, then each file's rows with its name (CSV-quoted when needed) first.
void WriteAnalysisCsvHeaderWithFile(const TTextSink& sink);
void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourCount* entries,
                                  std::size_t count, const TTextSink& sink);
// JSON Lines: the single-file object on one line.
void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourCount* entries, std::size_t count, const TTextSink& sink);
// The single-file object with "files": [...] in place of "file", for a
// set's 64-bit totals.
void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourTotal* entries, std::size_t count, const TTextSink& sink);

}  // namespace tintora::cli
