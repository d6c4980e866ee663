#include "analysis/colour_tally.h"

#include <algorithm>
#include <array>
#include <bit>

#include "common/threading.h"

namespace tintora {

namespace {

constexpr std::size_t kColourCount = std::size_t{1} << 24;
constexpr std::size_t kSeenWords = kColourCount / 64;
constexpr std::size_t kSeenBytes = kSeenWords * sizeof(std::uint64_t);
constexpr TPixel kRGBMask = 0x00FFFFFFu;
// Pixels kept per chunk of a part: 4 KiB, so that the 256 parts' unfilled
// last chunks hold little fresh memory, which costs more than anything here
// to come by; large enough that starting a chunk is rare.
constexpr std::size_t kChunkPixels = 2048;

// Chunks are cut from blocks this large: pages not yet used cost nothing.
constexpr std::size_t kChunksPerBlock = 16384;

}  // namespace

TColourTally::TColourTally()
    : seen_(kSeenBytes),
      firstBlock_((kColourCount + 1) * sizeof(TPixel)),  // + 1: see AddRow
      firstPixels_(static_cast<TPixel*>(firstBlock_.data())) {}

TColourTally::~TColourTally() = default;

void TColourTally::Reserve(std::size_t) {}

void TColourTally::NewChunk(TPart& part) {
    if (chunksLeft_ == 0) {
        chunkBlocks_.emplace_back(kChunksPerBlock * kChunkPixels * sizeof(std::uint16_t));
        chunksLeft_ = kChunksPerBlock;
    }
    std::uint16_t* chunk = static_cast<std::uint16_t*>(chunkBlocks_.back().data()) +
                           (kChunksPerBlock - chunksLeft_) * kChunkPixels;
    --chunksLeft_;
    part.Chunks.push_back(chunk);
    part.Next = chunk;
    part.End = chunk + kChunkPixels;
}

std::size_t TColourTally::PixelsIn(const TPart& part) const {
    if (part.Chunks.empty()) return 0;
    return (part.Chunks.size() - 1) * kChunkPixels +
           static_cast<std::size_t>(part.Next - part.Chunks.back());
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
        // word is written always and kept only when new.
        firsts[distinct] = p;
        distinct += (word & bit) == 0;
        word |= bit;
    };
    auto file = [&](TPixel p) {
        TPart& part = parts_[(p >> 16) & 0xFF];
        if (part.Next == part.End) NewChunk(part);
        *part.Next++ = static_cast<std::uint16_t>(p);
    };
    // Four pixels of one colour, common in pictures with areas of a colour,
    // are seen once and filed at once.
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const TPixel p = pixels[i];
        if ((((p ^ pixels[i + 1]) | (p ^ pixels[i + 2]) | (p ^ pixels[i + 3])) & kRGBMask) == 0) {
            if constexpr (See) see(p);
            if constexpr (File) {
                TPart& part = parts_[(p >> 16) & 0xFF];
                if (part.End - part.Next >= 4) {
                    const auto gb = static_cast<std::uint16_t>(p);
                    part.Next[0] = gb;
                    part.Next[1] = gb;
                    part.Next[2] = gb;
                    part.Next[3] = gb;
                    part.Next += 4;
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

void TColourTally::AddRow(const TPixel* pixels, std::size_t count) { Walk<true, true>(pixels, count); }
void TColourTally::SeeRow(const TPixel* pixels, std::size_t count) { Walk<true, false>(pixels, count); }
void TColourTally::FileRow(const TPixel* pixels, std::size_t count) { Walk<false, true>(pixels, count); }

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

// The colours of the whole walk, numbered by colour value: a colour's number
// is the count of seen bits before its own, read from a running sum per
// bitset word. Counts are filed under these numbers, so they are written in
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
// (when given) lacks, at out and on, stopping at end. Counts are read in an
// order that jumps all over them, so each is fetched some entries ahead.
TINTORA_WITH_POPCNT
void FillEntries(const TPixel* first, const TPixel* last, const std::uint64_t* earlier,
                 const TColourNumbers& numbers, const std::uint32_t* counts, TColourCount* out,
                 TColourCount* end) {
    constexpr std::ptrdiff_t kAhead = 32;
    for (const TPixel* p = first; p != last; ++p) {
        if (last - p > kAhead) __builtin_prefetch(counts + numbers.Of(p[kAhead] & kRGBMask));
        const TPixel rgb = *p & kRGBMask;
        if (earlier != nullptr && HasColour(earlier, rgb)) continue;
        if (out == end) break;  // cannot happen: the unions counted these
        *out++ = {*p, counts[numbers.Of(rgb)]};
    }
}

}  // namespace

std::vector<TColourCount> TColourTally::MergedEntries(const TColourTally* parts, std::size_t count,
                                                      unsigned threads) {
    std::vector<const TColourTally*> filed(count);
    for (std::size_t k = 0; k < count; ++k) filed[k] = &parts[k];
    return MergedEntries(parts, count, filed, threads);
}

std::vector<TColourCount> TColourTally::MergedEntries(const TColourTally* parts, std::size_t count,
                                                      const std::vector<const TColourTally*>& filed,
                                                      unsigned threads) {
    if (count == 0) return {};
    // seenUpTo[k]: the colours met in parts 0..k. A first sighting of part k
    // is new to the walk unless seenUpTo[k - 1] has it; the last holds every
    // colour. Only the words of reds some part met are ever touched.
    bool redsMet[kParts] = {};
    for (const TColourTally* tally : filed) {
        for (std::size_t red = 0; red < kParts; ++red) redsMet[red] |= !tally->parts_[red].Chunks.empty();
    }
    std::vector<TZeroedBlock> unions(count);
    std::vector<const std::uint64_t*> seenUpTo(count);
    std::vector<std::size_t> newBefore(count + 1, 0);  // entries of the parts before k
    seenUpTo[0] = static_cast<const std::uint64_t*>(parts[0].seen_.data());
    newBefore[1] = parts[0].distinct_;
    for (std::size_t k = 1; k < count; ++k) {
        unions[k] = TZeroedBlock(kSeenBytes);
        auto* both = static_cast<std::uint64_t*>(unions[k].data());
        const auto* own = static_cast<const std::uint64_t*>(parts[k].seen_.data());
        std::size_t met = 0;
        for (std::size_t red = 0; red < kParts; ++red) {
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

    // The count of every colour, by colour number: each red is counted with
    // a 64 Ki-entry table over the green and blue filed under it.
    TZeroedBlock countBlock(total * sizeof(std::uint32_t));
    auto* counts = static_cast<std::uint32_t*>(countBlock.data());
    const std::uint64_t* allSeen = seenUpTo[count - 1];
    // Per thread two tables, for the even and odd pixels of a run: a picture
    // of few colours increments the same counter over and over, and each
    // increment waits for the one before it in the same table.
    // They come zeroed, and each red leaves them zero again behind its colours.
    constexpr std::size_t kTable = std::size_t{1} << 16;
    const TZeroedBlock tableBlock(LanesFor(kParts, threads) * 2 * kTable * sizeof(std::uint32_t));
    ShareOut(kParts, threads, [&](std::size_t red, unsigned lane) {
        if (!redsMet[red]) return;
        std::uint32_t* even = static_cast<std::uint32_t*>(tableBlock.data()) + lane * 2 * kTable;
        std::uint32_t* odd = even + kTable;
        for (const TColourTally* tally : filed) {
            const TPart& part = tally->parts_[red];
            const std::size_t pixels = tally->PixelsIn(part);
            for (std::size_t c = 0; c * kChunkPixels < pixels; ++c) {
                const std::uint16_t* chunk = part.Chunks[c];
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

    // The entries: each part's first sightings that are new to the walk, in
    // their order, after the earlier parts' entries. A lone part is built
    // in two halves.
    std::vector<TColourCount> entries;
    entries.reserve(total);
    PrepareForWriting(entries.data(), total * sizeof(TColourCount));
    entries.resize(total);
    struct TSpan {
        std::size_t Part, From, To, At;
    };
    std::vector<TSpan> spans;
    if (count == 1) {
        const std::size_t half = parts[0].distinct_ / 2;
        spans = {{0, 0, half, 0}, {0, half, parts[0].distinct_, half}};
    } else {
        for (std::size_t k = 0; k < count; ++k) spans.push_back({k, 0, parts[k].distinct_, newBefore[k]});
    }
    ShareOut(spans.size(), threads, [&](std::size_t s, unsigned) {
        const TSpan& span = spans[s];
        const TPixel* firsts = parts[span.Part].firstPixels_;
        const std::uint64_t* earlier = span.Part == 0 ? nullptr : seenUpTo[span.Part - 1];
        FillEntries(firsts + span.From, firsts + span.To, earlier, numbers, counts,
                    entries.data() + span.At, entries.data() + newBefore[span.Part + 1]);
    });
    return entries;
}

std::vector<TColourCount> TColourTally::Entries(unsigned threads) const {
    return MergedEntries(this, 1, threads);
}

std::vector<TColourCount> TallyColours(const TPixmap& map, unsigned threads,
                                       const std::function<void()>& walked) {
    const std::size_t height = map.size();
    const std::size_t width = map.width();
    const std::size_t parts = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(height, 1));
    std::vector<TColourTally> tallies(parts);
    ShareOut(parts, static_cast<unsigned>(parts), [&](std::size_t k, unsigned) {
        const std::size_t from = height * k / parts;
        const std::size_t to = height * (k + 1) / parts;
        tallies[k].AddRow(map.data() + from * width, (to - from) * width);
    });
    if (walked) walked();
    return TColourTally::MergedEntries(tallies.data(), parts, threads);
}

std::size_t CountDistinctColours(const TPixmap& map, unsigned threads) {
    const std::size_t total = map.size() * map.width();
    const std::size_t parts = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1));
    std::vector<TZeroedBlock> seen(parts);
    auto mark = [&](std::size_t k) {
        seen[k] = TZeroedBlock(kSeenBytes);
        auto* bits = static_cast<std::uint64_t*>(seen[k].data());
        const TPixel* pixels = map.data();
        const std::size_t to = total * (k + 1) / parts;
        for (std::size_t i = total * k / parts; i < to; ++i) {
            const TPixel rgb = pixels[i] & kRGBMask;
            bits[rgb >> 6] |= std::uint64_t{1} << (rgb & 63);
        }
    };
    ShareOut(parts, static_cast<unsigned>(parts), [&](std::size_t k, unsigned) { mark(k); });
    // Folded into the first part's bits; a lone part is counted against itself.
    auto* all = static_cast<std::uint64_t*>(seen[0].data());
    std::size_t distinct = UniteWords(all, all, all, kSeenWords);
    for (std::size_t k = 1; k < parts; ++k) {
        distinct = UniteWords(all, static_cast<const std::uint64_t*>(seen[k].data()), all, kSeenWords);
    }
    return distinct;
}

std::uint32_t CountColour(const TPixmap& map, TPixel target) {
    std::uint32_t count = 0;
    const TPixel* pixels = map.data();
    const std::size_t total = map.size() * map.width();
    for (std::size_t i = 0; i < total; ++i) count += SameRGB(pixels[i], target) ? 1u : 0u;
    return count;
}

}  // namespace tintora
