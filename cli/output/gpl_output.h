#pragma once
// `analyze --format gpl`: a GIMP palette, as GIMP, Inkscape and Krita load
// it. "GIMP Palette", "Name: ...", "Columns: ...", a "#" line, then one line
// per colour: red, green and blue right-aligned in three places, a tab, and
// the colour's name, here "#RRGGBB count".
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/analysis_text.h"
#include "analysis/colour_count.h"

namespace tintora::cli {

// Colours in a palette when no --top is given.
inline constexpr std::uint64_t kGplDefaultColours = 256;

// name is any bytes (a file name, or the names of a merged set): control
// characters become spaces, so that it stays on its line. entries are
// written in the order given (the caller picks the most frequent).
void WriteGimpPalette(const std::string& name, const TColourCount* entries, std::size_t count,
                      const TTextSink& sink);
void WriteGimpPalette(const std::string& name, const TColourTotal* entries, std::size_t count,
                      const TTextSink& sink);

}  // namespace tintora::cli
