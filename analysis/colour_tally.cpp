#include "analysis/colour_tally.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>

#include "analysis/one_pass_tally.h"
#include "common/threading.h"
#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr std::size_t kColourCount = std::size_t{1} << 24;
constexpr std::size_t kSeenWords = kColourCount / 64;
constexpr std::size_t kSeenBytes = kSeenWords * sizeof(std::uint64_t);
constexpr TPixel kRGBMask = 0x00FFFFFFu;
// Pixels kept per chunk of a red bucket: 4 KiB, so that the 256 buckets'
// unfilled last chunks hold little fresh memory, which costs more than anything here
// to come by; large enough that starting a chunk is rare.
constexpr std::size_t kChunkPixels = 2048;

// Chunks are cut from blocks this large: pages not yet used cost nothing.
constexpr std::size_t kChunksPerBlock = 16384;

}  // namespace

TColourTally::TColourTally()
    : seen_(kSeenBytes),
      firstBlock_((kColourCount + 1) * sizeof(TPixel)),  // + 1: see Walk
      firstPixels_(static_cast<TPixel*>(firstBlock_.data())) {}

TColourTally::~TColourTally() = default;

void TColourTally::NewChunk(TRedBucket& bucket) {
    if (chunksLeft_ == 0) {
        chunkBlocks_.emplace_back(kChunksPerBlock * kChunkPixels * sizeof(std::uint16_t));
        chunksLeft_ = kChunksPerBlock;
    }
    std::uint16_t* chunk = static_cast<std::uint16_t*>(chunkBlocks_.back().data()) +
                           (kChunksPerBlock - chunksLeft_) * kChunkPixels;
    --chunksLeft_;
    bucket.Chunks.push_back(chunk);
    bucket.Next = chunk;
    bucket.End = chunk + kChunkPixels;
}

std::size_t TColourTally::PixelsIn(const TRedBucket& bucket) const {
    if (bucket.Chunks.empty()) return 0;
    return (bucket.Chunks.size() - 1) * kChunkPixels +
           static_cast<std::size_t>(bucket.Next - bucket.Chunks.back());
}

template <bool See, bool File>
void TColourTally::Walk(const TPixel* pixels, std::size_t count) {
    std::uint64_t* seen = static_cast<std::uint64_t*>(seen_.data());
    TPixel* firsts = firstPixels_;
    std::size_t distinct = distinct_;
    auto see = [&](TPixel p) {
        const TPixel rgb = p & kRGBMask;
        std::uint64_t& word = seen[rgb >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
        // Without a branch: a many-coloured picture meets a new colour at
        // every few pixels, too often and too irregularly to predict. The
        // word is written always (hence the one spare place after the last
        // colour) and kept only when new.
        firsts[distinct] = p;
        distinct += (word & bit) == 0;
        word |= bit;
    };
    auto file = [&](TPixel p) {
        TRedBucket& bucket = redBuckets_[(p >> 16) & 0xFF];
        if (bucket.Next == bucket.End) NewChunk(bucket);
        *bucket.Next++ = static_cast<std::uint16_t>(p);
    };
    // Four pixels of one colour, common in pictures with areas of a colour,
    // are seen once and filed at once.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const TPixel p = pixels[i];
        if ((((p ^ pixels[i + 1]) | (p ^ pixels[i + 2]) | (p ^ pixels[i + 3])) & kRGBMask) == 0) {
            if constexpr (See) see(p);
            if constexpr (File) {
                TRedBucket& bucket = redBuckets_[(p >> 16) & 0xFF];
                if (bucket.End - bucket.Next >= 4) {
                    const auto gb = static_cast<std::uint16_t>(p);
                    bucket.Next[0] = gb;
                    bucket.Next[1] = gb;
                    bucket.Next[2] = gb;
                    bucket.Next[3] = gb;
                    bucket.Next += 4;
                } else {
                    for (int k = 0; k < 4; ++k) file(p);
                }
            }
            continue;
        }
        for (std::size_t k = i; k < i + 4; ++k) {
            if constexpr (See) see(pixels[k]);
            if constexpr (File) file(pixels[k]);
        }
    }
    for (; i < count; ++i) {
        if constexpr (See) see(pixels[i]);
        if constexpr (File) file(pixels[i]);
    }
    distinct_ = distinct;
}

