/*
 * Checks whether a run's files can share one output in the chosen format, and words the usage
 * error when they cannot.
 */
#include "cli/commands/svg_file_set.h"

namespace tintora::cli {

std::optional<std::string> SvgFileSetProblem(TAnalysisFormat format, std::size_t files,
                                             bool merge) {
    // Past this line the count is at least 2, so "files" in both messages is rightly plural.
    if (files <= 1 || merge) return std::nullopt;
    if (format == TAnalysisFormat::Svg) {
        return "--format svg writes one picture: " + std::to_string(files) +
               " files need --merge to be drawn as one set";
    }
    if (format == TAnalysisFormat::Gpl) {
        return "--format gpl writes one palette: " + std::to_string(files) +
               " files need --merge to be written as one set";
    }
    return std::nullopt;
}

}  // namespace tintora::cli
