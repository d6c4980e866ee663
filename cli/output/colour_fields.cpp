#include "cli/output/colour_fields.h"

namespace tintora::cli {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// digits hex digits of value, the highest first.
void AppendDigits(std::string& text, std::uint64_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i) text += kDigits[(value >> (4 * i)) & 0xFu];
}

}  // namespace

// Words hold alpha above red; it is written last.
void AppendHex(std::string& text, TPixel colour, bool alpha) {
    text += '#';
    AppendDigits(text, colour & 0x00FFFFFFu, 6);
    if (alpha) AppendDigits(text, colour >> 24, 2);
}

void AppendHex(std::string& text, TWidePixel colour, bool alpha) {
    text += '#';
    AppendDigits(text, colour & kWideRgbMask, 12);
    if (alpha) AppendDigits(text, colour >> 48, 4);
}

}  // namespace tintora::cli