void TColourTally::AddRow(const TPixel* pixels, std::size_t count) {
    Walk<true, true>(pixels, count);
}
void TColourTally::SeeRow(const TPixel* pixels, std::size_t count) {
    Walk<true, false>(pixels, count);
}
void TColourTally::FileRow(const TPixel* pixels, std::size_t count) {
    Walk<false, true>(pixels, count);
}

namespace {

#if defined(__x86_64__) && defined(__GNUC__) && !defined(TINTORA_NO_TARGET_CLONES)
// Colours are numbered and counted by set bits: with the instruction where
// the processor has it, a library call per word where it has not. (Builds
// that cannot have a resolver, such as ThreadSanitizer's, take the latter.)
#define TINTORA_WITH_POPCNT [[gnu::target_clones("popcnt", "default")]]
#else
#define TINTORA_WITH_POPCNT
#endif

bool HasColour(const std::uint64_t* bits, TPixel rgb) { return (bits[rgb >> 6] >> (rgb & 63)) & 1; }

// before[w] = first + the bits set in words[0 .. w); returns the sum of all.
TINTORA_WITH_POPCNT
std::uint32_t NumberWords(const std::uint64_t* words, std::size_t count, std::uint32_t first,
                          std::uint32_t* before) {
    for (std::size_t w = 0; w < count; ++w) {
        before[w] = first;
        first += static_cast<std::uint32_t>(std::popcount(words[w]));
    }
    return first;
}

// out = a | b, word by word; returns the bits set in out.
TINTORA_WITH_POPCNT
std::size_t UniteWords(const std::uint64_t* a, const std::uint64_t* b, std::uint64_t* out,
                       std::size_t count) {
    std::size_t bits = 0;
    for (std::size_t w = 0; w < count; ++w) {
        out[w] = a[w] | b[w];
        bits += static_cast<std::size_t>(std::popcount(out[w]));
    }
    return bits;
}

// The bits set in the union of sets, each of kSeenWords words, read only:
// a page that no band wrote is then never given memory of its own.
TINTORA_WITH_POPCNT
std::size_t CountUnitedBits(const std::vector<const std::uint64_t*>& sets) {
    std::size_t bits = 0;
    if (sets.size() == 1) {
        for (std::size_t w = 0; w < kSeenWords; ++w) {
            bits += static_cast<std::size_t>(std::popcount(sets[0][w]));
        }
        return bits;
    }
    for (std::size_t w = 0; w < kSeenWords; ++w) {
        std::uint64_t united = 0;
        for (const std::uint64_t* set : sets) united |= set[w];
        bits += static_cast<std::size_t>(std::popcount(united));
    }
    return bits;
}

// The colours of the whole walk, numbered by colour value: a colour's number
// is the count of seen bits before its own, read from a running sum per
// bitset word. Counts are stored under these numbers, so they are written in
// order, and a first sighting finds its count by one lookup.
class TColourNumbers {
public:
    TColourNumbers(const std::uint64_t* seen, const bool* redsMet)
        : seen_(seen), before_(kSeenWords * sizeof(std::uint32_t)) {
        auto* before = static_cast<std::uint32_t*>(before_.data());
        std::uint32_t total = 0;
        for (std::size_t red = 0; red < kRedCount; ++red) {
            redStart_[red] = total;
            if (!redsMet[red]) continue;  // its words are all zero
            total = NumberWords(seen + red * kWordsPerRed, kWordsPerRed, total,
                                before + red * kWordsPerRed);
        }
        redStart_[kRedCount] = total;
    }
    std::size_t Total() const { return redStart_[kRedCount]; }
    std::uint32_t RedStart(std::size_t red) const { return redStart_[red]; }
    std::uint32_t Of(TPixel rgb) const {
        const std::uint64_t below = (std::uint64_t{1} << (rgb & 63)) - 1;
        return static_cast<const std::uint32_t*>(before_.data())[rgb >> 6] +
               static_cast<std::uint32_t>(std::popcount(seen_[rgb >> 6] & below));
    }

