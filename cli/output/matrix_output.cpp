#include "cli/output/matrix_output.h"

#include <charconv>

#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"

namespace tintora::cli {

namespace {

template <class Pixel>
void WriteHeader(const std::vector<TColourClassOf<Pixel>>& classes,
                 const std::vector<std::uint32_t>& columns, bool alpha, const TTextSink& sink) {
    std::string text = "file";
    for (const std::uint32_t place : columns) {
        text += ',';
        AppendHex(text, classes[place].Colour, alpha);
    }
    text += '\n';
    sink(text.data(), text.size());
}

}  // namespace

void WriteMatrixHeader(const std::vector<TColourClass>& classes,
                       const std::vector<std::uint32_t>& columns, bool alpha,
                       const TTextSink& sink) {
    WriteHeader(classes, columns, alpha, sink);
}

void WriteMatrixHeader(const std::vector<TWideColourClass>& classes,
                       const std::vector<std::uint32_t>& columns, bool alpha,
                       const TTextSink& sink) {
    WriteHeader(classes, columns, alpha, sink);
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
