#include "cli/output/colour_fields.h"

namespace tintora::cli {

void AppendHex(std::string& text, TPixel colour, bool alpha) {
    char hex[kMostHexCharacters];
    text.append(hex, PutHex(hex, colour, alpha));
}

void AppendHex(std::string& text, TWidePixel colour, bool alpha) {
    char hex[kMostHexCharacters];
    text.append(hex, PutHex(hex, colour, alpha));
}

std::string HexText(TPixel colour, bool alpha) {
    char hex[kMostHexCharacters];
    return std::string(hex, PutHex(hex, colour, alpha));
}

std::string HexText(TWidePixel colour, bool alpha) {
    char hex[kMostHexCharacters];
    return std::string(hex, PutHex(hex, colour, alpha));
}

}  // namespace tintora::cli