    static constexpr std::size_t kRedCount = 256;
    static constexpr std::size_t kWordsPerRed = kSeenWords / kRedCount;

private:
    const std::uint64_t* seen_;
    TZeroedBlock before_;
    std::array<std::uint32_t, kRedCount + 1> redStart_;
};

// Writes an entry for each first sighting in [first, last) that earlier
// (when given) lacks, into [out, end): exactly that many, as the unions
// counted them. Should the two ever disagree, a debug build stops here; a
// release build neither writes past end nor leaves an entry unset (entries
// are not cleared beforehand), so the listing stays defined if wrong.
// Counts are read in an order that jumps all over them, so each is fetched
// some entries ahead.
TINTORA_WITH_POPCNT
void FillEntries(const TPixel* first, const TPixel* last, const std::uint64_t* earlier,
                 const TColourNumbers& numbers, const std::uint32_t* counts, TColourCount* out,
                 TColourCount* end) {
    constexpr std::ptrdiff_t kAhead = 32;
    for (const TPixel* p = first; p != last; ++p) {
        if (last - p > kAhead) __builtin_prefetch(counts + numbers.Of(p[kAhead] & kRGBMask));
        const TPixel rgb = *p & kRGBMask;
        if (earlier != nullptr && HasColour(earlier, rgb)) continue;
        if (out == end) {
            assert(!"more first sightings than the unions counted");
            return;
        }
        *out++ = {*p, counts[numbers.Of(rgb)]};
    }
    assert(out == end && "fewer first sightings than the unions counted");
    std::fill(out, end, TColourCount{0, 0});
}

}  // namespace

std::vector<TColourCount> TColourTally::MergedEntries(const TColourTally* bands, std::size_t count,
                                                      unsigned threads) {
    std::vector<const TColourTally*> filers(count);
    for (std::size_t k = 0; k < count; ++k) filers[k] = &bands[k];
    return MergedEntries(bands, count, filers, threads);
}

