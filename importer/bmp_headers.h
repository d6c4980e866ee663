#pragma once
// Reading the file header and the information header of a Windows bitmap
// into the importer's persistent header records, and the values derived
// from them straight away.
#include <cstdint>
#include <string>

#include "importer/bmp_structs.h"
#include "platform/byte_file.h"

namespace tintora {

class TSelvaneImageImporter;

// File offsets of the header fields that error messages point at.
inline constexpr std::int64_t kBmpInfoHeaderOffset = 14;
inline constexpr std::int64_t kBmpWidthOffset = kBmpInfoHeaderOffset + 4;
inline constexpr std::int64_t kBmpHeightOffset = kBmpInfoHeaderOffset + 8;

// Reads the 14-byte file header, then the information header in whichever
// layout its size names (a core header is widened into the info record).
// A short file leaves the undelivered bytes of each record as they were.
// On return the file stands at 14 + biSize, however large biSize is.
void ReadBmpHeaders(TSelvaneImageImporter& importer, TByteFile& file);

// "BITMAPINFOHEADER" and its kin, or "Unknown with size N".
std::string BmpHeaderVariantName(std::uint32_t biSize);
bool IsKnownBmpHeaderSize(std::uint32_t biSize);

// biClrUsed when set, else 2 to the power of the bit count. Depths of 63
// bits or more would not fit, so they saturate at the largest 64-bit value.
std::int64_t BmpPaletteLengthOf(const TBitmapInfoHeader& info);

}  // namespace tintora
