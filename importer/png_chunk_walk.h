#pragma once
// The PNG chunk walk: chunk-type recognition, the state one read shares
// between the walk and the chunk handlers, and ReadChunk itself.
//
// A read goes: signature (LoadPNG) -> ReadChunk, repeated -> IEND. Each
// ReadChunk reads the 8-byte chunk header, logs its block, hands the chunk to
// its handler and leaves the file after the chunk's CRC. The walk ends at
// IEND, at a refused question (EAbort), at the end of the file, or at a chunk
// whose end no 32-bit signed file position can reach.
#include <cstddef>
#include <cstdint>
#include <string>

#include "importer/image_importer.h"
#include "platform/byte_file.h"

namespace tintora {

// Four type bytes in file order: byte 0 (the first character) in bits 0-7.
using TChunkType = std::uint32_t;

// The numbers ChunkKindOf gives, in the order types are tested.
enum TChunkKind : std::uint8_t {
    ckUnrecognized = 0,
    ckIHDR = 1,
    ckPLTE = 2,
    ckIDAT = 3,
    ckIEND = 4,
    ckTRNS = 5,
    ckCHRM = 6,
    ckGAMA = 7,
    ckICCP = 8,
    ckSBIT = 9,
    ckSRGB = 10,
    ckTEXT = 11,
    ckZTXT = 12,
    ckITXT = 13,
    ckBKGD = 14,
    ckHIST = 15,
    ckPHYS = 16,
    ckSPLT = 17,
    ckTIME = 18,
};
inline constexpr int ChunkKindCount = 19;

// The type as it appears in the file, e.g. ChunkTypeFromBytes("IHDR").
TChunkType ChunkTypeFromBytes(const char* four);
bool ChunkTypeIs(TChunkType ChunkType, char C0, char C1, char C2, char C3);
std::uint8_t ChunkKindOf(TChunkType ChunkType);
std::string ChunkKindName(TChunkType ChunkType);
bool IsCriticalChunk(TChunkType ChunkType);
bool IsPublicChunk(TChunkType ChunkType);
bool IsUnsafeToCopyChunk(TChunkType ChunkType);

// The largest position a PNG file offers; a chunk reaching past it cannot be
// walked over.
inline constexpr std::int64_t MaxPngFilePosition = 0x7FFFFFFF;

// One PNG read: the importer it reports to, the open file, the current
// chunk's header and the count of bytes the last read delivered.
class TPngRead {
public:
    TPngRead(TSelvaneImageImporter& importer, TByteFile& file) : Importer(importer), File(file) {}

    TSelvaneImageImporter& Importer;
    TByteFile& File;
    std::uint32_t ChunkLength = 0;
    TChunkType ChunkType = 0;
    std::size_t Delivered = 0;

    // Reads up to count bytes; bytes not delivered keep their old values.
    std::size_t Read(void* destination, std::size_t count);
    // Moves the file position forward by count bytes, never back. A target
    // beyond the largest PNG file position ends the read with a notice.
    void Forward(std::uint64_t count);
    // A question about the current chunk: yes returns, no ends the read.
    void Ask(const std::string& message);
    // A notice: the read cannot go on, whatever the answer.
    [[noreturn]] void Stop(const std::string& message);
    void Log(const std::string& line, bool em) { Importer.Log(line, em); }
};

inline constexpr const char* ChunkCodePosition = "LoadPNG.ReadChunk";

// Reads and handles one chunk; false once the chunk was IEND.
bool ReadChunk(TPngRead& read);

}  // namespace tintora
