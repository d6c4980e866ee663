#pragma once
// JSON text that survives any bytes: file names and texts read from files
// need not be valid UTF-8, and invalid sequences become U+FFFD instead of
// breaking the output.
//
// File names are the exception that must stay apart: a name that is not
// valid UTF-8 is written with U+FFFD for reading and, beside it, its exact
// bytes as hexadecimal text ("file_bytes"), from which it can be rebuilt.
// Names that are valid UTF-8 are written as they are, with nothing beside.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tintora::cli {

std::string DumpJson(const nlohmann::json& value, int indent = -1);
// One JSON string literal, quotes included.
std::string JsonString(const std::string& text);

// The bytes as lower-case hexadecimal, two digits each.
std::string HexBytes(const std::string& bytes);

// `"KEY": NAME` and, for a name that is not UTF-8, `, "KEY_bytes": HEX`.
std::string JsonNameMembers(const std::string& key, const std::string& name);
// The same for the key "file".
std::string JsonFileMembers(const std::string& file);
// `"files": [NAMES]` and, when any name is not UTF-8, `, "files_bytes":
// [...]` with HEX for those names and null for the others.
std::string JsonFilesMembers(const std::vector<std::string>& files);

}  // namespace tintora::cli
