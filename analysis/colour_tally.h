#pragma once
// The distinct-colour tally: every colour of a map with its pixel count, in
// the order of first appearance in a row-by-row walk. Colours are told apart
// by red, green and blue; each entry keeps the first pixel word met.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/colour_count.h"
#include "common/pixmap.h"
#include "common/zeroed_block.h"

namespace tintora {

class TColourTally {
public:
    TColourTally();
    ~TColourTally();
    TColourTally(const TColourTally&) = delete;
    TColourTally& operator=(const TColourTally&) = delete;

    // Room for this many distinct colours before the first row.
    void Reserve(std::size_t colours);
    void AddRow(const TPixel* pixels, std::size_t count);
    void AddRow(TConstPixelRowRef row) { AddRow(row.data(), row.size()); }
    std::size_t DistinctCount() const { return distinct_; }
    // The entries in first-appearance order, built on up to two threads.
    std::vector<TColourCount> Entries(unsigned threads = 2) const;

    // Tallies of consecutive parts of one walk, earliest first, merged into
    // the entries of the whole walk, on up to two threads.
    static std::vector<TColourCount> MergedEntries(const TColourTally* parts, std::size_t count,
                                                   unsigned threads = 2);

private:
    friend class TRowWalkTally;

    // A row for its first sightings alone, or for its pixels' counts alone.
    void SeeRow(const TPixel* pixels, std::size_t count);
    void FileRow(const TPixel* pixels, std::size_t count);
    template <bool See, bool File>
    void Walk(const TPixel* pixels, std::size_t count);
    // The first sightings of parts, their pixels as filed by other tallies
    // (of the same rows).
    static std::vector<TColourCount> MergedEntries(const TColourTally* parts, std::size_t count,
                                                   const std::vector<const TColourTally*>& filed,
                                                   unsigned threads);

    // Pixels are kept partitioned by red, the colour's high byte, as their
    // green and blue: each part is then counted with a 256 KiB table that
    // stays in the cache, where one counter per 24-bit colour (64 MiB) made
    // every pixel of a many-coloured picture a trip to memory.
    static constexpr std::size_t kParts = 256;
    struct TPart {
        std::vector<std::uint16_t*> Chunks;
        std::uint16_t* Next = nullptr;
        std::uint16_t* End = nullptr;
    };
    void NewChunk(TPart& part);
    std::size_t PixelsIn(const TPart& part) const;

    // One bit per 24-bit colour (2 MiB): seen before or not.
    TZeroedBlock seen_;
    // Room for every colour there is, reserved and touched only as used.
    TZeroedBlock firstBlock_;
    TPixel* firstPixels_;
    std::size_t distinct_ = 0;
    TPart parts_[kParts];
    // The parts' chunks are cut from these in turn.
    std::vector<TZeroedBlock> chunkBlocks_;
    std::size_t chunksLeft_ = 0;
};

// The whole tally of a map; with threads > 1 the rows are shared out.
// walked, when given, is called once the map has been read for the last
// time, so that a caller can let it go before the entries are built.
std::vector<TColourCount> TallyColours(const TPixmap& map, unsigned threads = 2,
                                       const std::function<void()>& walked = {});

// The number of distinct colours alone: no order, no counts.
std::size_t CountDistinctColours(const TPixmap& map, unsigned threads = 2);

// Pixels whose red, green and blue equal the target's: one pass, no allocation.
std::uint32_t CountColour(const TPixmap& map, TPixel target);

}  // namespace tintora
