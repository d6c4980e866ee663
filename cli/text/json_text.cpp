#include "cli/text/json_text.h"

#include <algorithm>

#include "cli/text/utf8_text.h"

namespace tintora::cli {

std::string DumpJson(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonString(const std::string& text) { return DumpJson(nlohmann::json(text)); }

std::string HexBytes(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto byte = static_cast<unsigned char>(ch);
        hex.push_back(kDigits[byte >> 4]);
        hex.push_back(kDigits[byte & 0xF]);
    }
    return hex;
}

std::string JsonNameMembers(const std::string& key, const std::string& name) {
    std::string members = "\"" + key + "\": " + JsonString(name);
    if (!IsValidUtf8(name)) members += ", \"" + key + "_bytes\": \"" + HexBytes(name) + "\"";
    return members;
}

std::string JsonFileMembers(const std::string& file) { return JsonNameMembers("file", file); }

std::string JsonFilesMembers(const std::vector<std::string>& files) {
    std::string names = "\"files\": [";
    std::string bytes = "\"files_bytes\": [";
    bool anyBytes = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string separator = i != 0 ? ", " : "";
        names += separator + JsonString(files[i]);
        const bool valid = IsValidUtf8(files[i]);
        anyBytes = anyBytes || !valid;
        bytes += separator + (valid ? std::string("null") : "\"" + HexBytes(files[i]) + "\"");
    }
    names += "]";
    return anyBytes ? names + ", " + bytes + "]" : names;
}

}  // namespace tintora::cli
