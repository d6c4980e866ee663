#include "cli/text/decimal_text.h"

#include <charconv>

namespace tintora::cli {

std::string FixedDecimal(double value, int places) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, places);
    return std::string(text, result.ptr);
}

}  // namespace tintora::cli
