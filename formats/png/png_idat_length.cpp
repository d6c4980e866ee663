#include "formats/png/png_idat_length.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>

#include "common/byte_order.h"
#include "formats/png/png_layout.h"
#include "formats/png/png_pixels.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

// Compressed bytes handed to the inflater at a time: large enough that the
// reads cost little, small enough to stay in the second-level cache.
constexpr std::size_t PieceSize = std::size_t{128} << 10;
constexpr std::uint32_t MaxChunkLength = 0x7FFFFFFF;

std::uint64_t RowBytes(std::uint64_t width, int bitsPerPixel) {
    return (width * static_cast<std::uint64_t>(bitsPerPixel) + 7) / 8;
}

struct TChunkHead {
    std::uint32_t Length = 0;
    char Type[5] = {};
    bool Whole = false;  // all 8 header bytes were there
    bool IsIdat() const { return Whole && std::memcmp(Type, "IDAT", 4) == 0; }
    bool IsIend() const { return Whole && std::memcmp(Type, "IEND", 4) == 0; }
};

TChunkHead ReadHead(const TByteFile& file, std::int64_t at) {
    std::uint8_t bytes[8];
    TChunkHead head;
    head.Whole = file.ReadAt(at, bytes, sizeof bytes) == sizeof bytes;
    if (!head.Whole) return head;
    head.Length = LoadBigEndian32(bytes);
    std::memcpy(head.Type, bytes + 4, 4);
    return head;
}

// The PNG CRC is the gzip CRC over the chunk's type and data.
std::uint32_t Crc(std::uint32_t crc, const void* bytes, std::size_t count) {
    return crc32_gzip_refl(crc, static_cast<const unsigned char*>(const_cast<void*>(bytes)), count);
}

std::string DamageOf(int rc) {
    switch (rc) {
        case ISAL_INCORRECT_CHECKSUM:
            return "the compressed image data do not match their Adler-32 checksum, or the "
                   "stream's zlib header is damaged";
        case ISAL_INVALID_WRAPPER:
        case ISAL_UNSUPPORTED_METHOD:
            return "the compressed image data do not begin with a deflate stream's zlib header";
        case ISAL_NEED_DICT:
            return "the compressed image data ask for a preset dictionary, which PNG does not "
                   "allow";
        case ISAL_INVALID_LOOKBACK:
            return "the compressed image data are damaged: a distance reaches back before the "
                   "stream's start";
        default:
            return "the compressed image data are damaged: an invalid deflate block or code";
    }
}

}  // namespace

struct TIdatInflater::TState {
    inflate_state Stream;
};

std::uint64_t PngScanlineBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                               bool interlaced) {
    if (!interlaced) return std::uint64_t{height} * (1 + RowBytes(width, bitsPerPixel));
    std::uint64_t total = 0;
    for (const TAdam7Pass& p : kAdam7Passes) {
        if (width <= p.X0 || height <= p.Y0) continue;
        const std::uint64_t w = (width - p.X0 + p.DX - 1) / p.DX;
        const std::uint64_t h = (height - p.Y0 + p.DY - 1) / p.DY;
        total += h * (1 + RowBytes(w, bitsPerPixel));
    }
    return total;
}

std::int64_t FindFirstIdat(const TByteFile& file) {
    for (std::int64_t at = 8;;) {
        const TChunkHead head = ReadHead(file, at);
        if (!head.Whole || head.Length > MaxChunkLength || head.IsIend()) return -1;
        if (head.IsIdat()) return at;
        at += std::int64_t{12} + head.Length;
    }
}

TIdatInflater::TIdatInflater(const TByteFile& file, std::int64_t firstIdat, std::uint64_t needed)
    // Left uninitialised: isal_inflate_init sets what it reads, and clearing
    // its 85 KiB would cost a small picture more than its decoding.
    : file_(file), needed_(needed), state_(new TState) {
    isal_inflate_init(&state_->Stream);
    state_->Stream.crc_flag = ISAL_ZLIB;
    StartChunk(firstIdat);
}

TIdatInflater::~TIdatInflater() = default;

void TIdatInflater::Fail(const std::string& reason) const {
    throw EPngDecodeError("Cannot decode the pixels of " + file_.Path() + ": " + reason);
}

void TIdatInflater::StartChunk(std::int64_t at) {
    const TChunkHead head = ReadHead(file_, at);
    if (head.Length > MaxChunkLength) {
        Fail("the IDAT chunk at byte " + IntToStr(at) + " is longer than 2^31 - 1 bytes");
    }
    chunkAt_ = at;
    readAt_ = at + 8;
    chunkLeft_ = head.Length;
    crc_ = Crc(0, "IDAT", 4);
}

