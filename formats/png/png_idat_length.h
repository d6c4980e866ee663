#pragma once
// The image data as one stream of exactly the size the header gives.
//
// The IDAT chunks are read straight from the file, their CRCs checked, and
// inflated (ISA-L, measured faster here than libdeflate and zlib) into the
// caller's buffers piece by piece, so that a caller can work on rows as
// they come. More or fewer bytes than the picture needs, data after the
// stream's end and IDATs split by another chunk are errors that say so; the
// stream is inflated once. ISA-L takes a Huffman code that leaves code space
// unused, which zlib refuses at the block's header, and refuses a code the
// data then uses that was never given: each byte handed on is the stream's.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_file.h"

namespace tintora {

// Bytes of filtered scanlines (filter bytes included) that a picture of
// this header needs, over all Adam7 passes when interlaced.
std::uint64_t PngScanlineBytes(std::uint32_t width, std::uint32_t height, int bitsPerPixel,
                               bool interlaced);

// The position of the first IDAT chunk's header, found by walking the chunk
// headers from after the signature; -1 when the walk meets the end of the
// file, a chunk longer than 2^31 - 1 bytes or IEND first.
std::int64_t FindFirstIdat(const TByteFile& file);

class TIdatInflater {
public:
    // firstIdat: the position of the first IDAT chunk's header; needed: the
    // scanline bytes the picture needs.
    TIdatInflater(const TByteFile& file, std::int64_t firstIdat, std::uint64_t needed);
    ~TIdatInflater();
    TIdatInflater(const TIdatInflater&) = delete;
    TIdatInflater& operator=(const TIdatInflater&) = delete;

    // The next count bytes of scanlines into out; EPngDecodeError when the
    // stream cannot deliver them.
    void Inflate(std::uint8_t* out, std::size_t count);
    // After all the needed bytes: the stream must end here and nothing but
    // empty IDATs follow it. Answers the position after the last IDAT.
    std::int64_t Finish();

    std::uint64_t Produced() const { return produced_; }

private:
    bool NextPiece();
    bool Step();
    void StartChunk(std::int64_t at);
    [[noreturn]] void FailAtRunEnd();
    [[noreturn]] void FailInStream(const std::string& reason);
    [[noreturn]] void Fail(const std::string& reason) const;

    const TByteFile& file_;
    std::uint64_t needed_;
    std::uint64_t produced_ = 0;
    struct TState;
    std::unique_ptr<TState> state_;
    std::unique_ptr<std::uint8_t[]> piece_;  // compressed bytes read, not cleared first
    std::size_t pieceSize_ = 0;
    std::int64_t chunkAt_ = 0;     // header of the IDAT being read
    std::int64_t readAt_ = 0;      // next payload byte to read
    std::uint32_t chunkLeft_ = 0;  // payload bytes of it not read yet
    std::uint32_t crc_ = 0;        // of its type and the payload read
    std::int64_t runEnd_ = -1;     // header of the chunk after the run
};

}  // namespace tintora
