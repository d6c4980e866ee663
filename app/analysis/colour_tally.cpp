/*
 * Counts pixels by colour in a table with one counter for each 24-bit value, and lists the colours
 * in order of first appearance. Rows are added first; the listing then pairs each remembered first
 * pixel with its counter, so the huge table is never searched. The rest turns such a listing into
 * text, or counts a single colour straight from a map without a table.
 */
#include "app/analysis/colour_tally.h"

#include <charconv>
#include <cstdlib>
#include <new>

#include "platform/exceptions.h"

namespace tintora {

namespace {
constexpr std::size_t kColourCount = std::size_t{1} << 24;
constexpr TPixel kRGBMask = 0x00FFFFFFu;
}  // namespace

// The table comes from calloc, so it must be released with free, not delete.
void TColourTally::FreeTable::operator()(std::uint32_t* table) const { std::free(table); }

TColourTally::TColourTally()
    : counts_(static_cast<std::uint32_t*>(std::calloc(kColourCount, sizeof(std::uint32_t)))) {
    if (!counts_) throw EOutOfMemory("Not enough memory for the colour tally");
}

TColourTally::~TColourTally() = default;

void TColourTally::AddRow(const TPixel* pixels, std::size_t count) {
    std::uint32_t* counts = counts_.get();
    std::size_t i = 0;
    while (i < count) {
        // Runs of one colour are common (flat areas, palette pictures) and
        // cost one table access per run instead of one per pixel.
        const TPixel first = pixels[i];
        // The top byte is masked out of the comparison: 0x00112233 and 0xFF112233 belong to one
        // run, and the first of them is the word kept.
        std::size_t end = i + 1;
        while (end < count && ((pixels[end] ^ first) & kRGBMask) == 0) ++end;
        std::uint32_t& counter = counts[first & kRGBMask];
        // This test must come before the run is added, or no colour would be seen as new.
        if (counter == 0) firstPixels_.push_back(first);
        counter += static_cast<std::uint32_t>(end - i);
        i = end;
    }
}

std::vector<TColourCount> TColourTally::Entries() const {
    std::vector<TColourCount> entries;
    entries.reserve(firstPixels_.size());
    for (const TPixel p : firstPixels_) entries.push_back({p, counts_[p & kRGBMask]});
    return entries;
}

std::vector<TColourCount> TallyColours(const TPixmap& map) {
    TColourTally tally;
    for (const TPixelRow& row : map) tally.AddRow(row);
    return tally.Entries();
}

namespace {
void AppendNumber(std::string& text, std::uint64_t value) {
    // The largest 64-bit value has 20 digits, so to_chars cannot run out of room.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
}
}  // namespace

void AppendColourLine(std::string& text, const TColourCount& entry) {
    text += '(';
    AppendNumber(text, PixelRed(entry.Colour));
    text += ", ";
    AppendNumber(text, PixelGreen(entry.Colour));
    text += ", ";
    AppendNumber(text, PixelBlue(entry.Colour));
    text += "): ";
    AppendNumber(text, entry.Count);
    text += '\n';
}

std::string AnalysisText(const std::vector<TColourCount>& tally) {
    std::string text = "Numer of distinct colours: ";
    AppendNumber(text, tally.size());
    text += "\n\n";
    // A line takes at most 18 characters besides its count, so 24 leaves room for six digits;
    // longer counts only make the string grow.
    text.reserve(text.size() + tally.size() * 24);
    for (const TColourCount& entry : tally) AppendColourLine(text, entry);
    return text;
}

std::uint32_t CountColour(const TPixmap& map, TPixel target) {
    std::uint32_t count = 0;
    for (const TPixelRow& row : map) {
        for (const TPixel p : row) count += SameRGB(p, target) ? 1u : 0u;
    }
    return count;
}

}  // namespace tintora
