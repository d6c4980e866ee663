#include "cli/text/utf8_text.h"

namespace tintora::cli {

namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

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

TUtf8Step Utf8StepAt(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    if (lead < 0x80) return {1, true, lead};
    const TSequenceRule rule = RuleFor(lead);
    TUtf8Step step;
    step.CodePoint = lead & (0xFFu >> (rule.Length + 1));
    step.Valid = rule.Length != 0;
    for (int k = 1; step.Valid && k < rule.Length; ++k) {
        if (at + step.Length >= bytes.size()) {
            step.Valid = false;
            break;
        }
        const auto next = static_cast<unsigned char>(bytes[at + step.Length]);
        const bool fits =
            k == 1 ? next >= rule.SecondLow && next <= rule.SecondHigh : IsContinuation(next);
        if (!fits) {
            step.Valid = false;
            break;
        }
        step.CodePoint = (step.CodePoint << 6) | (next & 0x3Fu);
        ++step.Length;
    }
    return step;
}

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const TUtf8Step step = Utf8StepAt(bytes, i);
        if (!step.Valid) return false;
        i += step.Length;
    }
    return true;
}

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

}  // namespace tintora::cli
