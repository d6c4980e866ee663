/*
 * Makes synthetic pixmaps from a seeded generator and saves pixmaps as uncompressed BMP files.
 * PlasmaMap runs PlasmaChannel once per colour channel and packs the three results into pixels,
 * while RandomColourMap fills a palette and then picks from it. Both writers build the file in
 * memory, headers first through BmpHeaders and PutLE, then write it in one go. Nothing is kept
 * between calls, so the order of the random draws decides the picture: adding or moving a draw
 * changes the benchmark input.
 */
#pragma once
// Deterministic test pictures for the benchmarks and bench/compare: a plasma
// fractal whose three channels vary independently (millions of distinct
// colours, smooth like a photo of clouds), the same plasma posterised to a
// few thousand colours, a map of a handful of colours in random order, and
// writers for 24-bit and 8-bit palette bitmaps.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "common/pixmap.h"

namespace tintora::bench {

// A counter stepped by an odd constant, so it passes through all 2^64 states before repeating,
// with its value scrambled on the way out. Zero is a valid seed, and unsigned wrap-around is part
// of the method.
class TSplitMix {
public:
    explicit TSplitMix(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    float Signed() { return static_cast<float>(Next() >> 40) / 8388608.0f - 1.0f; }

private:
    std::uint64_t state_;
};

// Diamond-square midpoint displacement on a (2^k + 1)-square grid, scaled
// to 0..255. Roughness is the factor by which the noise shrinks per level.
inline std::vector<std::uint8_t> PlasmaChannel(int width, int height, std::uint64_t seed,
                                               float roughness) {
    // Smallest power of two covering both sides: 4000 x 3000 gives 4096 and a grid 4097 square.
    // The extra row and column give the last square its far corners.
    int n = 1;
    while (n < width || n < height) n *= 2;
    const int size = n + 1;
    std::vector<float> grid(static_cast<std::size_t>(size) * size);
    auto at = [&](int y, int x) -> float& { return grid[static_cast<std::size_t>(y) * size + x]; };
    TSplitMix random(seed);
    at(0, 0) = random.Signed();
    at(0, n) = random.Signed();
    at(n, 0) = random.Signed();
    at(n, n) = random.Signed();
    float scale = 1.0f;
    for (int step = n; step > 1; step /= 2, scale *= roughness) {
        const int half = step / 2;
        // Centres of the squares come first, from four corners set at coarser levels; the edge
        // pass below reads these centres.
        for (int y = half; y < n; y += step) {
            for (int x = half; x < n; x += step) {
                const float mean = (at(y - half, x - half) + at(y - half, x + half) +
                                    at(y + half, x - half) + at(y + half, x + half)) /
                                   4;
                at(y, x) = mean + random.Signed() * scale;
            }
        }
        // Edge midpoints. The starting column alternates by row: with n = 4 and half = 2, rows 0
        // and 4 set x = 2, and row 2 sets x = 0 and 4. On the border one neighbour is missing, so
        // the count is 3 there and 4 inside.
        for (int y = 0; y <= n; y += half) {
            for (int x = (y / half) % 2 == 0 ? half : 0; x <= n; x += step) {
                float sum = 0;
                int count = 0;
                if (y >= half) sum += at(y - half, x), ++count;
                if (y + half <= n) sum += at(y + half, x), ++count;
                if (x >= half) sum += at(y, x - half), ++count;
                if (x + half <= n) sum += at(y, x + half), ++count;
                at(y, x) = sum / static_cast<float>(count) + random.Signed() * scale;
            }
        }
    }
    // The extremes are taken from the visible part alone, so the channel spans the full 0 to 255
    // even when the grid beyond it goes further.
    float low = grid[0], high = grid[0];
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            low = std::min(low, at(y, x)), high = std::max(high, at(y, x));
    }
    std::vector<std::uint8_t> channel(static_cast<std::size_t>(width) * height);
    // A flat channel, such as a 1 x 1 picture, would divide by zero; with a range of 1 it becomes
    // all 0.
    const float range = high > low ? high - low : 1.0f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            channel[static_cast<std::size_t>(y) * width + x] =
                static_cast<std::uint8_t>((at(y, x) - low) / range * 255.0f + 0.5f);
        }
    }
    return channel;
}

// Levels per channel: 256 keeps every value; fewer posterises.
inline TPixmap PlasmaMap(int width, int height, std::uint64_t seed, float roughness,
                         int levels = 256) {
    TPixmap map(static_cast<std::size_t>(height), TPixelRow(static_cast<std::size_t>(width)));
    // Shifts for red, green and blue. Adding the shift to the seed gives the three channels
    // different noise.
    for (int shift : {16, 8, 0}) {
        const std::vector<std::uint8_t> channel =
            PlasmaChannel(width, height, seed + static_cast<std::uint64_t>(shift), roughness);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                int value = channel[static_cast<std::size_t>(y) * width + x];
                // Integer division picks the level, then stretches it back to 0..255. With 6
                // levels, 200 gives 1200 / 256 = 4, then 4 * 255 / 5 = 204. Needs at least 2
                // levels, as the divisor is levels - 1.
                if (levels < 256) value = value * levels / 256 * 255 / (levels - 1);
                map[y][x] |= static_cast<TPixel>(value) << shift;
            }
        }
    }
    for (const TPixelRowRef row : map) {
        for (TPixel& p : row) p |= 0xFF000000u;
    }
    return map;
}

