#pragma once
// A result as numpy keeps arrays: a zip of .npy files, as numpy.savez_compressed
// writes it, so that numpy.load(path) opens it (allow_pickle=False too) with
// no code of ours. Its entries:
//   format.npy           '|S16' b"tintora-result-1"
//   files.npy            '|S{k}' (M,): the files counted, in order
//   colours.npy          '|u1' (N, 3) red, green, blue, or (N, 4) with alpha;
//                        '<u2' of the same shapes for 16-bit colours
//   counts.npy           '<u8' (N,): each colour's pixels
//   failed_files.npy     '|S{k}' (F,)
//   failed_status.npy    '<i4' (F,)
//   failed_messages.npy  '|S{k}' (F,)
// Colours are in first-appearance order. Byte strings are padded with NUL
// bytes, which numpy drops from the end: a name is kept byte for byte
// unless it ends in a NUL, which no file name does.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/colour_count.h"
#include "analysis/wide_tally.h"
#include "cli/results/failed_file.h"
#include "cli/results/result_reader.h"

namespace tintora::cli {

// A file the result records as not counted.
using TNpzFailure = TFailedFile;

struct TNpzResult {
    std::vector<std::string> Files;
    // Pixel words 0xAARRGGBB; without Alpha only red, green and blue are kept.
    std::vector<TColourTotal> Entries;
    bool Alpha = false;
    std::vector<TNpzFailure> Failures;
    // 16: the colours are WideEntries, written as '<u2' samples.
    int Depth = 8;
    std::vector<TWideColourTotal> WideEntries = {};
};

// Writes the archive to sink in pieces of about 256 KiB, each entry
// deflated as it is made. Raises EConvertError, before anything is
// written, for a name or message ending in a NUL byte, which numpy would
// drop.
void WriteNpzResult(const TNpzResult& result, const TTextSink& sink);

// Whether bytes (the first of a file) open a zip archive.
bool LooksLikeNpz(const unsigned char* bytes, std::size_t size);

// Reads a result of WriteNpzResult (or the same arrays saved by
// numpy.savez or numpy.savez_compressed, in any entry order) from a file,
// "-" for standard input: sink.File for each file, then sink.Colour (or
// sink.WideColour, after sink.Depth, for 16-bit colours) for each colour
// (alpha opaque when the colours have none), both in order; the
// failures into *failures and whether colours carry alpha into *alpha,
// when given. Raises EInOutError when the file cannot be read and
// EConvertError "FILE: what is wrong" for anything else: not a zip, an
// entry missing, extra or damaged, a dtype or shape of another kind,
// lengths that disagree, a colour listed twice.
void ReadNpzResult(const std::string& file, const TSavedResultSink& sink,
                   std::vector<TNpzFailure>* failures, bool* alpha = nullptr);
// The same from an open descriptor (left open) whose first bytes, prefix,
// were read already: a pipe is read once.
void ReadNpzResult(int fd, const std::string& file, std::string_view prefix,
                   const TSavedResultSink& sink, std::vector<TNpzFailure>* failures,
                   bool* alpha = nullptr);

}  // namespace tintora::cli
