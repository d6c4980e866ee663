#pragma once
// The report of snap, one entry per picture written:
// - text: "FILE: N pixels changed, M stray pixels left; written as OUTPUT",
//   then each stray colour left as check reports it in OUTPUT (the same
//   line, naming OUTPUT), so that check over the written pictures prints
//   exactly those lines;
// - CSV: "file,output,changed_pixels,left_pixels,left_colours" once, then
//   a row per picture;
// - JSON Lines: {"file": ..., "output": ..., "changed_pixels": N,
//   "left_pixels": M, "left_colours": [as check's "stray_colours"]}.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "cli/results/stray_colours.h"

namespace tintora::cli {

struct TSnapReport {
    std::string File;
    std::string Output;
    std::uint64_t ChangedPixels = 0;
    std::uint64_t LeftPixels = 0;
    std::vector<TStrayColour> Left;
};

void WriteSnapText(const TSnapReport& report, const TTextSink& sink);
void WriteSnapCsvHeader(const TTextSink& sink);
void WriteSnapCsvRow(const TSnapReport& report, const TTextSink& sink);
void WriteSnapJsonLine(const TSnapReport& report, const TTextSink& sink);

}  // namespace tintora::cli
