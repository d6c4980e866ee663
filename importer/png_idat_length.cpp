/*
 * Measures how many scanline bytes a PNG's image data inflate to and compares that with what the
 * picture needs. PngScanlineBytes works out the need from the header values; CheckIdatStreamLength
 * walks the chunks from the start of the file and feeds the IDAT data through one TInflateCounter,
 * since the zlib stream runs on across chunk borders. Any mismatch raises EPngDecodeError.
 */
#include "importer/png_idat_length.h"

#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "importer/png_pixels.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

// Rounds up to whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
std::uint64_t RowBytes(std::uint64_t width, int bitsPerPixel) {
    return (width * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
}

[[noreturn]] void Fail(const TByteFile& file, const std::string& reason) {
    throw EPngDecodeError("Cannot decode the pixels of " + file.Path() + ": " + reason);
}

class TInflateCounter {
public:
    TInflateCounter() {
        if (inflateInit(&stream_) != Z_OK) throw EOutOfMemory();
    }
    ~TInflateCounter() { inflateEnd(&stream_); }
    // A copy would share zlib's internal state, and both destructors would free it.
    TInflateCounter(const TInflateCounter&) = delete;
    TInflateCounter& operator=(const TInflateCounter&) = delete;

    // Feeds bytes; answers the bytes left over after the stream's end.
    std::size_t Feed(const std::uint8_t* data, std::size_t size, const TByteFile& file) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(size);
        while (stream_.avail_in != 0 && !ended_) {
            // The output is only counted, so each pass overwrites the same scratch buffer.
            stream_.next_out = scratch_;
            stream_.avail_out = sizeof scratch_;
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            Produced += sizeof scratch_ - stream_.avail_out;
            if (rc == Z_STREAM_END) {
                // Stays set across calls: a later non-empty Feed skips the loop and reports its
                // whole input as left over.
                ended_ = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                Fail(file, "the compressed image data are damaged");
            }
        }
        return ended_ ? stream_.avail_in : 0;
    }
    bool Ended() const { return ended_; }

    std::uint64_t Produced = 0;

private:
    z_stream stream_{};
    bool ended_ = false;
    Bytef scratch_[1 << 15];
};

std::uint32_t Big32(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

}  // namespace

std::uint64_t PngScanlineBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                               bool interlaced) {
    if (!interlaced) return std::uint64_t{height} * (1 + RowBytes(width, bitsPerPixel));
    struct TPass {
        std::uint32_t X0, Y0, DX, DY;
    };
    static constexpr TPass adam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    std::uint64_t total = 0;
    for (const TPass& p : adam7) {
        // An empty pass has no rows and so no filter bytes. A picture 4 wide has nothing in the
        // second pass, which starts at column 4.
        if (width <= p.X0 || height <= p.Y0) continue;
        // Rounds up the columns the pass hits: 5 wide in the fourth pass gives (5 - 2 + 3) / 4 =
        // 1.
        const std::uint64_t w = (width - p.X0 + p.DX - 1) / p.DX;
        const std::uint64_t h = (height - p.Y0 + p.DY - 1) / p.DY;
        total += h * (1 + RowBytes(w, bitsPerPixel));
    }
    return total;
}

void CheckIdatStreamLength(TByteFile& file, std::uint64_t needed) {
    TInflateCounter counter;
    std::vector<std::uint8_t> piece(1 << 16);
    bool inIdat = false;
    file.Seek(8);
    for (;;) {
        std::uint8_t header[8];
        if (file.BlockRead(header, sizeof header) != sizeof header) break;
        const std::uint32_t length = Big32(header);
        const bool idat = std::memcmp(header + 4, "IDAT", 4) == 0;
        if (!idat && inIdat) break;  // the image data are one run of IDAT chunks
        if (!idat) {
            file.Seek(file.Position() + std::int64_t{length} + 4);
            continue;
        }
        inIdat = true;
        for (std::uint32_t left = length; left != 0;) {
            const std::size_t n = std::min<std::size_t>(left, piece.size());
            if (file.BlockRead(piece.data(), n) != n) Fail(file, "the file ends in an IDAT chunk");
            // Feed sees just this piece, so a stream ending exactly at its edge leaves 0; n < left
            // catches the rest of the chunk.
            if (counter.Feed(piece.data(), n, file) != 0 || (counter.Ended() && n < left)) {
                Fail(file, "data follow the end of the compressed image data");
            }
            left -= static_cast<std::uint32_t>(n);
        }
        // Too much output already settles the result, so the remaining chunks are not inflated.
        if (counter.Produced > needed) break;
        file.Seek(file.Position() + 4);
    }
    // A stream of the right size that has not reached its end fails as well. Without that end the
    // count is a lower bound, hence "at least".
    if (counter.Produced != needed || !counter.Ended()) {
        Fail(file, "the image data hold " + std::string(counter.Ended() ? "" : "at least ") +
                       UIntToStr(counter.Produced) + " bytes of scanlines; the picture needs " +
                       UIntToStr(needed));
    }
}

}  // namespace tintora
