/*
 * Walks a PNG file one chunk at a time, with the chunk's state kept in the TPngRead that is passed
 * along. ReadChunk takes length and type from the header, logs them, asks before going on with a
 * type that is not alphabetic, then acts on the number from ChunkKindOf: IEND ends the walk, an
 * unknown chunk is skipped, and the others go to HandleChunk. Ask and Stop give up by throwing
 * EAbort, so code after them runs only when the read goes on.
 */
#include "importer/png_chunk_walk.h"

#include "common/value_conversions.h"
#include "importer/png_chunk_handlers.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

// A row's position in ChunkKinds is its TChunkKind value, so rows and enum must change together.
struct TChunkKindEntry {
    const char* Type;  // nullptr for the unrecognised kind
    const char* Name;
};

// Indexed by TChunkKind; recognition tests the types in this order.
constexpr TChunkKindEntry ChunkKinds[ChunkKindCount] = {
    {nullptr, "Unrecognized"},
    {"IHDR", "Image header"},
    {"PLTE", "Palette"},
    {"IDAT", "Image data"},
    {"IEND", "Image trailer"},
    {"tRNS", "Transparency"},
    {"cHRM", "Primary chromaticities and white point"},
    {"gAMA", "Image gamma"},
    {"iCCP", "Embedded ICC profile"},
    {"sBIT", "Significant bits"},
    {"sRGB", "Standard RGB colour space"},
    {"tEXt", "Textual data"},
    {"zTXt", "Compressed textual data"},
    {"iTXt", "International textual data"},
    {"bKGD", "Background colour"},
    {"hIST", "Image histogram"},
    {"pHYs", "Physical pixel dimensions"},
    {"sPLT", "Suggested palette"},
    {"tIME", "Image last-modification time"},
};

std::uint8_t TypeByte(TChunkType ChunkType, int index) {
    return static_cast<std::uint8_t>(ChunkType >> (8 * index));
}

// The PNG property bits are bit 5 of each type byte (the letter's case).
bool PropertyBitClear(TChunkType ChunkType, int index) {
    // 'I' is 0x49, so the bit is clear in IHDR's first byte; 't' is 0x74, so it is set in tRNS's.
    return (TypeByte(ChunkType, index) & 0x20) == 0;
}

constexpr int ChunkHeaderSize = 8;

// Reads the length and the type; false when the file ends first.
bool ReadChunkHeader(TPngRead& read) {
    // A short read returns before ChunkLength and ChunkType are assigned, so both keep the
    // previous chunk's values.
    std::uint8_t header[ChunkHeaderSize] = {};
    if (read.Read(header, ChunkHeaderSize) < ChunkHeaderSize) return false;
    std::uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= std::uint32_t{header[i]} << (8 * i);
    // For the bytes 0, 0, 0, 13 the loop builds 0x0D000000, which the reversal turns into 13.
    ReverseBytesInPlace(length);  // stored big-endian, read as little-endian bytes
    read.ChunkLength = length;
    read.ChunkType = ChunkTypeFromBytes(reinterpret_cast<const char*>(header + 4));
    return true;
}

// Runs before the type is checked, so it gives the type bytes as numbers; the type as text waits
// for LogChunkBlockTail.
void LogChunkBlockHead(TPngRead& read) {
    const TChunkType type = read.ChunkType;
    read.Log("", false);
    read.Log("NEW CHUNK FOUND", false);
    read.Log("Chunk Size: " + UIntToStr(read.ChunkLength), false);
    read.Log("Chunk Type (Hex): " + UIntToStr(TypeByte(type, 0)) + " " +
                 UIntToStr(TypeByte(type, 1)) + " " + UIntToStr(TypeByte(type, 2)) + " " +
                 UIntToStr(TypeByte(type, 3)),
             false);
}

void LogChunkBlockTail(TPngRead& read) {
    const TChunkType type = read.ChunkType;
    read.Log("    Chunk Type (Str): " + FourCCToStr(type), false);
    read.Log("    Chunk Critical: " + BoolToStr(IsCriticalChunk(type)), false);
    read.Log("    Chunk Public: " + BoolToStr(IsPublicChunk(type)), false);
    read.Log("    Chunk UtC: " + BoolToStr(IsUnsafeToCopyChunk(type)), false);
    read.Log("-> Recognized As: " + ChunkKindName(type), false);
}

}  // namespace

