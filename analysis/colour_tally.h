#pragma once
// The distinct-colour tally: every colour of a map with its pixel count, in
// the order of first appearance in a row-by-row walk. Colours are told apart
// by red, green and blue; each entry keeps the first pixel word met.
// docs/tally.md explains how, and what a change must keep.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/analysis_text.h"  // the callers write the tally out with it
#include "analysis/colour_count.h"
#include "common/pixel_row_sink.h"
#include "common/pixmap.h"
#include "common/zeroed_block.h"

namespace tintora {

// Words of the tally, used alike in the code, the tests and docs/tally.md:
// a band is a run of consecutive rows that one TColourTally walks (rows are
// shared out between threads in bands, earliest first); a red bucket holds
// the green and blue of the pixels of one red value that a tally filed; a
// first sighting is the pixel word with which a band met a colour first.
class TColourTally {
public:
    TColourTally();
    ~TColourTally();
    TColourTally(const TColourTally&) = delete;
    TColourTally& operator=(const TColourTally&) = delete;

    void AddRow(const TPixel* pixels, std::size_t count);
    void AddRow(TConstPixelRowRef row) { AddRow(row.data(), row.size()); }
    std::size_t DistinctCount() const { return distinct_; }
    // The entries in first-appearance order, built on up to two threads.
    std::vector<TColourCount> Entries(unsigned threads = 2) const;

    // The tallies of consecutive bands of one walk, earliest first, merged
    // into the entries of the whole walk, on up to two threads.
    static std::vector<TColourCount> MergedEntries(const TColourTally* bands, std::size_t count,
                                                   unsigned threads = 2);

private:
    friend class TRowWalkTally;

    // A row for its first sightings alone, or for filing its pixels alone.
    void SeeRow(const TPixel* pixels, std::size_t count);
    void FileRow(const TPixel* pixels, std::size_t count);
    template <bool See, bool File>
    void Walk(const TPixel* pixels, std::size_t count);
    // The first sightings of bands, their pixels as filed by other tallies
    // (filers), which walked the same rows between them. Once stop (when
    // given) is set, it gives up between two of its steps with EAbort.
    static std::vector<TColourCount> MergedEntries(const TColourTally* bands, std::size_t count,
                                                   const std::vector<const TColourTally*>& filers,
                                                   unsigned threads,
                                                   const std::atomic<bool>* stop = nullptr);

    // Pixels are filed in red buckets, one per red value (the colour's high
    // byte), as their green and blue: each bucket is then counted with a
    // 256 KiB table that stays in the cache, where one counter per 24-bit
    // colour (64 MiB) made every pixel of a many-coloured picture a trip to
    // memory.
    static constexpr std::size_t kRedBuckets = 256;
    struct TRedBucket {
        std::vector<std::uint16_t*> Chunks;
        std::uint16_t* Next = nullptr;
        std::uint16_t* End = nullptr;
    };
    void NewChunk(TRedBucket& bucket);
    std::size_t PixelsIn(const TRedBucket& bucket) const;

    // One bit per 24-bit colour (2 MiB): seen before or not.
    TZeroedBlock seen_;
    // The first sightings, in order: room for every colour there is, and one
    // more (see Walk), reserved and touched only as used.
    TZeroedBlock firstBlock_;
    TPixel* firstPixels_;
    std::size_t distinct_ = 0;
    TRedBucket redBuckets_[kRedBuckets];
    // The buckets' chunks are cut from these in turn.
    std::vector<TZeroedBlock> chunkBlocks_;
    std::size_t chunksLeft_ = 0;
};

// How a map is tallied. BySize tallies a map of up to kOnePassPixels pixels
// in one pass on the calling thread (analysis/one_pass_tally.h), a larger
// one in red buckets on up to threads threads; the tests and the fuzz target
// name a method to hold each to the same result.
enum class TTallyMethod { BySize, OnePass, RedBuckets };
inline constexpr std::size_t kOnePassPixels = std::size_t{1} << 16;

// The whole tally of a map; with threads > 1 the rows are shared out in bands.
// walked, when given, is called once the map has been read for the last
// time, so that a caller can let it go before the entries are built.
std::vector<TColourCount> TallyColours(const TPixmap& map, unsigned threads = 2,
                                       const std::function<void()>& walked = {},
                                       TTallyMethod method = TTallyMethod::BySize);

// The number of distinct colours alone: no order, no counts.
std::size_t CountDistinctColours(const TPixmap& map, unsigned threads = 2,
                                 TTallyMethod method = TTallyMethod::BySize);

// The number of distinct colours of a picture handed over row by row: the
// same as CountDistinctColours of its map, on the decoder's thread. It
// takes pictures of more than kOnePassPixels; smaller ones are counted from
// their map, with less memory than its bitset.
class TDistinctColourCounter final : public TPixelRowSink {
public:
    bool Takes(std::uint32_t width, std::uint32_t height) override;
    void TakeRow(const TPixel* pixels, std::size_t count) override;
    std::size_t Count() const;

private:
    TZeroedBlock seen_;  // one bit per 24-bit colour
};

// Pixels whose red, green and blue equal the target's: one pass, no allocation.
std::uint32_t CountColour(const TPixmap& map, TPixel target);

}  // namespace tintora
