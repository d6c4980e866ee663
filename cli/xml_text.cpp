#include "cli/xml_text.h"

#include <cstdint>

namespace tintora::cli {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool AllowedInXmlText(char32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    return cp != 0xFFFE && cp != 0xFFFF;
}

// Length of a character starting with `lead`, and the range its second
// byte must lie in so that the form is neither overlong, a surrogate, nor
// beyond U+10FFFF. Zero length: `lead` starts no character.
struct TSequenceRule {
    int Length = 0;
    unsigned char SecondLow = 0x80, SecondHigh = 0xBF;
};

TSequenceRule RuleFor(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return {2};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {};
}

}  // namespace

std::string CleanXmlUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            if (AllowedInXmlText(lead)) {
                out.push_back(static_cast<char>(lead));
            } else {
                out += kReplacement;
            }
            ++i;
            continue;
        }
        const TSequenceRule rule = RuleFor(lead);
        char32_t cp = lead & (0xFFu >> (rule.Length + 1));
        // Bytes of a well-formed start, consumed even when the character
        // breaks off, so that one broken character gives one replacement.
        std::size_t used = 1;
        bool complete = rule.Length != 0;
        for (int k = 1; complete && k < rule.Length; ++k) {
            if (i + used >= bytes.size()) {
                complete = false;
                break;
            }
            const auto next = static_cast<unsigned char>(bytes[i + used]);
            const bool fits =
                k == 1 ? next >= rule.SecondLow && next <= rule.SecondHigh : IsContinuation(next);
            if (!fits) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (next & 0x3Fu);
            ++used;
        }
        if (complete && AllowedInXmlText(cp)) {
            AppendUtf8(out, cp);
        } else {
            out += kReplacement;
        }
        i += used;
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
