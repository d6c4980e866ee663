#pragma once
// The tally of a set of files: counts of equal colours (by red, green and
// blue, or by alpha too) summed in 64 bits, in order of first appearance over the files as
// added. Each entry keeps the first pixel word met, as a single file's tally
// does. Its memory grows with the distinct colours, never with the files.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "analysis/colour_tally.h"
#include "analysis/keyed_tally.h"
#include "analysis/wide_tally.h"
#include "cli/results/failed_file.h"
#include "common/colour_words.h"

namespace tintora::cli {

class TMergedTally {
public:
    explicit TMergedTally(TTallyKey key = TTallyKey::Rgb);
    // Adds one file's tally; raises ERangeError when the pixels of the set
    // no longer fit 64 bits (std::bad_alloc when memory
    // runs out). A file that fails is not added at all: the files, entries
    // and counts stay as they were before it.
    void Add(const std::string& file, const std::vector<TColourCount>& tally);
    // The same for a file whose counts are 64-bit (its frames summed).
    void AddTotals(const std::string& file, const std::vector<TColourTotal>& tally);
    // Adds one colour of a saved result, whose files are added to Files by
    // the caller; raises ERangeError as Add does (the caller names the
    // file). A saved result that fails ends the whole merge, so nothing is
    // taken back.
    void AddColour(TPixel colour, std::uint64_t count);
    // The files added, in order, and the entries in first-appearance order.
    std::vector<std::string> Files;
    std::vector<TColourTotal> Entries;
    std::uint64_t TotalPixels = 0;
    // The files that were not counted, in order, with why.
    std::vector<TFailedFile> Failed;

private:
    // Undoes the first `added` entries of tally, counted on top of
    // entriesBefore entries.
    template <class Entry>
    void AddAll(const std::string& file, const std::vector<Entry>& tally);
    template <class Entry>
    void TakeBack(const std::vector<Entry>& tally, std::size_t added,
                  std::size_t entriesBefore) noexcept;
    // Position + 1 in Entries of a colour's key, 0 when not met yet.
    std::uint32_t& PositionOf(TPixel colour);
    std::uint32_t PositionFound(TPixel colour) const noexcept;
    void Forget(TPixel colour) noexcept;

    // Position + 1 in Entries per 24-bit colour; 0 for a colour not met yet.
    // Zero pages are mapped lazily, so a set with few colours touches little.
    // Null when colours are told apart by alpha too: then the positions
    // are kept by whole pixel word, as few as the distinct colours.
    TColourWords positions_;
    std::unordered_map<TPixel, std::uint32_t> positionsWithAlpha_;
};

// The same for a set counted at 16 bits a sample (--depth 16): colours by
// their 16-bit red, green and blue (and alpha, with TTallyKey::Rgba).
class TWideMergedTally {
public:
    explicit TWideMergedTally(TTallyKey key = TTallyKey::Rgb) : tally_(key) {}
    // All or nothing, as TMergedTally::Add.
    void Add(const std::string& file, const std::vector<TWideColourTotal>& tally) {
        tally_.AddEntries(tally.data(), tally.size());
        Files.push_back(file);
    }
    // One colour of a saved result, as TMergedTally::AddColour.
    void AddColour(TWidePixel colour, std::uint64_t count) {
        const TWideColourTotal entry(colour, count);
        tally_.AddEntries(&entry, 1);
    }
    const std::vector<TWideColourTotal>& Entries() const { return tally_.Entries(); }
    std::uint64_t TotalPixels() const { return tally_.PixelsCounted(); }

    std::vector<std::string> Files;
    std::vector<TFailedFile> Failed;

private:
    TWideTally tally_;
};

}  // namespace tintora::cli