TChunkType ChunkTypeFromBytes(const char* four) {
    TChunkType type = 0;
    // The cast comes before widening so that a byte of 0x80 or more cannot sign-extend over its
    // neighbours. "IHDR" gives 0x52444849.
    for (int i = 0; i < 4; ++i) type |= TChunkType{static_cast<std::uint8_t>(four[i])} << (8 * i);
    return type;
}

bool ChunkTypeIs(TChunkType ChunkType, char C0, char C1, char C2, char C3) {
    const char wanted[4] = {C0, C1, C2, C3};
    return ChunkType == ChunkTypeFromBytes(wanted);
}

std::uint8_t ChunkKindOf(TChunkType ChunkType) {
    // Starts at 1 because row 0 has a null Type, which the comparison would dereference. Matching
    // is case-sensitive: "idat" is unrecognised.
    for (int kind = 1; kind < ChunkKindCount; ++kind) {
        const char* t = ChunkKinds[kind].Type;
        if (ChunkTypeIs(ChunkType, t[0], t[1], t[2], t[3])) return static_cast<std::uint8_t>(kind);
    }
    return ckUnrecognized;
}

std::string ChunkKindName(TChunkType ChunkType) { return ChunkKinds[ChunkKindOf(ChunkType)].Name; }

bool IsCriticalChunk(TChunkType ChunkType) { return PropertyBitClear(ChunkType, 0); }
bool IsPublicChunk(TChunkType ChunkType) { return PropertyBitClear(ChunkType, 1); }
// Tests the fourth letter; the third letter's bit is not reported by any of these tests.
bool IsUnsafeToCopyChunk(TChunkType ChunkType) { return PropertyBitClear(ChunkType, 3); }

std::size_t TPngRead::Read(void* destination, std::size_t count) {
    Delivered = File.BlockRead(destination, count);
    return Delivered;
}

void TPngRead::Forward(std::uint64_t count) {
    const std::int64_t position = File.Position();
    // count is at most 2^32 + 4 and position at most 2^31 - 1 here, so the
    // sum cannot wrap.
    const std::uint64_t target = static_cast<std::uint64_t>(position) + count;
    if (target > static_cast<std::uint64_t>(MaxPngFilePosition)) {
        // A target of exactly 2147483647 still passes. Stop throws, so the seek below is not
        // reached with a larger one.
        Stop("Blocket slutar vid byte " + UIntToStr(target) + ", bortom byte " +
             IntToStr(MaxPngFilePosition) +
             " som en filposition kan nå. Filen kan inte läsas vidare.");
    }
    File.Seek(static_cast<std::int64_t>(target));
}

void TPngRead::Ask(const std::string& message) {
    if (!Importer.AskToProceed(ChunkCodePosition, message, true)) {
        throw EAbort();
    }
}

void TPngRead::Stop(const std::string& message) {
    // The answer is ignored: the throw that follows is what upholds [[noreturn]].
    Importer.AskToProceed(ChunkCodePosition, message, false);
    throw EAbort();
}

bool ReadChunk(TPngRead& read) {
    if (!ReadChunkHeader(read)) {
        read.Stop("Filen tar slut vid byte " + IntToStr(read.File.Size()) +
                  " innan något IEND-block har påträffats.");
    }
    LogChunkBlockHead(read);
    if (!IsAlphaFourCC(read.ChunkType)) {
        read.Ask(
            "Ett block har ett namn som inte kan tolkas som fyra latinska ASCII-tecken. Vill du "
            "ändå försöka läsa filen?");
    }
    LogChunkBlockTail(read);

    const std::uint8_t kind = ChunkKindOf(read.ChunkType);
    // Returns with IEND's data and CRC unread and ChunkLength still set; LoadPNG uses both to
    // measure what is left.
    if (kind == ckIEND) return false;
    if (kind == ckUnrecognized) {
        read.Log("Ett okänt block har påträffats: " + FourCCToStr(read.ChunkType), false);
        // Skips data plus the 4 CRC bytes. Widening first matters: in 32 bits a length of
        // 0xFFFFFFFF plus 4 would wrap to 3.
        read.Forward(std::uint64_t{read.ChunkLength} + 4);
    } else {
        HandleChunk(read, kind);
    }
    return true;
}

}  // namespace tintora
