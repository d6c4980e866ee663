#pragma once
// Where the pictures a run writes go under its output folder. A picture
// found under a -r folder keeps its place in that tree (masks/train/a.png
// walked from masks/ becomes train/a...), so that a written set mirrors
// the set read; a file named by itself or in a list is known by its own
// name alone, and standard input as "stdin". The name's extension (after
// the last dot of its last part, a leading dot not counting) gives way to
// the suffix: ".png", ".overlay.png".
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/datasets/file_gathering.h"

namespace tintora::cli {

// The name of file i of the set under the output folder.
std::string OutputName(const TGatheredFiles& gathered, std::size_t i, std::string_view suffix);

// Every file's output path under folder, in the set's order.
std::vector<std::string> OutputPaths(const TGatheredFiles& gathered, const std::string& folder,
                                     std::string_view suffix);

// Two files of one run whose outputs would share a path: one would be
// written over by the other.
struct TOutputClash {
    std::size_t First;
    std::size_t Second;
};
std::optional<TOutputClash> FirstOutputClash(const std::vector<std::string>& paths);

}  // namespace tintora::cli
