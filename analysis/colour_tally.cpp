#include "analysis/colour_tally.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora {

namespace {

constexpr std::size_t kColourCount = std::size_t{1} << 24;
constexpr std::size_t kTableBytes = kColourCount * sizeof(std::uint32_t);
constexpr TPixel kRGBMask = 0x00FFFFFFu;
// How many pixels ahead the counter is fetched: enough to cover a trip to
// memory at a few nanoseconds per pixel.
constexpr std::size_t kPrefetchDistance = 16;

// Anonymous pages arrive zeroed and are mapped on first touch, so a picture
// with few colours touches little of the table. Huge pages matter when it
// has millions: with 4 KiB pages nearly every counter costs a TLB miss.
std::uint32_t* MapCounterTable() {
    void* table =
        ::mmap(nullptr, kTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) throw EOutOfMemory("Not enough memory for the colour tally");
#ifdef MADV_HUGEPAGE
    ::madvise(table, kTableBytes, MADV_HUGEPAGE);
#endif
    return static_cast<std::uint32_t*>(table);
}

}  // namespace

void TColourTally::FreeTable::operator()(std::uint32_t* table) const {
    ::munmap(table, kTableBytes);
}

TColourTally::TColourTally() : counts_(MapCounterTable()) {}

TColourTally::~TColourTally() = default;

void TColourTally::Reserve(std::size_t colours) { firstPixels_.reserve(colours); }

void TColourTally::AddRow(const TPixel* pixels, std::size_t count) {
    std::uint32_t* counts = counts_.get();
    // One counter per pixel, no search and no run detection: runs save
    // little on flat areas and cost a mispredicted branch per pixel on
    // photographs.
    const std::size_t prefetched = count > kPrefetchDistance ? count - kPrefetchDistance : 0;
    std::size_t i = 0;
    for (; i < prefetched; ++i) {
        __builtin_prefetch(&counts[pixels[i + kPrefetchDistance] & kRGBMask], 1, 1);
        const TPixel p = pixels[i];
        if (counts[p & kRGBMask]++ == 0) firstPixels_.push_back(p);
    }
    for (; i < count; ++i) {
        const TPixel p = pixels[i];
        if (counts[p & kRGBMask]++ == 0) firstPixels_.push_back(p);
    }
}

std::vector<TColourCount> TColourTally::Entries() const {
    const std::uint32_t* counts = counts_.get();
    const std::size_t n = firstPixels_.size();
    std::vector<TColourCount> entries;
    entries.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + kPrefetchDistance < n) {
            __builtin_prefetch(&counts[firstPixels_[i + kPrefetchDistance] & kRGBMask], 0, 1);
        }
        const TPixel p = firstPixels_[i];
        entries.push_back({p, counts[p & kRGBMask]});
    }
    return entries;
}

std::vector<TColourCount> TallyColours(const TPixmap& map) {
    TColourTally tally;
    const std::size_t pixels = map.size() * map.width();
    // Room for every colour the map can hold, so the list never moves;
    // pages not written are never touched.
    tally.Reserve(std::min(pixels, kColourCount));
    for (const TConstPixelRowRef row : map) tally.AddRow(row.data(), row.size());
    return tally.Entries();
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