// Moves on to the next compressed bytes, checking each IDAT's CRC at its
// end; false once the run of IDATs is over (runEnd_ then set).
bool TIdatInflater::NextPiece() {
    inflate_state& stream = state_->Stream;
    while (chunkLeft_ == 0) {
        if (runEnd_ >= 0) return false;
        std::uint8_t stored[4];
        if (file_.ReadAt(readAt_, stored, 4) != 4) {
            Fail("the file ends in the IDAT chunk at byte " + IntToStr(chunkAt_));
        }
        if (LoadBigEndian32(stored) != crc_) {
            Fail("a critical chunk's CRC does not match its contents (the IDAT chunk at byte " +
                 IntToStr(chunkAt_) + ")");
        }
        const std::int64_t next = readAt_ + 4;
        if (!ReadHead(file_, next).IsIdat()) {
            runEnd_ = next;
            return false;
        }
        StartChunk(next);
    }
    if (!piece_) {
        // As large as the first chunk, so a small file takes a small buffer.
        pieceSize_ = std::clamp<std::size_t>(chunkLeft_, 4096, PieceSize);
        piece_.reset(new std::uint8_t[pieceSize_]);
    }
    const std::size_t n = std::min<std::size_t>(chunkLeft_, pieceSize_);
    if (file_.ReadAt(readAt_, piece_.get(), n) != n) {
        Fail("the file ends in the IDAT chunk at byte " + IntToStr(chunkAt_));
    }
    crc_ = Crc(crc_, piece_.get(), n);
    readAt_ += static_cast<std::int64_t>(n);
    chunkLeft_ -= static_cast<std::uint32_t>(n);
    stream.next_in = piece_.get();
    stream.avail_in = static_cast<std::uint32_t>(n);
    return true;
}

// A fault found in the stream may come from a chunk damaged in the file:
// its CRC, checked first, then names the fault more closely.
void TIdatInflater::FailInStream(const std::string& reason) {
    while (chunkLeft_ != 0) {
        state_->Stream.avail_in = 0;
        NextPiece();
    }
    if (runEnd_ < 0) NextPiece();
    Fail(reason);
}

// The compressed data ran out before the stream's end: either IDATs are
// split by another chunk, or the stream is cut short.
void TIdatInflater::FailAtRunEnd() {
    for (std::int64_t at = runEnd_;;) {
        const TChunkHead head = ReadHead(file_, at);
        if (!head.Whole || head.Length > MaxChunkLength || head.IsIend()) break;
        if (head.IsIdat()) {
            const TChunkHead split = ReadHead(file_, runEnd_);
            Fail("IDAT chunks must follow one another, but the IDAT at byte " + IntToStr(at) +
                 " is separated from the image data before it by a " + std::string(split.Type) +
                 " chunk at byte " + IntToStr(runEnd_));
        }
        at += std::int64_t{12} + head.Length;
    }
    Fail("the compressed image data are cut short: the stream stops after " + UIntToStr(produced_) +
         " bytes of scanlines, without its end" +
         (produced_ < needed_ ? "; the picture needs " + UIntToStr(needed_)
                              : std::string(" (its last block or its checksum is missing)")));
}

// One step of the inflater; false when it can do nothing more: its input
// is used up (it may still hold bits and bytes of its own, so it is asked
// once more after the last piece) and it produced nothing.
bool TIdatInflater::Step() {
    inflate_state& stream = state_->Stream;
    const bool more = stream.avail_in != 0 || NextPiece();
    const std::uint32_t room = stream.avail_out;
    const std::uint32_t unread = stream.avail_in;
    const int rc = isal_inflate(&stream);
    if (rc != ISAL_DECOMP_OK && rc != ISAL_END_INPUT && rc != ISAL_OUT_OVERFLOW) {
        FailInStream(DamageOf(rc));
    }
    return more || stream.avail_out != room || stream.avail_in != unread ||
           stream.block_state == ISAL_BLOCK_FINISH;
}

void TIdatInflater::Inflate(std::uint8_t* out, std::size_t count) {
    inflate_state& stream = state_->Stream;
    stream.next_out = out;
    stream.avail_out = static_cast<std::uint32_t>(count);
    while (stream.avail_out != 0) {
        if (stream.block_state == ISAL_BLOCK_FINISH) {
            produced_ += count - stream.avail_out;
            FailInStream("the image data hold " + UIntToStr(produced_) +
                         " bytes of scanlines; the picture needs " + UIntToStr(needed_));
        }
        if (!Step()) {
            produced_ += count - stream.avail_out;
            FailAtRunEnd();
        }
    }
    produced_ += count;
}

std::int64_t TIdatInflater::Finish() {
    inflate_state& stream = state_->Stream;
    std::uint8_t spare[64];
    while (stream.block_state != ISAL_BLOCK_FINISH) {
        stream.next_out = spare;
        stream.avail_out = sizeof spare;
        if (!Step()) FailAtRunEnd();
        if (stream.avail_out != sizeof spare) {
            FailInStream("the image data hold more than the " + UIntToStr(needed_) +
                         " bytes of scanlines the picture needs");
        }
    }
    // Empty IDATs may follow; compressed bytes may not.
    while (stream.avail_in == 0 && NextPiece()) {
    }
    if (stream.avail_in != 0) FailInStream("data follow the end of the compressed image data");
    return runEnd_;
}

}  // namespace tintora
