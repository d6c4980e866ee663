#pragma once
// Results saved by `analyze --format json`, read back for `merge` and for
// `check --allowed`: a single file's object, JSON Lines of several, or a
// merged set's object, in any number one after another. A result is taken
// only whole: the file names, distinct_colours, and every one of its
// colours with red, green, blue, hex and a count in 0..2^64-1. A result of
// 16-bit colours (--depth 16) says "depth": 16 before its colours; its
// samples run to 65535 and its hex is #RRRRGGGGBBBB.
//
// The text is read as a stream of parser events, never held whole: a
// result of millions of colours costs the merged tally's memory only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "analysis/colour_count.h"
#include "cli/results/failed_file.h"
#include "common/wide_pixmap.h"

namespace tintora::cli {

struct TSavedResultSink {
    // The files a result covers, in its order; then each of its colours.
    std::function<void(const std::string& file)> File;
    std::function<void(TPixel colour, std::uint64_t count)> Colour;
    // Each colour of a result of 16-bit colours, its alpha 65535; left unset,
    // such a result is refused.
    std::function<void(TWidePixel colour, std::uint64_t count)> WideColour;
    // Told each result's depth (8 or 16) before its first colour; answers
    // the rule the result breaks by it (empty when it is taken), which
    // ends the read with the result's place. May be left unset.
    std::function<std::string(int depth)> Depth;
    // The files a result records as not counted; may be left unset.
    std::function<void(const TFailedFile& failed)> Failed;
};

// Reads every result of a file ("-" for standard input) into the sink, in
// order. Raises EInOutError when the file cannot be read, and
// EConvertError naming the file, the line and column and the rule broken
// when its text is no whole result: not JSON of ours, cut short, fewer or
// more colours than its distinct_colours (written with --top), a colour
// listed twice, or a count that is not a whole number of 0 or more.
void ReadSavedResults(const std::string& file, const TSavedResultSink& sink);
// The same from an open descriptor (left open) whose first bytes, prefix,
// were read already: a pipe is read once.
void ReadSavedResults(int fd, const std::string& file, std::string_view prefix,
                      const TSavedResultSink& sink);

}  // namespace tintora::cli
