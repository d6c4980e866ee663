#include "cli/text/xml_text.h"

#include <cstdint>

#include "cli/text/utf8_text.h"

namespace tintora::cli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool AllowedInXmlText(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

}  // namespace

std::string CleanXmlUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const TUtf8Step step = Utf8StepAt(bytes, i);
        if (step.Valid && AllowedInXmlText(step.CodePoint)) {
            AppendUtf8(out, step.CodePoint);
        } else {
            out += kReplacement;
        }
        i += step.Length;
    }
    return out;
}

std::string FitText(std::string_view cleanUtf8, std::size_t width) {
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    std::size_t used = 0;
    // Where the text is cut if it turns out too wide: the last character
    // start that still leaves one unit for the ellipsis.
    std::size_t cutAt = 0;
    for (std::size_t i = 0; i < cleanUtf8.size();) {
        const auto lead = static_cast<unsigned char>(cleanUtf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t cp = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t k = 1; k < length && i + k < cleanUtf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(cleanUtf8[i + k]) & 0x3Fu);
        }
        const std::size_t charWidth = cp >= 0x1100 ? 2 : 1;
        if (used + 1 <= width) cutAt = i;
        used += charWidth;
        if (used > width) {
            if (width == 0) return {};
            return std::string(cleanUtf8.substr(0, cutAt)) + std::string(kEllipsis);
        }
        i += length;
    }
    return std::string(cleanUtf8);
}

std::string EscapeXml(std::string_view cleanUtf8) {
    std::string out;
    out.reserve(cleanUtf8.size());
    for (const char c : cleanUtf8) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

}  // namespace tintora::cli
