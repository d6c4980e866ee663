#pragma once
// What `info` prints: the importer's log lines and its parameter list, as
// text or as one JSON object that also holds the questions and the outcome.
#include <string>

#include "cli/commands/load_recorder.h"
#include "importer/importer_types.h"

namespace tintora::cli {

// The log lines as the reader wrote them, an empty line, "Parameters:" and one line
// per parameter: key, kind and value separated by tabs. Control characters
// and bytes that are not UTF-8 in log lines, keys and string values are
// escaped (\n, \t, \xNN; see terminal_text.h) so that every entry stays on
// one line and cannot drive a terminal.
std::string FormatInfoText(const TLoadRecord& record, const TImageParamData& params);

std::string FormatInfoJson(const TLoadRecord& record, const TImageParamData& params);

}  // namespace tintora::cli
