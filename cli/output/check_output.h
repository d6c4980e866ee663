#pragma once
// The report of `check`: for each picture with colours outside the allowed
// set, each stray colour with its pixel count and first pixel. Text (one
// line per stray colour, the file first), CSV with one header, or JSON
// Lines (one object per picture). 16-bit strays (--depth 16) take the same
// shapes with 16-bit numbers and hex as #RRRRGGGGBBBB; their JSON objects
// say "depth": 16 after the file.
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "cli/results/stray_colours.h"

namespace tintora::cli {

// "FILE: #RRGGBB (r, g, b): N pixels, first at x X, y Y" per stray colour.
void WriteStrayText(const std::string& file, const std::vector<TStrayColour>& strays,
                    const TTextSink& sink);
void WriteStrayText(const std::string& file, const std::vector<TWideStrayColour>& strays,
                    const TTextSink& sink);
// "file,red,green,blue,hex,count,x,y" once, then the rows of each picture.
void WriteStrayCsvHeader(const TTextSink& sink);
void WriteStrayCsvRows(const std::string& file, const std::vector<TStrayColour>& strays,
                       const TTextSink& sink);
void WriteStrayCsvRows(const std::string& file, const std::vector<TWideStrayColour>& strays,
                       const TTextSink& sink);
// {"file": ..., "stray_colours": [{"red", "green", "blue", "hex", "count",
// "x", "y"}, ...]} on one line.
void WriteStrayJsonLine(const std::string& file, const std::vector<TStrayColour>& strays,
                        const TTextSink& sink);
void WriteStrayJsonLine(const std::string& file, const std::vector<TWideStrayColour>& strays,
                        const TTextSink& sink);

}  // namespace tintora::cli
