#pragma once
// The classes of a set (`analyze --format classes`): per colour, its
// pixels, its share of the set's pixels, the files that hold it and its
// median-frequency weight. Shares and weights have six decimals, written
// the same on every machine and locale; counts are plain integers.
//
//   text:  Classes: 3 colours in 12 files, 3145728 pixels
//          (0, 0, 0): 2000000 pixels, share 0.635783, in 12 files, weight 0.500000
//   CSV:   red,green,blue,hex,pixels,share,in_files,weight (alpha after blue
//          with --alpha, as the listing's CSV)
//   JSON:  {"file_count": 12, "pixels": P, "distinct_colours": 3, "classes":
//          [{"red", "green", "blue", "hex", "pixels", "share", "in_files",
//          "weight"}, ...], "failed": [...] when files were not counted}
#include <cstdint>
#include <vector>

#include "analysis/analysis_text.h"
#include "cli/results/class_table.h"
#include "cli/results/failed_file.h"

namespace tintora::cli {

struct TClassReport {
    const std::vector<TColourClass>* Classes = nullptr;
    std::vector<double> Weights;  // by place, as Classes
    std::uint64_t Files = 0;
    std::uint64_t TotalPixels = 0;
    // The places shown, in order (--sort, --top).
    std::vector<std::uint32_t> Shown;
    bool Alpha = false;
    const std::vector<TFailedFile>* Failed = nullptr;
};

void WriteClassesText(const TClassReport& report, const TTextSink& sink);
void WriteClassesCsv(const TClassReport& report, const TTextSink& sink);
void WriteClassesJson(const TClassReport& report, const TTextSink& sink);

}  // namespace tintora::cli
