#pragma once
// `analyze --format gpl`: a GIMP palette, as GIMP, Inkscape and Krita load
// it. "GIMP Palette", "Name: ...", "Columns: ...", a "#" line, then one line
// per colour: red, green and blue right-aligned in three places, a tab, and
// the colour's name, here "#RRGGBB count".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/colour_count.h"
#include "analysis/near/colour_names.h"

namespace tintora::cli {

// Colours in a palette when no --top is given.
inline constexpr std::uint64_t kGplDefaultColours = 256;

// name is any bytes (a file name, or the names of a merged set): control
// characters become spaces, so that it stays on its line. entries are
// written in the order given (the caller picks the most frequent). With
// names, each colour's name reads "NAME (DISTANCE) #RRGGBB count".
void WriteGimpPalette(const std::string& name, const TColourCount* entries, std::size_t count,
                      const TTextSink& sink, const near::TColourNamer* names = nullptr);
void WriteGimpPalette(const std::string& name, const TColourTotal* entries, std::size_t count,
                      const TTextSink& sink, const near::TColourNamer* names = nullptr);

// Any colours with names of the caller's making, in the order given.
struct TPaletteLine {
    TPixel Colour = 0;
    std::string Name;
};
void WriteGimpPaletteLines(const std::string& name, const std::vector<TPaletteLine>& lines,
                           const TTextSink& sink);

}  // namespace tintora::cli
