#pragma once
// JSON text that survives any bytes: file names and texts read from files
// need not be valid UTF-8, and invalid sequences become U+FFFD instead of
// breaking the output.
#include <string>

#include <nlohmann/json.hpp>

namespace tintora::cli {

std::string DumpJson(const nlohmann::json& value, int indent = -1);
// One JSON string literal, quotes included.
std::string JsonString(const std::string& text);

}  // namespace tintora::cli
