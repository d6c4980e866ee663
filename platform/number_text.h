#pragma once
// Number and text conversions with the run-time library's rules: plain
// decimal integers, reals in the general form with up to 15 significant
// digits and the C library's decimal point, Booleans as "True"/"False".
#include <cstdint>
#include <string>

namespace tintora {

std::string IntToStr(std::int64_t value);
std::string UIntToStr(std::uint64_t value);
// Shortest general form with at most 15 significant digits; exponent form
// ("1.5E20", "1E-5") above 15 integer digits or below 0.0001.
std::string FloatToStr(long double value);
std::string BoolToStr(bool value);

// Text to a 32-bit integer: leading spaces (not tabs) are skipped, one sign
// is accepted, and "$", "0x" or "0X" introduce hexadecimal digits. Anything
// else, an empty text, or a value outside 32 bits raises EConvertError.
std::int32_t StrToInt(const std::string& text);

// 8-bit text taken as Latin-1, returned as UTF-8.
std::string Latin1ToUtf8(const std::string& latin1);
// Lower-cases the ASCII letters A to Z and leaves every other byte alone.
std::string LowerCaseAscii(std::string text);

}  // namespace tintora
