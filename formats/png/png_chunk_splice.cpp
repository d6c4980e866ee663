/*
 * Builds a short PNG stream out of pieces, some held in memory and some ranges of the file, and
 * hands it out sequentially. The constructor lays down four pieces in reading order, the last an
 * empty file range. Read walks them with a piece index and an offset that persist between calls,
 * and SetTail later gives the last piece its range.
 */
#include "formats/png/png_chunk_splice.h"

#include <isa-l/crc.h>

#include <algorithm>
#include <cstring>

namespace tintora {

namespace {

// Signature, chunk length and type, IHDR data, CRC: 33 bytes, where the second chunk starts.
constexpr std::int64_t AfterIhdr = 8 + 8 + 13 + 4;

std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

std::string Chunk(const char* type, const std::string& data) {
    const std::string body = type + data;
    std::string bytes(body);
    // The CRC covers type and data but not the length field.
    const std::uint32_t crc =
        crc32_gzip_refl(0, reinterpret_cast<unsigned char*>(bytes.data()), bytes.size());
    return Be32(static_cast<std::uint32_t>(data.size())) + body + Be32(crc);
}

// A zlib stream of one stored block.
std::string StoredStream(const std::string& raw) {
    const std::size_t n = raw.size();
    // Zlib header, final stored block, then the length and its complement in 16 bits, low byte
    // first, so raw must stay within 65535 bytes.
    std::string z = {'\x78',
                     '\x01',
                     '\x01',
                     static_cast<char>(n & 0xFF),
                     static_cast<char>(n >> 8),
                     static_cast<char>(~n & 0xFF),
                     static_cast<char>((~n >> 8) & 0xFF)};
    // Adler-32 of the raw bytes, which zlib stores high byte first.
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<std::uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return z + raw + Be32((b << 16) | a);
}

}  // namespace

TPngChunkSplice::TPngChunkSplice(const TByteFile& file, const std::uint8_t* header,
                                 std::int64_t firstIdat)
    : file_(file) {
    // The header's depth, colour type and methods, on a 1 x 1 picture.
    std::string ihdr(reinterpret_cast<const char*>(header), 13);
    ihdr.replace(0, 8, Be32(1) + Be32(1));
    ihdr[12] = 0;  // not interlaced
    const int depth = static_cast<std::uint8_t>(ihdr[8]);
    const int colourType = static_cast<std::uint8_t>(ihdr[9]);
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    // A filter byte plus the pixel's bits rounded up: 8-bit RGB gives 1 + 3 = 4, a 1-bit palette
    // index 1 + 1 = 2.
    const std::size_t lineBytes = 1 + (static_cast<std::size_t>(channels * depth) + 7) / 8;

    pieces_.push_back({"\x89PNG\r\n\x1a\n" + Chunk("IHDR", ihdr)});
    // The max keeps the range from having a negative size.
    pieces_.push_back({{}, AfterIhdr, std::max(AfterIhdr, firstIdat)});
    pieces_.push_back({Chunk("IDAT", StoredStream(std::string(lineBytes, '\0')))});
    pieces_.push_back({{}, 0, 0});
}

void TPngChunkSplice::SetTail(std::int64_t afterIdats) {
    pieces_.back().From = afterIdats;
    pieces_.back().To = std::max(afterIdats, file_.Size());
}

std::size_t TPngChunkSplice::Read(void* destination, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(destination);
    std::size_t delivered = 0;
    while (delivered < count && piece_ < pieces_.size()) {
        const TPiece& piece = pieces_[piece_];
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(count - delivered, piece.Size() - offset_));
        if (piece.From < 0) {
            std::memcpy(out + delivered, piece.Bytes.data() + offset_, n);
        } else if (n != 0 && file_.ReadAt(piece.From + static_cast<std::int64_t>(offset_),
                                          out + delivered, n) != n) {
            return delivered;  // the file shrank
        }
        delivered += n;
        offset_ += n;
        // An empty piece arrives here with n = 0 and is stepped over.
        if (offset_ == piece.Size()) {
            // The last piece is open until its tail is set.
            if (piece_ + 1 == pieces_.size()) break;
            ++piece_;
            offset_ = 0;
        }
    }
    return delivered;
}

}  // namespace tintora
