#include "analysis/colour_tally.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <thread>

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr std::size_t kColourCount = std::size_t{1} << 24;
constexpr std::size_t kSeenWords = kColourCount / 64;
constexpr std::size_t kSeenBytes = kSeenWords * sizeof(std::uint64_t);
constexpr TPixel kRGBMask = 0x00FFFFFFu;
// Pixels kept per chunk of a part: 32 KiB, small next to a picture, large
// enough that starting a chunk is rare.
constexpr std::size_t kChunkPixels = 16384;
constexpr std::uint32_t kDropped = 0xFFFFFFFFu;

void AdviseHugePages(void* start, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto from = (reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

// Chunks are cut from blocks this large: pages not yet used cost nothing.
constexpr std::size_t kChunksPerBlock = 2048;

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

void TColourTally::AddRow(const TPixel* pixels, std::size_t count) {
    std::uint64_t* seen = static_cast<std::uint64_t*>(seen_.data());
    TPixel* firsts = firstPixels_;
    std::size_t distinct = distinct_;
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel p = pixels[i];
        const TPixel rgb = p & kRGBMask;
        std::uint64_t& word = seen[rgb >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (rgb & 63);
        // Without a branch: a many-coloured picture meets a new colour at
        // every few pixels, too often and too irregularly to predict. The
        // word is written always and kept only when new.
        firsts[distinct] = p;
        distinct += (word & bit) == 0;
        word |= bit;
        TPart& part = parts_[rgb >> 16];
        if (part.Next == part.End) NewChunk(part);
        *part.Next++ = static_cast<std::uint16_t>(rgb);
    }
    distinct_ = distinct;
}

std::vector<TColourCount> TColourTally::MergedEntries(const TColourTally* parts,
                                                      std::size_t count) {
    if (count == 0) return {};
    // A colour belongs to the earliest part that met it; later parts' first
    // sightings of it are dropped, and the rest are numbered after the
    // earlier parts' entries.
    // Working lists come zeroed from the kernel on huge pages: no clearing
    // pass and few page faults for millions of entries.
    std::vector<TZeroedBlock> placeBlocks(count);
    std::vector<const std::uint32_t*> places(count, nullptr);
    std::size_t total = parts[0].distinct_;
    if (count > 1) {
        const auto* first = static_cast<const std::uint64_t*>(parts[0].seen_.data());
        std::vector<std::uint64_t> earlier(first, first + kSeenWords);
        for (std::size_t k = 1; k < count; ++k) {
            const TPixel* firsts = parts[k].firstPixels_;
            placeBlocks[k] = TZeroedBlock(parts[k].distinct_ * sizeof(std::uint32_t));
            auto* place = static_cast<std::uint32_t*>(placeBlocks[k].data());
            places[k] = place;
            for (std::size_t i = 0; i < parts[k].distinct_; ++i) {
                const TPixel rgb = firsts[i] & kRGBMask;
                const bool met = (earlier[rgb >> 6] >> (rgb & 63)) & 1;
                place[i] = met ? kDropped : static_cast<std::uint32_t>(total++);
            }
            if (k + 1 < count) {
                const auto* seen = static_cast<const std::uint64_t*>(parts[k].seen_.data());
                for (std::size_t w = 0; w < kSeenWords; ++w) earlier[w] |= seen[w];
            }
        }
    }

    // Each part's first sightings, grouped by red in first-appearance order.
    std::vector<TZeroedBlock> byRed(count);
    std::vector<std::array<std::uint32_t, kParts + 1>> redStart(count);
    for (std::size_t k = 0; k < count; ++k) {
        const TPixel* firsts = parts[k].firstPixels_;
        const std::size_t n = parts[k].distinct_;
        std::array<std::uint32_t, kParts + 1>& start = redStart[k];
        start.fill(0);
        for (std::size_t i = 0; i < n; ++i) ++start[((firsts[i] >> 16) & 0xFF) + 1];
        for (std::size_t red = 0; red < kParts; ++red) start[red + 1] += start[red];
        std::array<std::uint32_t, kParts> next;
        std::copy(start.begin(), start.end() - 1, next.begin());
        byRed[k] = TZeroedBlock(n * sizeof(std::uint32_t));
        auto* ranks = static_cast<std::uint32_t*>(byRed[k].data());
        for (std::size_t i = 0; i < n; ++i) {
            ranks[next[(firsts[i] >> 16) & 0xFF]++] = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<TColourCount> entries;
    entries.reserve(total);
    // Before a page of the list is touched: huge pages where the kernel has them.
    AdviseHugePages(entries.data(), total * sizeof(TColourCount));
    entries.resize(total);
    auto countReds = [&](std::size_t firstRed, std::size_t step) {
        // Zeroed once; each red leaves it zero again behind its colours.
        std::vector<std::uint32_t> table(std::size_t{1} << 16, 0);
        for (std::size_t red = firstRed; red < kParts; red += step) {
            for (std::size_t k = 0; k < count; ++k) {
                const TPart& part = parts[k].parts_[red];
                const std::size_t pixels = parts[k].PixelsIn(part);
                for (std::size_t c = 0; c * kChunkPixels < pixels; ++c) {
                    const std::uint16_t* chunk = part.Chunks[c];
                    const std::size_t n = std::min(kChunkPixels, pixels - c * kChunkPixels);
                    for (std::size_t i = 0; i < n; ++i) ++table[chunk[i]];
                }
            }
            for (std::size_t k = 0; k < count; ++k) {
                const TPixel* firsts = parts[k].firstPixels_;
                const std::uint32_t* place = places[k];
                const auto* ranks = static_cast<const std::uint32_t*>(byRed[k].data());
                for (std::uint32_t i = redStart[k][red]; i < redStart[k][red + 1]; ++i) {
                    const std::uint32_t rank = ranks[i];
                    const TPixel p = firsts[rank];
                    std::uint32_t& counter = table[p & 0xFFFFu];
                    const std::uint32_t at = place == nullptr ? rank : place[rank];
                    if (at != kDropped) entries[at] = {p, counter};
                    counter = 0;
                }
            }
        }
    };
    if (count > 1) {
        std::thread helper(countReds, 1, 2);
        countReds(0, 2);
        helper.join();
    } else {
        countReds(0, 1);
    }
    return entries;
}

std::vector<TColourCount> TColourTally::Entries() const { return MergedEntries(this, 1); }

std::vector<TColourCount> TallyColours(const TPixmap& map, unsigned threads,
                                       const std::function<void()>& walked) {
    const std::size_t height = map.size();
    const std::size_t width = map.width();
    const std::size_t parts = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(height, 1));
    std::vector<TColourTally> tallies(parts);
    auto walk = [&](std::size_t k) {
        const std::size_t from = height * k / parts;
        const std::size_t to = height * (k + 1) / parts;
        tallies[k].AddRow(map.data() + from * width, (to - from) * width);
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(walk, k);
    walk(0);
    for (std::thread& helper : helpers) helper.join();
    if (walked) walked();
    return TColourTally::MergedEntries(tallies.data(), parts);
}

std::size_t CountDistinctColours(const TPixmap& map, unsigned threads) {
    const std::size_t total = map.size() * map.width();
    const std::size_t parts = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(total, 1));
    std::vector<std::vector<std::uint64_t>> seen(parts);
    auto mark = [&](std::size_t k) {
        std::vector<std::uint64_t>& bits = seen[k];
        bits.assign(kSeenWords, 0);
        const TPixel* pixels = map.data();
        const std::size_t to = total * (k + 1) / parts;
        for (std::size_t i = total * k / parts; i < to; ++i) {
            const TPixel rgb = pixels[i] & kRGBMask;
            bits[rgb >> 6] |= std::uint64_t{1} << (rgb & 63);
        }
    };
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < parts; ++k) helpers.emplace_back(mark, k);
    mark(0);
    for (std::thread& helper : helpers) helper.join();
    std::size_t distinct = 0;
    for (std::size_t w = 0; w < kSeenWords; ++w) {
        std::uint64_t word = 0;
        for (const std::vector<std::uint64_t>& bits : seen) word |= bits[w];
        distinct += static_cast<std::size_t>(std::popcount(word));
    }
    return distinct;
}

namespace {

// The longest line: "(255, 255, 255): 4294967295\n".
constexpr std::size_t kMaxColourLine = 28;

// Decimal digits of 0..255, so a colour line costs three copies, not three
// divisions loops.
struct TByteDigits {
    char text[256][4];
    std::uint8_t length[256];
    constexpr TByteDigits() : text{}, length{} {
        for (int v = 0; v < 256; ++v) {
            int n = 0;
            if (v >= 100) text[v][n++] = static_cast<char>('0' + v / 100);
            if (v >= 10) text[v][n++] = static_cast<char>('0' + v / 10 % 10);
            text[v][n++] = static_cast<char>('0' + v % 10);
            length[v] = static_cast<std::uint8_t>(n);
        }
    }
};
constexpr TByteDigits kByteDigits;

char* PutByte(char* out, std::uint8_t value) {
    std::memcpy(out, kByteDigits.text[value], 4);
    return out + kByteDigits.length[value];
}

char* PutCount(char* out, std::uint32_t value) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Writes one line at out, which has room for kMaxColourLine characters.
char* PutColourLine(char* out, const TColourCount& entry) {
    *out++ = '(';
    out = PutByte(out, PixelRed(entry.Colour));
    *out++ = ',';
    *out++ = ' ';
    out = PutByte(out, PixelGreen(entry.Colour));
    *out++ = ',';
    *out++ = ' ';
    out = PutByte(out, PixelBlue(entry.Colour));
    *out++ = ')';
    *out++ = ':';
    *out++ = ' ';
    out = PutCount(out, entry.Count);
    *out++ = '\n';
    return out;
}

}  // namespace

void WriteAnalysisText(std::size_t distinctColours, const TColourCount* entries, std::size_t count,
                       const TTextSink& sink) {
    const std::string heading =
        "Numer of distinct colours: " + std::to_string(distinctColours) + "\n\n";
    sink(heading.data(), heading.size());
    // Lines are written through a pointer into a small buffer that stays in
    // the cache; the slack lets PutByte copy whole 4-byte cells.
    constexpr std::size_t kChunk = 64 * 1024;
    char buffer[kChunk + kMaxColourLine + 4];
    char* out = buffer;
    for (std::size_t i = 0; i < count; ++i) {
        out = PutColourLine(out, entries[i]);
        if (static_cast<std::size_t>(out - buffer) >= kChunk) {
            sink(buffer, static_cast<std::size_t>(out - buffer));
            out = buffer;
        }
    }
    if (out != buffer) sink(buffer, static_cast<std::size_t>(out - buffer));
}

std::string AnalysisText(const std::vector<TColourCount>& tally) {
    std::string text;
    // Room for the longest lines, reserved but not filled: only what is
    // written is ever touched.
    text.reserve(64 + tally.size() * kMaxColourLine);
    // A listing of millions of lines is tens of megabytes: on huge pages it
    // is written without a page fault every 4 KiB.
    AdviseHugePages(text.data(), text.capacity());
    WriteAnalysisText(tally.size(), tally.data(), tally.size(),
                      [&text](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

std::uint32_t CountColour(const TPixmap& map, TPixel target) {
    std::uint32_t count = 0;
    const TPixel* pixels = map.data();
    const std::size_t total = map.size() * map.width();
    for (std::size_t i = 0; i < total; ++i) count += SameRGB(pixels[i], target) ? 1u : 0u;
    return count;
}

}  // namespace tintora
