#pragma once
// Builds complete PNG files with real pixel data, written here to the PNG
// standard independently of the decoder: samples packed at any bit depth,
// each row filtered with a chosen filter type, Adam7 passes, a zlib stream
// of stored blocks, and correct CRCs. Variants can break any of these.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_test_support.h"

namespace tintora::pngtest {

inline std::uint32_t Crc32(const std::string& bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char ch : bytes) c = table[(c ^ static_cast<std::uint8_t>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

inline std::string CrcChunk(const std::string& type, const std::string& data) {
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

inline std::uint32_t Adler32(const std::string& bytes) {
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char ch : bytes) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream of stored (uncompressed) blocks.
inline std::string ZlibStored(const std::string& raw) {
    std::string z = Bytes({0x78, 0x01});
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + n == raw.size();
        z += Bytes({last ? 1 : 0, static_cast<int>(n & 0xFF), static_cast<int>(n >> 8),
                    static_cast<int>(~n & 0xFF), static_cast<int>((~n >> 8) & 0xFF)});
        z += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    return z + Be32(Adler32(raw));
}

inline int ChannelsOf(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

inline int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One picture: samples[y][x * channels + c], at the given depth.
struct PixelPng {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    int Depth = 8;
    int ColourType = 2;
    bool Interlaced = false;
    std::vector<std::vector<std::uint16_t>> Samples;
    std::string Plte;  // PLTE data, written when not empty
    std::string Trns;  // tRNS data, written when not empty
    // Filter type of the n-th scanline written (counting over all passes).
    int (*FilterOf)(int n) = [](int n) { return n % 5; };

    // The filtered scanlines, passes one after the other.
    std::string Scanlines() const {
        struct Pass {
            std::uint32_t x0, y0, dx, dy;
        };
        static constexpr Pass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
        const Pass whole{0, 0, 1, 1};
        const int channels = ChannelsOf(ColourType);
        const int bpp = std::max(1, channels * Depth / 8);
        std::string out;
        int n = 0;
        for (int p = 0; p < (Interlaced ? 7 : 1); ++p) {
            const Pass pass = Interlaced ? adam7[p] : whole;
            if (pass.x0 >= Width || pass.y0 >= Height) continue;  // an empty pass has no rows
            std::string prior;
            for (std::uint32_t y = pass.y0; y < Height; y += pass.dy) {
                std::vector<std::uint16_t> row;
                for (std::uint32_t x = pass.x0; x < Width; x += pass.dx) {
                    for (int c = 0; c < channels; ++c) row.push_back(Samples[y][x * channels + c]);
                }
                const std::string raw = Pack(row);
                if (prior.empty()) prior.assign(raw.size(), '\0');
                const int filter = FilterOf(n++);
                out.push_back(static_cast<char>(filter));
                for (std::size_t i = 0; i < raw.size(); ++i) {
                    const int a = i >= static_cast<std::size_t>(bpp)
                                      ? static_cast<std::uint8_t>(raw[i - bpp])
                                      : 0;
                    const int b = static_cast<std::uint8_t>(prior[i]);
                    const int c = i >= static_cast<std::size_t>(bpp)
                                      ? static_cast<std::uint8_t>(prior[i - bpp])
                                      : 0;
                    const int predictor = filter == 1   ? a
                                          : filter == 2 ? b
                                          : filter == 3 ? (a + b) / 2
                                          : filter == 4 ? Paeth(a, b, c)
                                                        : 0;
                    out.push_back(static_cast<char>(static_cast<std::uint8_t>(raw[i]) - predictor));
                }
                prior = raw;
            }
        }
        return out;
    }

    std::string Ihdr() const {
        return Be32(Width) + Be32(Height) + Bytes({Depth, ColourType, 0, 0, Interlaced ? 1 : 0});
    }

    // The whole file, with the image data given (a zlib stream, or anything).
    std::string FileWithIdat(const std::string& idat) const {
        std::string file = PngSignatureBytes + CrcChunk("IHDR", Ihdr());
        if (!Plte.empty()) file += CrcChunk("PLTE", Plte);
        if (!Trns.empty()) file += CrcChunk("tRNS", Trns);
        return file + CrcChunk("IDAT", idat) + CrcChunk("IEND", "");
    }
    std::string File() const { return FileWithIdat(ZlibStored(Scanlines())); }

private:
    // Samples of one row to bytes: 16 bits big-endian, below 8 bits packed
    // from the high bits of each byte down.
    std::string Pack(const std::vector<std::uint16_t>& row) const {
        std::string bytes;
        if (Depth >= 8) {
            for (const std::uint16_t s : row) {
                if (Depth == 16) bytes.push_back(static_cast<char>(s >> 8));
                bytes.push_back(static_cast<char>(s & 0xFF));
            }
            return bytes;
        }
        int used = 0;
        std::uint8_t current = 0;
        for (const std::uint16_t s : row) {
            current = static_cast<std::uint8_t>(current | (s << (8 - Depth - used)));
            used += Depth;
            if (used == 8) {
                bytes.push_back(static_cast<char>(current));
                current = 0;
                used = 0;
            }
        }
        if (used != 0) bytes.push_back(static_cast<char>(current));
        return bytes;
    }
};

}  // namespace tintora::pngtest
