/*
 * Serialises through nlohmann::json with its replace handler, so a string with invalid UTF-8 does
 * not throw.
 */
#include "cli/json_text.h"

namespace tintora::cli {

std::string DumpJson(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string JsonString(const std::string& text) { return DumpJson(nlohmann::json(text)); }

}  // namespace tintora::cli