// Every pixel drawn at random from `colours` random colours: no runs and no
// locality, the hardest case for a tally.
inline TPixmap RandomColourMap(int width, int height, int colours, std::uint64_t seed) {
    TSplitMix random(seed);
    std::vector<TPixel> palette(static_cast<std::size_t>(colours));
    // Draws may repeat, so the map can hold fewer distinct colours than asked for: 2,500,000 draws
    // from 2^24 values leave about 2.3 million. At least one colour is needed for the modulo
    // below.
    for (TPixel& p : palette) p = 0xFF000000u | static_cast<TPixel>(random.Next() & 0xFFFFFF);
    TPixmap map(static_cast<std::size_t>(height), TPixelRow(static_cast<std::size_t>(width)));
    for (const TPixelRowRef row : map) {
        for (TPixel& p : row) p = palette[random.Next() % palette.size()];
    }
    return map;
}

// Appends the low `size` bytes, lowest first: 2835 (0x0B13) in 4 bytes becomes 13 0B 00 00. Size
// may be at most 4, the width of the value.
inline void PutLE(std::string& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline std::string BmpHeaders(int width, int height, int bitCount, std::uint32_t paletteBytes,
                              std::uint32_t imageSize, std::uint32_t coloursUsed) {
    std::string bytes = "BM";
    // 14 bytes of file header and 40 of info header come before the palette; a full palette of
    // 1024 bytes puts the pixels at 1078.
    const std::uint32_t offset = 54 + paletteBytes;
    PutLE(bytes, offset + imageSize, 4);
    PutLE(bytes, 0, 4);
    PutLE(bytes, offset, 4);
    PutLE(bytes, 40, 4);
    PutLE(bytes, static_cast<std::uint32_t>(width), 4);
    PutLE(bytes, static_cast<std::uint32_t>(height), 4);
    PutLE(bytes, 1, 2);
    PutLE(bytes, static_cast<std::uint32_t>(bitCount), 2);
    PutLE(bytes, 0, 4);
    PutLE(bytes, imageSize, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, 2835, 4);
    PutLE(bytes, coloursUsed, 4);
    PutLE(bytes, 0, 4);
    return bytes;
}

// Bottom-up 24-bit bitmap of the map.
inline bool WriteBmp24(const std::string& path, const TPixmap& map) {
    const int height = static_cast<int>(map.size());
    const int width = height == 0 ? 0 : static_cast<int>(map[0].size());
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * 3 + 3) / 4 * 4;
    std::string bytes = BmpHeaders(width, height, 24, 0, stride * height, 0);
    bytes.reserve(bytes.size() + stride * height);
    // The positive height in the header means the bottom row is stored first.
    for (int y = height - 1; y >= 0; --y) {
        const std::size_t start = bytes.size();
        for (const TPixel p : map[static_cast<std::size_t>(y)]) {
            bytes.push_back(static_cast<char>(PixelBlue(p)));
            bytes.push_back(static_cast<char>(PixelGreen(p)));
            bytes.push_back(static_cast<char>(PixelRed(p)));
        }
        bytes.resize(start + stride, '\0');
    }
    // If the file cannot be opened the stream is already failed, the write does nothing and the
    // result is false.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Bottom-up 8-bit palette bitmap; the map must hold at most 256 colours.
inline bool WriteBmp8(const std::string& path, const TPixmap& map) {
    const int height = static_cast<int>(map.size());
    const int width = height == 0 ? 0 : static_cast<int>(map[0].size());
    std::vector<TPixel> palette;
    std::vector<std::uint8_t> indices;
    indices.reserve(static_cast<std::size_t>(width) * height);
    for (int y = height - 1; y >= 0; --y) {
        for (const TPixel p : map[static_cast<std::size_t>(y)]) {
            // The top byte is masked off, so pixels differing only there share an entry. A 257th
            // colour returns false before the file is opened.
            const auto found = std::find(palette.begin(), palette.end(), p & 0xFFFFFFu);
            if (found == palette.end()) {
                if (palette.size() == 256) return false;
                palette.push_back(p & 0xFFFFFFu);
            }
            // The second search finds the position of old and newly added entries alike.
            indices.push_back(static_cast<std::uint8_t>(
                std::find(palette.begin(), palette.end(), p & 0xFFFFFFu) - palette.begin()));
        }
    }
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    std::string bytes = BmpHeaders(width, height, 8, 256 * 4, stride * height, 256);
    // Lowest byte first turns 0x00RRGGBB into blue, green, red, 0, the order of a BMP palette.
    // Unused entries are filled with 0 so that the table matches the size and colour count in the
    // headers.
    for (std::size_t i = 0; i < 256; ++i) PutLE(bytes, i < palette.size() ? palette[i] : 0, 4);
    // The indices were gathered from the bottom row up, so they are copied here in forward order.
    for (int y = 0; y < height; ++y) {
        const std::size_t start = bytes.size();
        bytes.append(
            reinterpret_cast<const char*>(indices.data()) + static_cast<std::size_t>(y) * width,
            static_cast<std::size_t>(width));
        bytes.resize(start + stride, '\0');
    }
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace tintora::bench
