#pragma once
// What `info` prints: the importer's log lines and its parameter list, as
// text or as one JSON object that also holds the questions and the outcome.
#include <string>

#include "cli/load_recorder.h"
#include "importer/importer_types.h"

namespace tintora::cli {

// The log lines as the reader wrote them, an empty line, "Parameters:" and one line
// per parameter: key, kind and value separated by tabs. Control characters
// in keys and string values are escaped (\n, \t, \xNN) so that every
// parameter stays on one line.
std::string FormatInfoText(const TLoadRecord& record, const TImageParamData& params);

std::string FormatInfoJson(const TLoadRecord& record, const TImageParamData& params);

}  // namespace tintora::cli
