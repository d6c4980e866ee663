#pragma once
// Several files cannot share one SVG picture or one palette on standard
// output: only a merged set draws (or is written) as one.
#include <cstddef>
#include <optional>
#include <string>

#include "cli/commands/cli_options.h"

namespace tintora::cli {

// The usage error for `files` given with `format` (with or without
// --merge), or nothing when they can be written.
std::optional<std::string> SvgFileSetProblem(TAnalysisFormat format, std::size_t files, bool merge);

}  // namespace tintora::cli
