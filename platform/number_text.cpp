#include "platform/number_text.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora {

std::string IntToStr(std::int64_t value) { return std::to_string(value); }

std::string UIntToStr(std::uint64_t value) { return std::to_string(value); }

std::string BoolToStr(bool value) { return value ? "True" : "False"; }

namespace {

char DecimalPoint() {
    const std::lconv* conventions = std::localeconv();
    if (conventions != nullptr && conventions->decimal_point != nullptr &&
        conventions->decimal_point[0] != '\0') {
        return conventions->decimal_point[0];
    }
    return '.';
}

// Digits and decimal exponent of value rounded to 15 significant digits,
// trailing zeros removed.
void SignificantDigits(long double value, std::string& digits, int& exponent) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14Le", value);
    // buffer: d.dddddddddddddde[+-]xx
    const char* e = std::strchr(buffer, 'e');
    exponent = std::atoi(e + 1);
    digits.clear();
    for (const char* p = buffer; p < e; ++p) {
        if (*p >= '0' && *p <= '9') digits.push_back(*p);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::string FloatToStr(long double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    if (value == 0) return "0";

    std::string result;
    if (value < 0) {
        result.push_back('-');
        value = -value;
    }
    std::string digits;
    int exponent = 0;
    SignificantDigits(value, digits, exponent);
    const char point = DecimalPoint();
    const int count = static_cast<int>(digits.size());

    if (exponent >= 15 || exponent < -4) {
        result += digits[0];
        if (count > 1) {
            result += point;
            result.append(digits, 1, std::string::npos);
        }
        result += 'E';
        if (exponent < 0) result += '-';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        result += std::to_string(magnitude);
        return result;
    }
    if (exponent < 0) {
        result += '0';
        result += point;
        const int leadingZeros = -exponent - 1;
        result.append(static_cast<std::size_t>(leadingZeros), '0');
        result += digits;
        return result;
    }
    if (count <= exponent + 1) {
        result += digits;
        const int trailingZeros = exponent + 1 - count;
        result.append(static_cast<std::size_t>(trailingZeros), '0');
        return result;
    }
    const int integerDigits = exponent + 1;
    result.append(digits, 0, static_cast<std::size_t>(integerDigits));
    result += point;
    result.append(digits, static_cast<std::size_t>(integerDigits), std::string::npos);
    return result;
}

std::int32_t StrToInt(const std::string& text) {
    const auto fail = [&text]() -> std::int32_t {
        throw EConvertError("'" + text + "' is not a valid integer value");
    };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return fail();
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        unsigned digit;
        if (c >= '0' && c <= '9') {
            digit = static_cast<unsigned>(c - '0');
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = static_cast<unsigned>(c - 'a' + 10);
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = static_cast<unsigned>(c - 'A' + 10);
        } else {
            return fail();
        }
        magnitude = magnitude * base + digit;
        if (magnitude > 0xFFFFFFFFull) return fail();
    }
    if (base == 16) {
        // Hexadecimal texts fill all 32 bits: $FFFFFFFF is -1.
        const auto bits = static_cast<std::uint32_t>(magnitude);
        const auto value = static_cast<std::int32_t>(bits);
        return negative ? static_cast<std::int32_t>(0u - bits) : value;
    }
    if (negative) {
        if (magnitude > 0x80000000ull) return fail();
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude));
    }
    if (magnitude > 0x7FFFFFFFull) return fail();
    return static_cast<std::int32_t>(magnitude);
}

std::string Latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    utf8.reserve(latin1.size());
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8.push_back(c);
        } else {
            utf8.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return utf8;
}

std::string LowerCaseAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace tintora
