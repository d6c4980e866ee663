#pragma once
// The shapes in which `analyze` writes a tally: the memo text (the default),
// CSV and JSON; in first-appearance order or most frequent first, all
// entries or the first N. Each writer hands its text to a sink in pieces.
//
// 16-bit entries (--depth 16) take the same shapes with 16-bit numbers:
// lines "(26001, 26001, 26001): 1200", hex as #RRRRGGGGBBBB, and JSON
// objects that say "depth": 16 after their file or files.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/wide_tally.h"
#include "cli/commands/cli_options.h"
#include "cli/output/listing_extras.h"
#include "cli/results/most_frequent.h"

namespace tintora::cli {

// The memo text; with extras the heading ends "(P pixels in F frames)" and
// lines read "(r, g, b, a): n" as asked.
void WriteAnalysisTextWith(std::size_t distinctColours, const TColourCount* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink);
// The same for a set's 64-bit totals.
void WriteAnalysisTextWith(std::size_t distinctColours, const TColourTotal* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink);
void WriteAnalysisTextWith(std::size_t distinctColours, const TWideColourTotal* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink);
// That text's heading line, without its line end.
std::string ListingHeading(std::size_t distinctColours, const TListingExtras& extras);

// Header "red,green,blue,hex,count", one row per entry, hex as #RRGGBB;
// with alpha "red,green,blue,alpha,hex,count".
void WriteAnalysisCsv(const TColourCount* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras = {});
void WriteAnalysisCsv(const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras = {});
void WriteAnalysisCsv(const TWideColourTotal* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras = {});
// {"file": ..., "distinct_colours": N, "colours": [{"red", "green", "blue",
// "hex", "count"}, ...]}, one entry per line; "frames": F after the
// distinct colours and "alpha" after blue when asked for.
void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourCount* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras = {});
void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras = {});
void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TWideColourTotal* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras = {});

// Several files in one table: the header "file,red,green,blue,hex,count"
// once, then each file's rows with its name (CSV-quoted when needed) first.
// One CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text);

void WriteAnalysisCsvHeaderWithFile(const TTextSink& sink, const TListingExtras& extras = {});
void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourCount* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras = {});
void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourTotal* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras = {});
void WriteAnalysisCsvRowsWithFile(const std::string& file, const TWideColourTotal* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras = {});
// JSON Lines: the single-file object on one line.
void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourCount* entries, std::size_t count, const TTextSink& sink,
                           const TListingExtras& extras = {});
void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                           const TListingExtras& extras = {});
void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TWideColourTotal* entries, std::size_t count,
                           const TTextSink& sink, const TListingExtras& extras = {});
// A file of a set that was not counted, as one line of JSON Lines:
// {"file": ..., "status": N, "error": "..."}.
void WriteFailedJsonLine(const TFailedFile& failed, const TTextSink& sink);
// The member a set's JSON gains for the files that were not counted, the
// leading comma included: `, "failed": [{"file": ..., "status": N,
// "message": "..."}, ...]`; nothing for none (or null), so that a run
// without failures writes what it always wrote.
std::string JsonFailedMember(const std::vector<TFailedFile>* failed);
// The single-file object with "files": [...] in place of "file"; for a
// set's 64-bit totals, or a set told apart by alpha.
void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourCount* entries, std::size_t count, const TTextSink& sink,
                             const TListingExtras& extras = {});
void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                             const TListingExtras& extras = {});
void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TWideColourTotal* entries, std::size_t count,
                             const TTextSink& sink, const TListingExtras& extras = {});

}  // namespace tintora::cli
