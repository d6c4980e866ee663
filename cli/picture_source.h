#pragma once
// A picture by name, or from standard input when the name is "-".
#include <string>

#include "cli/load_recorder.h"

namespace tintora::cli {

// LoadRecorded for a file, or for a copy of standard input when file is
// "-"; the record and its messages name the file as given.
TLoadRecord LoadPicture(TSelvaneImageImporter& importer, const std::string& file,
                        const TLoadSettings& settings);

}  // namespace tintora::cli
