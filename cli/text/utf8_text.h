#pragma once
// Reading UTF-8 from bytes that need not be UTF-8 (file names, texts read
// from files): one character at a time, telling broken sequences apart.
#include <cstddef>
#include <string>
#include <string_view>

namespace tintora::cli {

struct TUtf8Step {
    std::size_t Length = 1;  // bytes consumed: the character, or the broken start
    bool Valid = false;      // a whole, shortest-form character up to U+10FFFF
    char32_t CodePoint = 0;  // when Valid
};

// The character at `at` (< bytes.size()). A broken character consumes the
// bytes of its well-formed start, so that it counts as one.
TUtf8Step Utf8StepAt(std::string_view bytes, std::size_t at);

bool IsValidUtf8(std::string_view bytes);

void AppendUtf8(std::string& out, char32_t cp);

}  // namespace tintora::cli
