#pragma once
// The tally of a set of files: counts of equal colours (by red, green and
// blue) summed, in order of first appearance over the files as added. Each
// entry keeps the first pixel word met, as a single file's tally does.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"

namespace tintora::cli {

class TMergedTally {
public:
    TMergedTally();
    // Adds one file's tally; raises ERangeError naming the file when a
    // colour's summed count no longer fits a count (std::bad_alloc when
    // memory runs out). A file that fails is not added at all: the files,
    // entries and counts stay as they were before it.
    void Add(const std::string& file, const std::vector<TColourCount>& tally);
    // The files added, in order, and the entries in first-appearance order.
    std::vector<std::string> Files;
    std::vector<TColourCount> Entries;

private:
    // Undoes the first `added` entries of tally, counted on top of
    // entriesBefore entries.
    void TakeBack(const std::vector<TColourCount>& tally, std::size_t added,
                  std::size_t entriesBefore) noexcept;

    struct FreeTable {
        void operator()(std::uint32_t* table) const { std::free(table); }
    };
    // Position + 1 in Entries per 24-bit colour; 0 for a colour not met yet.
    // Zero pages are mapped lazily, so a set with few colours touches little.
    std::unique_ptr<std::uint32_t[], FreeTable> positions_;
};

}  // namespace tintora::cli
