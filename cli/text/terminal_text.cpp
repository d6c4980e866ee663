#include "cli/text/terminal_text.h"

#include <cstdio>

#include "cli/text/utf8_text.h"

namespace tintora::cli {

namespace {

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

void AppendByteEscapes(std::string& out, std::string_view bytes) {
    for (const char ch : bytes) {
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned char>(ch));
        out += code;
    }
}

}  // namespace

std::string EscapeControls(std::string_view bytes) {
    std::string escaped;
    escaped.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const TUtf8Step step = Utf8StepAt(bytes, i);
        const std::string_view character = bytes.substr(i, step.Length);
        i += step.Length;
        if (!step.Valid) {
            AppendByteEscapes(escaped, character);
        } else if (step.CodePoint == '\\') {
            escaped += "\\\\";
        } else if (step.CodePoint == '\n') {
            escaped += "\\n";
        } else if (step.CodePoint == '\r') {
            escaped += "\\r";
        } else if (step.CodePoint == '\t') {
            escaped += "\\t";
        } else if (IsControl(step.CodePoint)) {
            AppendByteEscapes(escaped, character);
        } else {
            escaped += character;
        }
    }
    return escaped;
}

}  // namespace tintora::cli
