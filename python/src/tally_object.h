#pragma once
// The tally as Python sees it: the entries, what they are entries of, and
// the files behind them; written and read as the command-line tool's JSON.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_tally.h"

namespace tintora::python {

// What the keys are: 8-bit colours by red, green and blue (the tool's
// listing) or by alpha too, the same of 16-bit channels, or integer labels.
enum class TTallyKind : std::uint8_t { Rgb8, Rgba8, Rgb16, Rgba16, Label };

// A file that was not counted, in the words of the tool's message and with
// its exit status.
struct TFailure {
    std::string File;
    std::string Message;  // "FILE: why", as the tool writes it after "tintora-cli: "
    int Status = 0;
};

struct TTally {
    TTallyKind Kind = TTallyKind::Rgb8;
    std::string LabelType;  // the numpy type of labels, e.g. "<i4"
    TKeyEntries Entries;    // First empty when not known
    std::uint64_t Total = 0;
    // A set (merged) lists its files; a single picture has at most one name.
    bool Merged = false;
    std::vector<std::string> Files;
    // Counted with every frame: their number and the pixels counted.
    std::optional<std::uint64_t> Frames;
    std::uint64_t Pixels = 0;
    std::vector<TFailure> Failures;
    std::vector<std::string> Warnings;
};

// Exactly what `tintora-cli analyze --format json FILE` writes for a single
// picture, or `analyze --merge --format json` for a set. name stands for
// the single picture's file when given. Raises EConvertError for tallies of
// other kinds than 8-bit colours.
std::string TallyJson(const TTally& tally, const std::string* name);

// The results of `analyze --format json` in text (any number, one after
// another, as `merge` reads them), merged into one set; source names the
// text in messages. Raises EConvertError as `merge` refuses a result.
TTally TallyFromJson(std::string_view text, const std::string& source);

// The tallies merged in order; raises EConvertError when their kinds differ
// and ERangeError when the set's pixels pass 2^64 - 1.
TTally MergeTallies(const std::vector<const TTally*>& tallies);

}  // namespace tintora::python
