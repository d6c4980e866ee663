#include "cli/svg_file_set.h"

namespace tintora::cli {

std::optional<std::string> SvgFileSetProblem(TAnalysisFormat format, std::size_t files,
                                             bool merge) {
    if (format != TAnalysisFormat::Svg || files <= 1 || merge) return std::nullopt;
    return "--format svg writes one picture: " + std::to_string(files) +
           " files need --merge to be drawn as one set";
}

}  // namespace tintora::cli
