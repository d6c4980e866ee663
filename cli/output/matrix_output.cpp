#include "cli/output/matrix_output.h"

#include <charconv>

#include "cli/output/analysis_output.h"

namespace tintora::cli {

namespace {

void AppendHex(std::string& text, TPixel colour, bool alpha) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    text += '#';
    // Red, green, blue, then alpha: the order the colour is written in.
    for (const int shift : {20, 16, 12, 8, 4, 0}) text += kDigits[(colour >> shift) & 0xFu];
    if (alpha) {
        text += kDigits[(colour >> 28) & 0xFu];
        text += kDigits[(colour >> 24) & 0xFu];
    }
}

}  // namespace

void WriteMatrixHeader(const std::vector<TColourClass>& classes,
                       const std::vector<std::uint32_t>& columns, bool alpha,
                       const TTextSink& sink) {
    std::string text = "file";
    for (const std::uint32_t place : columns) {
        text += ',';
        AppendHex(text, classes[place].Colour, alpha);
    }
    text += '\n';
    sink(text.data(), text.size());
}

void WriteMatrixRow(const std::string& file, const std::vector<std::uint64_t>& counts,
                    const std::vector<std::uint32_t>& columns, const TTextSink& sink) {
    std::string text = CsvField(file);
    text.reserve(text.size() + 2 * columns.size() + 1);
    char digits[24];
    for (const std::uint32_t place : columns) {
        const auto end = std::to_chars(digits, digits + sizeof digits, counts[place]).ptr;
        text += ',';
        text.append(digits, end);
    }
    text += '\n';
    sink(text.data(), text.size());
}

}  // namespace tintora::cli
