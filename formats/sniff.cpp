#include "formats/sniff.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tintora::formats {

namespace {

bool StartsWith(const std::uint8_t* bytes, std::size_t size, std::string_view prefix) {
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

bool IsNameChar(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// One line "#define NAME_width N" (or _height), as the X bitmap reader
// finds its name: a separator after "#define", a name, the suffix, blanks,
// a digit.
bool IsSizeDefinition(std::string_view line) {
    constexpr std::string_view kDefine = "#define";
    if (!line.starts_with(kDefine) || line.size() < kDefine.size() + 2) return false;
    std::size_t at = kDefine.size();
    if (line[at] != ' ' && line[at] != '\t') return false;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t nameStart = at;
    while (at < line.size() && IsNameChar(static_cast<std::uint8_t>(line[at]))) ++at;
    const std::string_view name = line.substr(nameStart, at - nameStart);
    if (!name.ends_with("_width") && !name.ends_with("_height")) return false;
    if (at == line.size() || (line[at] != ' ' && line[at] != '\t')) return false;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at < line.size() && line[at] >= '0' && line[at] <= '9';
}

// Text with no NUL or other control bytes but blanks and line ends, up to a
// size definition: comments and blank lines may come first.
bool LooksLikeXbm(const std::uint8_t* bytes, std::size_t size) {
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= size; ++i) {
        const bool end = i == size || bytes[i] == '\n';
        if (!end) {
            const std::uint8_t c = bytes[i];
            if (c < 0x20 && c != '\t' && c != '\r' && c != '\f') return false;
            continue;
        }
        std::string_view line(reinterpret_cast<const char*>(bytes) + lineStart, i - lineStart);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (IsSizeDefinition(line)) return true;
        lineStart = i + 1;
    }
    return false;
}

// A bitmap whose type field was damaged still has the size of one of the
// known info headers after its file header; the BMP reader then asks about
// the type, as it always has.
bool HasBmpHeaderSize(const std::uint8_t* bytes, std::size_t size) {
    if (size < 18) return false;
    const std::uint32_t headerSize = bytes[14] | (bytes[15] << 8) |
                                     (std::uint32_t{bytes[16]} << 16) |
                                     (std::uint32_t{bytes[17]} << 24);
    for (const std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
        if (headerSize == known) return true;
    }
    return false;
}

}  // namespace

TContentFormat SniffContent(const std::uint8_t* bytes, std::size_t size) {
    using namespace std::string_view_literals;
    // A PNG whose signature was damaged in transfer (line ends converted,
    // the top bit stripped) still has its header chunk in place; the PNG
    // reader then asks about the signature, as it always has.
    if (StartsWith(bytes, size, "\x89PNG\r\n\x1a\n"sv) ||
        (size >= 16 && std::memcmp(bytes + 12, "IHDR", 4) == 0)) {
        return TContentFormat::Png;
    }
    if (StartsWith(bytes, size, "BM"sv)) return TContentFormat::Bmp;
    if (StartsWith(bytes, size, "GIF87a"sv) || StartsWith(bytes, size, "GIF89a"sv)) {
        return TContentFormat::Gif;
    }
    if (StartsWith(bytes, size, "\xFF\xD8\xFF"sv)) return TContentFormat::Jpeg;
    if (StartsWith(bytes, size, "RIFF"sv) && size >= 12 && std::memcmp(bytes + 8, "WEBP", 4) == 0) {
        return TContentFormat::WebP;
    }
    // Version 42, or 43 for BigTIFF's 64-bit offsets, which libtiff reads too.
    if (StartsWith(bytes, size, "II*\0"sv) || StartsWith(bytes, size, "MM\0*"sv) ||
        StartsWith(bytes, size, "II+\0"sv) || StartsWith(bytes, size, "MM\0+"sv)) {
        return TContentFormat::Tiff;
    }
    if (HasBmpHeaderSize(bytes, size)) return TContentFormat::Bmp;
    if (LooksLikeXbm(bytes, std::min(size, kSniffBytes))) return TContentFormat::Xbm;
    return TContentFormat::Unknown;
}

const char* ContentFormatName(TContentFormat format) {
    switch (format) {
        case TContentFormat::Bmp:
            return "BMP";
        case TContentFormat::Png:
            return "PNG";
        case TContentFormat::Xbm:
            return "XBM";
        case TContentFormat::Jpeg:
            return "JPEG";
        case TContentFormat::Gif:
            return "GIF";
        case TContentFormat::WebP:
            return "WebP";
        case TContentFormat::Tiff:
            return "TIFF";
        case TContentFormat::Unknown:
            break;
    }
    return "unknown";
}

bool MayCarryTransparency(TContentFormat format) {
    return format == TContentFormat::Png || format == TContentFormat::Gif ||
           format == TContentFormat::WebP || format == TContentFormat::Tiff;
}

}  // namespace tintora::formats
