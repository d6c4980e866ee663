#pragma once
// The preparation shared by the runs that write a picture per file (check
// --overlay, snap): every output path worked out first, so that two files
// of the run that would share one are refused before anything is read or
// written; the output folder made; the files read known, so that none is
// ever written over; and the stopping signals set to take temporaries with
// them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands/cli_options.h"
#include "cli/datasets/file_gathering.h"
#include "cli/output/picture_file.h"

namespace tintora::cli {

struct TPictureOutputs {
    std::vector<std::string> Paths;  // one per file of the set
    std::optional<TFilesRead> Read;
};

// Fills outputs, or says on standard error why the run cannot go on and
// answers its status: 2 for two files given one output path (the command
// line asks for what cannot be done), 5 for a folder that cannot be made.
std::optional<int> PreparePictureOutputs(const TCliOptions& options, const TGatheredFiles& gathered,
                                         const std::string& folder, std::string_view suffix,
                                         TPictureOutputs& outputs);

}  // namespace tintora::cli
