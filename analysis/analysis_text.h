#pragma once
// The analysis as text, the window's memo and the tool's listing alike.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "analysis/colour_count.h"

namespace tintora {

// "Numer of distinct colours: N", an empty line, then "(r, g, b): count"
// per entry; lines end with '\n', the last one too.
std::string AnalysisText(const std::vector<TColourCount>& tally);

// The same text handed to sink in pieces of about 64 KiB, so that a
// listing of millions of lines can go out without being held whole. The
// heading gives distinctColours, which may exceed the entries listed.
using TTextSink = std::function<void(const char* data, std::size_t size)>;
void WriteAnalysisText(std::size_t distinctColours, const TColourCount* entries, std::size_t count,
                       const TTextSink& sink);

// The same lines for a tally summed over files, whose counts are 64-bit.
void WriteAnalysisText(std::size_t distinctColours, const TColourTotal* entries, std::size_t count,
                       const TTextSink& sink);

// Its parts: the first line, without a line end, and the entries' lines.
std::string AnalysisHeading(std::size_t distinctColours);
void WriteColourLines(const TColourCount* entries, std::size_t count, const TTextSink& sink);
// The bytes WriteColourLines writes for entries, counted without writing.
std::size_t ColourLinesSize(const TColourCount* entries, std::size_t count);
void WriteColourLines(const TColourTotal* entries, std::size_t count, const TTextSink& sink);

}  // namespace tintora