std::vector<TColourCount> TColourTally::MergedEntries(
    const TColourTally* bands, std::size_t count, const std::vector<const TColourTally*>& filers,
    unsigned threads, const std::atomic<bool>* stop) {
    auto checkStop = [stop] {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) throw EAbort();
    };
    if (count == 0) return {};
    // Only the seen words of reds that some filer met are ever touched: the
    // others are zero in every band.
    bool redsMet[kRedBuckets] = {};
    for (const TColourTally* filer : filers) {
        for (std::size_t red = 0; red < kRedBuckets; ++red) {
            redsMet[red] |= !filer->redBuckets_[red].Chunks.empty();
        }
    }

    // Number. seenUpTo[k]: the colours met in bands 0..k. A first sighting of
    // band k is new to the walk unless seenUpTo[k - 1] has it; the last holds
    // every colour, and numbers them.
    std::vector<TZeroedBlock> unions(count);
    std::vector<const std::uint64_t*> seenUpTo(count);
    std::vector<std::size_t> newBefore(count + 1, 0);  // entries of the bands before k
    seenUpTo[0] = static_cast<const std::uint64_t*>(bands[0].seen_.data());
    newBefore[1] = bands[0].distinct_;
    for (std::size_t k = 1; k < count; ++k) {
        unions[k] = TZeroedBlock(kSeenBytes);
        auto* both = static_cast<std::uint64_t*>(unions[k].data());
        const auto* own = static_cast<const std::uint64_t*>(bands[k].seen_.data());
        std::size_t met = 0;
        for (std::size_t red = 0; red < kRedBuckets; ++red) {
            if (!redsMet[red]) continue;
            const std::size_t from = red * TColourNumbers::kWordsPerRed;
            met += UniteWords(seenUpTo[k - 1] + from, own + from, both + from,
                              TColourNumbers::kWordsPerRed);
        }
        seenUpTo[k] = both;
        newBefore[k + 1] = met;
    }
    const TColourNumbers numbers(seenUpTo[count - 1], redsMet);
    const std::size_t total = numbers.Total();

    // Count. The count of every colour, by colour number: each red bucket,
    // of every filer, is counted with a 64 Ki-entry table over green and
    // blue, and the table read out in colour order.
    TZeroedBlock countBlock(total * sizeof(std::uint32_t));
    auto* counts = static_cast<std::uint32_t*>(countBlock.data());
    const std::uint64_t* allSeen = seenUpTo[count - 1];
    // Per thread two tables, for the even and odd pixels of a run: a picture
    // of few colours increments the same counter over and over, and each
    // increment waits for the one before it in the same table.
    // They come zeroed, and each red leaves them zero again behind its colours.
    constexpr std::size_t kTable = std::size_t{1} << 16;
    const TZeroedBlock tableBlock(LanesFor(kRedBuckets, threads) * 2 * kTable *
                                  sizeof(std::uint32_t));
    checkStop();
    ShareOut(kRedBuckets, threads, [&](std::size_t red, unsigned lane) {
        if (!redsMet[red]) return;
        checkStop();
        std::uint32_t* even = static_cast<std::uint32_t*>(tableBlock.data()) + lane * 2 * kTable;
        std::uint32_t* odd = even + kTable;
        for (const TColourTally* filer : filers) {
            const TRedBucket& bucket = filer->redBuckets_[red];
            const std::size_t pixels = filer->PixelsIn(bucket);
            for (std::size_t c = 0; c * kChunkPixels < pixels; ++c) {
                const std::uint16_t* chunk = bucket.Chunks[c];
                const std::size_t n = std::min(kChunkPixels, pixels - c * kChunkPixels);
                std::size_t i = 0;
                for (; i + 1 < n; i += 2) {
                    ++even[chunk[i]];
                    ++odd[chunk[i + 1]];
                }
                if (i < n) ++even[chunk[i]];
            }
        }
        std::uint32_t* out = counts + numbers.RedStart(red);
        const std::uint64_t* words = allSeen + red * TColourNumbers::kWordsPerRed;
        for (std::size_t w = 0; w < TColourNumbers::kWordsPerRed; ++w) {
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                const std::size_t gb = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                *out++ = even[gb] + odd[gb];
                even[gb] = 0;
                odd[gb] = 0;
            }
        }
    });

    // Fill. The entries: each band's first sightings that are new to the
    // walk, in their order, after the earlier bands' entries. A lone band is
    // filled in two spans, one per half of its first sightings.
    std::vector<TColourCount> entries;
    entries.reserve(total);
    PrepareForWriting(entries.data(), total * sizeof(TColourCount));
    entries.resize(total);
    // A span's first sightings [From, To) of its band fill exactly
    // [At, Until) of the entries.
    struct TSpan {
        std::size_t Band, From, To, At, Until;
    };
    std::vector<TSpan> spans;
    if (count == 1) {
        const std::size_t distinct = bands[0].distinct_;
        const std::size_t half = distinct / 2;
        spans = {{0, 0, half, 0, half}, {0, half, distinct, half, distinct}};
    } else {
        for (std::size_t k = 0; k < count; ++k) {
            spans.push_back({k, 0, bands[k].distinct_, newBefore[k], newBefore[k + 1]});
        }
    }
    ShareOut(spans.size(), threads, [&](std::size_t s, unsigned) {
        checkStop();
        const TSpan& span = spans[s];
        const TPixel* firsts = bands[span.Band].firstPixels_;
        const std::uint64_t* earlier = span.Band == 0 ? nullptr : seenUpTo[span.Band - 1];
        FillEntries(firsts + span.From, firsts + span.To, earlier, numbers, counts,
                    entries.data() + span.At, entries.data() + span.Until);
    });
    return entries;
}

