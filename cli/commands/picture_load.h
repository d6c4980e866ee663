#pragma once
// A picture named on the command line, loaded through the loading
// library: "-" is standard input, anything else a path opened once.
#include <string>

#include "cli/commands/load_recorder.h"
#include "load/picture_load.h"

namespace tintora::cli {

using load::TPictureLoad;
using load::TPictureRequest;
using load::TPictureSink;

// The name under which standard input is given and reported.
inline constexpr const char* kStandardInputName = "-";

// Never throws for anything the load or the sink raises; the record says
// how it ended. The file is standard input when it is named "-".
TPictureLoad LoadPicture(const std::string& file, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink);
// The same where the caller says which it is: a name from a list is a
// name, "-" too.
TPictureLoad LoadPicture(const std::string& file, bool standardInput, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink);

}  // namespace tintora::cli
