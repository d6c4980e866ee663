#pragma once
// The class-by-file table of `analyze --format matrix`, as CSV: a header
// "file,#RRGGBB,..." (#RRGGBBAA when alpha tells colours apart), then one
// row per file, its name (CSV-quoted when needed) and the pixels of each
// column's colour in it, 0 where it has none. Fields are plain integers.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "cli/results/class_table.h"

namespace tintora::cli {

// columns: the places (in classes) of the colours, in the columns' order.
void WriteMatrixHeader(const std::vector<TColourClass>& classes,
                       const std::vector<std::uint32_t>& columns, bool alpha,
                       const TTextSink& sink);
// counts: the file's pixels of each class, by place.
void WriteMatrixRow(const std::string& file, const std::vector<std::uint64_t>& counts,
                    const std::vector<std::uint32_t>& columns, const TTextSink& sink);

}  // namespace tintora::cli
