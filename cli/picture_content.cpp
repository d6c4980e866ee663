#include "cli/picture_content.h"

#include <cstring>
#include <string_view>

namespace tintora::cli {

namespace {

bool StartsWith(const unsigned char* bytes, std::size_t size, std::string_view prefix) {
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameCharacter(unsigned char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// An XBM file is C text whose first definition is NAME_width: a C header
// that merely starts with #define is no picture.
bool IsXbm(const unsigned char* bytes, std::size_t size) {
    std::size_t at = 0;
    while (at < size && IsBlank(bytes[at])) ++at;
    if (!StartsWith(bytes + at, size - at, "#define")) return false;
    at += 7;
    const std::size_t blanks = at;
    while (at < size && (bytes[at] == ' ' || bytes[at] == '\t')) ++at;
    if (at == blanks) return false;
    const std::size_t nameStart = at;
    while (at < size && IsNameCharacter(bytes[at])) ++at;
    const std::string_view name(reinterpret_cast<const char*>(bytes + nameStart), at - nameStart);
    return name.size() >= 6 && name.substr(name.size() - 6) == "_width";
}

}  // namespace

std::string PictureExtensionOf(const unsigned char* bytes, std::size_t size) {
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1A\n")) return ".png";
    if (StartsWith(bytes, size, "BM")) return ".bmp";
    if (IsXbm(bytes, size)) return ".xbm";
    return {};
}

}  // namespace tintora::cli
