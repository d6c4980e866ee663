#pragma once
// The distinct-colour tally: every colour of a map with its pixel count, in
// the order of first appearance in a row-by-row walk. Colours are told apart
// by red, green and blue; each entry keeps the first pixel word met.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora {

struct TColourCount {
    TPixel Colour;
    std::uint32_t Count;
    friend bool operator==(const TColourCount&, const TColourCount&) = default;
};

class TColourTally {
public:
    TColourTally();
    ~TColourTally();
    TColourTally(const TColourTally&) = delete;
    TColourTally& operator=(const TColourTally&) = delete;

    // Room for this many distinct colours before the first row.
    void Reserve(std::size_t colours);
    void AddRow(const TPixel* pixels, std::size_t count);
    void AddRow(TConstPixelRowRef row) { AddRow(row.data(), row.size()); }
    std::size_t DistinctCount() const { return firstPixels_.size(); }
    // The entries in first-appearance order.
    std::vector<TColourCount> Entries() const;

private:
    struct FreeTable {
        void operator()(std::uint32_t* table) const;
    };
    // One counter per 24-bit colour, zero pages mapped lazily, so a picture
    // with few colours touches little of it.
    std::unique_ptr<std::uint32_t[], FreeTable> counts_;
    std::vector<TPixel> firstPixels_;
};

// The whole tally of a map.
std::vector<TColourCount> TallyColours(const TPixmap& map);

// "Numer of distinct colours: N", an empty line, then "(r, g, b): count"
// per entry; lines end with '\n', the last one too.
std::string AnalysisText(const std::vector<TColourCount>& tally);

// The same text handed to sink in pieces of about 64 KiB, so that a
// listing of millions of lines can go out without being held whole. The
// heading gives distinctColours, which may exceed the entries listed.
using TTextSink = std::function<void(const char* data, std::size_t size)>;
void WriteAnalysisText(std::size_t distinctColours, const TColourCount* entries, std::size_t count,
                       const TTextSink& sink);

// Pixels whose red, green and blue equal the target's: one pass, no allocation.
std::uint32_t CountColour(const TPixmap& map, TPixel target);

}  // namespace tintora
