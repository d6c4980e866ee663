#include "cli/text/decimal_text.h"

#include <charconv>

namespace tintora::cli {

std::string FixedDecimal(double value, int places) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
    return std::string(text, result.ptr);
}

std::string ShareFraction(std::uint64_t part, std::uint64_t total) {
    return FixedDecimal(
        total == 0 ? 0.0 : static_cast<double>(part) / static_cast<double>(total), 6);
}

std::string Counted(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

}  // namespace tintora::cli
