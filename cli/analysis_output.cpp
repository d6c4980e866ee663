#include "cli/analysis_output.h"

#include <algorithm>
#include <charconv>

#include "cli/json_text.h"

namespace tintora::cli {

namespace {

void AppendNumber(std::string& text, std::uint64_t value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}

void AppendHexColour(std::string& text, TPixel colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char hex[7] = {'#'};
    for (int i = 0; i < 6; ++i) hex[1 + i] = kDigits[(colour >> (20 - 4 * i)) & 0xFu];
    text.append(hex, sizeof hex);
}

// Most frequent first, ties by first appearance: one integer key per entry
// (inverted count above, position below) sorts faster than a stable sort of
// the entries themselves.
std::vector<std::uint64_t> FrequencyKeys(const std::vector<TColourCount>& tally) {
    std::vector<std::uint64_t> keys(tally.size());
    for (std::size_t i = 0; i < tally.size(); ++i) {
        keys[i] = (std::uint64_t{~tally[i].Count} << 32) | static_cast<std::uint32_t>(i);
    }
    return keys;
}

}  // namespace

std::vector<TColourCount> SelectEntries(const std::vector<TColourCount>& tally,
                                        TAnalysisOrder order, std::optional<std::uint64_t> top) {
    const std::size_t listed =
        top ? static_cast<std::size_t>(std::min<std::uint64_t>(*top, tally.size())) : tally.size();
    if (order == TAnalysisOrder::FirstAppearance) {
        return {tally.begin(), tally.begin() + static_cast<std::ptrdiff_t>(listed)};
    }
    // Positions fit the low 32 bits: a map holds fewer than 2^32 pixels.
    std::vector<std::uint64_t> keys = FrequencyKeys(tally);
    const auto middle = keys.begin() + static_cast<std::ptrdiff_t>(listed);
    if (listed < keys.size()) {
        std::partial_sort(keys.begin(), middle, keys.end());
    } else {
        std::sort(keys.begin(), keys.end());
    }
    std::vector<TColourCount> entries;
    entries.reserve(listed);
    for (auto key = keys.begin(); key != middle; ++key) {
        entries.push_back(tally[static_cast<std::uint32_t>(*key)]);
    }
    return entries;
}

std::string FormatAnalysisText(std::size_t distinctColours,
                               const std::vector<TColourCount>& entries) {
    std::string text = "Numer of distinct colours: ";
    AppendNumber(text, distinctColours);
    text += "\n\n";
    text.reserve(text.size() + entries.size() * 24);
    for (const TColourCount& entry : entries) AppendColourLine(text, entry);
    return text;
}

std::string FormatAnalysisCsv(const std::vector<TColourCount>& entries) {
    std::string text = "red,green,blue,hex,count\n";
    text.reserve(text.size() + entries.size() * 32);
    for (const TColourCount& entry : entries) {
        AppendNumber(text, PixelRed(entry.Colour));
        text += ',';
        AppendNumber(text, PixelGreen(entry.Colour));
        text += ',';
        AppendNumber(text, PixelBlue(entry.Colour));
        text += ',';
        AppendHexColour(text, entry.Colour);
        text += ',';
        AppendNumber(text, entry.Count);
        text += '\n';
    }
    return text;
}

std::string FormatAnalysisJson(const std::string& file, std::size_t distinctColours,
                               const std::vector<TColourCount>& entries) {
    std::string text = "{\"file\": ";
    text += JsonString(file);
    text += ", \"distinct_colours\": ";
    AppendNumber(text, distinctColours);
    text += ", \"colours\": [";
    text.reserve(text.size() + entries.size() * 80);
    bool first = true;
    for (const TColourCount& entry : entries) {
        text += first ? "\n" : ",\n";
        first = false;
        text += "{\"red\": ";
        AppendNumber(text, PixelRed(entry.Colour));
        text += ", \"green\": ";
        AppendNumber(text, PixelGreen(entry.Colour));
        text += ", \"blue\": ";
        AppendNumber(text, PixelBlue(entry.Colour));
        text += ", \"hex\": \"";
        AppendHexColour(text, entry.Colour);
        text += "\", \"count\": ";
        AppendNumber(text, entry.Count);
        text += '}';
    }
    text += entries.empty() ? "]}\n" : "\n]}\n";
    return text;
}

}  // namespace tintora::cli