std::vector<TColourCount> TColourTally::Entries(unsigned threads) const {
    return MergedEntries(this, 1, threads);
}

namespace {

void SetColourBits(std::uint64_t* bits, const TPixel* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel rgb = pixels[i] & kRGBMask;
        bits[rgb >> 6] |= std::uint64_t{1} << (rgb & 63);
    }
}

bool TalliedInOnePass(const TPixmap& map, TTallyMethod method) {
    if (method != TTallyMethod::BySize) return method == TTallyMethod::OnePass;
    return map.size() * map.width() <= kOnePassPixels;
}

}  // namespace

std::vector<TColourCount> TallyColours(const TPixmap& map, unsigned threads,
                                       const std::function<void()>& walked, TTallyMethod method) {
    const std::size_t height = map.size();
    const std::size_t width = map.width();
    if (TalliedInOnePass(map, method)) {
        std::vector<TColourCount> entries = OnePassTally(map.data(), height * width);
        if (walked) walked();
        return entries;
    }
    const std::size_t bands = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(height, 1));
    std::vector<TColourTally> tallies(bands);
    ShareOut(bands, static_cast<unsigned>(bands), [&](std::size_t k, unsigned) {
        const std::size_t from = height * k / bands;
        const std::size_t to = height * (k + 1) / bands;
        tallies[k].AddRow(map.data() + from * width, (to - from) * width);
    });
    if (walked) walked();
    return TColourTally::MergedEntries(tallies.data(), bands, threads);
}

std::size_t CountDistinctColours(const TPixmap& map, unsigned threads, TTallyMethod method) {
    if (TalliedInOnePass(map, method)) {
        return OnePassDistinctCount(map.data(), map.size() * map.width());
    }
    // Order does not matter here, so the bands are shares of the pixels, not
    // of the rows: a picture of one long row is shared out too.
    const std::size_t total = map.size() * map.width();
    const std::size_t bands = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1));
    std::vector<TZeroedBlock> seen(bands);
    auto see = [&](std::size_t k) {
        seen[k] = TZeroedBlock(kSeenBytes);
        const std::size_t from = total * k / bands;
        SetColourBits(static_cast<std::uint64_t*>(seen[k].data()), map.data() + from,
                      total * (k + 1) / bands - from);
    };
    ShareOut(bands, static_cast<unsigned>(bands), [&](std::size_t k, unsigned) { see(k); });
    std::vector<const std::uint64_t*> sets(bands);
    for (std::size_t k = 0; k < bands; ++k) {
        sets[k] = static_cast<const std::uint64_t*>(seen[k].data());
    }
    return CountUnitedBits(sets);
}

bool TDistinctColourCounter::Takes(std::uint32_t width, std::uint32_t height) {
    if (std::uint64_t{width} * height <= kOnePassPixels) return false;
    seen_ = TZeroedBlock(kSeenBytes);
    return true;
}

void TDistinctColourCounter::TakeRow(const TPixel* pixels, std::size_t count) {
    SetColourBits(static_cast<std::uint64_t*>(seen_.data()), pixels, count);
}

std::size_t TDistinctColourCounter::Count() const {
    if (seen_.data() == nullptr) return 0;
    return CountUnitedBits({static_cast<const std::uint64_t*>(seen_.data())});
}

std::uint32_t CountColour(const TPixmap& map, TPixel target) {
    std::uint32_t count = 0;
    const TPixel* pixels = map.data();
    const std::size_t total = map.size() * map.width();
    for (std::size_t i = 0; i < total; ++i) count += SameRGB(pixels[i], target) ? 1u : 0u;
    return count;
}

}  // namespace tintora
