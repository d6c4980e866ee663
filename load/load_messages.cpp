/*
 * Builds the sentences that tell a user how a load ended. ShortReadText puts the two counts of a
 * short read, grouped in threes, into a sentence chosen by their unit. WithoutFileName rewrites a
 * finished message through a fixed sequence of text replacements, each working on the result of
 * the one before.
 */
#include "load/load_messages.h"

#include <string_view>

namespace tintora::load {

namespace {

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // An empty pattern is found at every position, so the loop would not end.
    if (from.empty()) return;
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

std::string GroupedNumber(std::uint64_t value) {
    const std::string digits = std::to_string(value);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits remains: 1200 gets one at i = 1, with 3
        // left, while 123 gets none because i = 0 is excluded.
        if (i != 0 && (digits.size() - i) % 3 == 0) grouped.push_back(',');
        grouped.push_back(digits[i]);
    }
    return grouped;
}

std::string ShortReadText(const TShortRead& shortRead) {
    const std::string delivered = GroupedNumber(shortRead.Delivered);
    const std::string expected = GroupedNumber(shortRead.Expected);
    switch (shortRead.Unit) {
        case TShortReadUnit::BitmapRows:
            return "the file ends after " + delivered + " of " + expected + " pixel rows; " +
                   (shortRead.Fill == TShortReadFill::LastLine
                        ? "the missing rows repeat the bytes of the last line read"
                        : "the missing pixels are counted as black");
        case TShortReadUnit::XbmDataBytes:
            return "the data ends after " + delivered + " of " + expected +
                   " bytes; the missing pixels are counted as black";
        case TShortReadUnit::PngEndBytes:
            break;
    }
    return "the file ends after " + delivered + " of the " + expected +
           " bytes of its IEND chunk's data and CRC; the pixels are all there";
}

std::string WithoutFileName(const std::string& message, const std::string& file) {
    if (file.empty()) return message;
    const std::string quoted = "\"" + file + "\"";
    std::string text = message;
    // The shapes in which the platform and the readers name a file, most
    // particular first.
    ReplaceAll(text, " file " + quoted, " the file");
    ReplaceAll(text, quoted + ", line ", "line ");
    ReplaceAll(text, quoted, "the file");
    ReplaceAll(text, " of " + file + ": ", " of the file: ");
    return text;
}

}  // namespace tintora::load
