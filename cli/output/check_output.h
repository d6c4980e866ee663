#pragma once
// The report of `check`: for each picture with colours outside the allowed
// set, each stray colour with its pixel count, first pixel and bounding
// box. Text (one line per stray colour, the file first), CSV with one
// header, or JSON Lines (one object per picture). The box came after the
// first pixel was reported, so each format carries it last: scripts that
// read the earlier fields keep working. 16-bit strays (--depth 16) take the
// same shapes with 16-bit numbers and hex as #RRRRGGGGBBBB; their JSON
// objects say "depth": 16 after the file.
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "cli/results/stray_colours.h"

namespace tintora::cli {

// "FILE: #RRGGBB (r, g, b): N pixels, first at x X, y Y, in x X0..X1,
// y Y0..Y1" per stray colour.
void WriteStrayText(const std::string& file, const std::vector<TStrayColour>& strays,
                    const TTextSink& sink);
void WriteStrayText(const std::string& file, const std::vector<TWideStrayColour>& strays,
                    const TTextSink& sink);
// "file,red,green,blue,hex,count,x,y,x0,y0,x1,y1" once, then the rows of
// each picture.
void WriteStrayCsvHeader(const TTextSink& sink);
void WriteStrayCsvRows(const std::string& file, const std::vector<TStrayColour>& strays,
                       const TTextSink& sink);
void WriteStrayCsvRows(const std::string& file, const std::vector<TWideStrayColour>& strays,
                       const TTextSink& sink);
// {"file": ..., "stray_colours": [{"red", "green", "blue", "hex", "count",
// "x", "y", "x0", "y0", "x1", "y1"}, ...]} on one line, and "overlay": PATH
// last when an overlay was written.
void WriteStrayJsonLine(const std::string& file, const std::vector<TStrayColour>& strays,
                        const TTextSink& sink, const std::string& overlay = {});
void WriteStrayJsonLine(const std::string& file, const std::vector<TWideStrayColour>& strays,
                        const TTextSink& sink, const std::string& overlay = {});
// The "stray_colours" array alone, for other reports of strays.
std::string StrayJsonArray(const std::vector<TStrayColour>& strays);

}  // namespace tintora::cli
