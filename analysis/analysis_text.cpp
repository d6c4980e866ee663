#include "analysis/analysis_text.h"

#include <cstring>

#include "common/zeroed_block.h"

namespace tintora {

namespace {

// The longest lines: "(255, 255, 255): 4294967295\n" of one picture, and
// with a count summed over files "(255, 255, 255): 18446744073709551615\n".
constexpr std::size_t kMaxCountLine = 28;
constexpr std::size_t kMaxColourLine = 38;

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

template <class Count>
char* PutCount(char* out, Count value) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

// Writes one line at out, which has room for kMaxColourLine characters.
template <class Entry>
char* PutColourLine(char* out, const Entry& entry) {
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

template <class Entry>
void WriteLines(const Entry* entries, std::size_t count, const TTextSink& sink) {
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

template <class Entry>
void WriteText(std::size_t distinctColours, const Entry* entries, std::size_t count,
               const TTextSink& sink) {
    const std::string heading = AnalysisHeading(distinctColours) + "\n\n";
    sink(heading.data(), heading.size());
    WriteLines(entries, count, sink);
}

}  // namespace

std::string AnalysisHeading(std::size_t distinctColours) {
    return "Numer of distinct colours: " + std::to_string(distinctColours);
}

void WriteAnalysisText(std::size_t distinctColours, const TColourCount* entries, std::size_t count,
                       const TTextSink& sink) {
    WriteText(distinctColours, entries, count, sink);
}

void WriteAnalysisText(std::size_t distinctColours, const TColourTotal* entries, std::size_t count,
                       const TTextSink& sink) {
    WriteText(distinctColours, entries, count, sink);
}

void WriteColourLines(const TColourCount* entries, std::size_t count, const TTextSink& sink) {
    WriteLines(entries, count, sink);
}

void WriteColourLines(const TColourTotal* entries, std::size_t count, const TTextSink& sink) {
    WriteLines(entries, count, sink);
}

std::size_t ColourLinesSize(const TColourCount* entries, std::size_t count) {
    // "(", ", ", ", ", "): " and the line end, around four numbers.
    constexpr std::size_t kPunctuation = 1 + 2 + 2 + 3 + 1;
    std::size_t size = count * kPunctuation;
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel colour = entries[i].Colour;
        size += kByteDigits.length[PixelRed(colour)] + kByteDigits.length[PixelGreen(colour)] +
                kByteDigits.length[PixelBlue(colour)];
        std::uint32_t value = entries[i].Count;
        std::size_t digits = 1;
        while (value >= 10) {
            value /= 10;
            ++digits;
        }
        size += digits;
    }
    return size;
}

std::string AnalysisText(const std::vector<TColourCount>& tally) {
    std::string text;
    // Room for the longest lines, reserved but not filled: only what is
    // written is ever touched.
    text.reserve(64 + tally.size() * kMaxCountLine);
    PrepareForWriting(text.data(), text.capacity());
    WriteAnalysisText(tally.size(), tally.data(), tally.size(),
                      [&text](const char* data, std::size_t size) { text.append(data, size); });
    return text;
}

}  // namespace tintora
