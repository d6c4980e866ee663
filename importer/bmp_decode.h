#pragma once
// Turning a bitmap's stored pixel lines into the importer's Image, which
// the reader has sized and zero-filled beforehand.
#include <cstdint>

#include "importer/bmp_geometry.h"
#include "platform/byte_file.h"

namespace tintora {

class TSelvaneImageImporter;

// How the lines of a picture are decoded, by bit depth and compression.
enum class TBmpRowFormat : std::uint8_t {
    None,  // a depth that is not decoded: Image stays 0, nothing is reported
    Indexed1,
    Indexed4,
    Indexed8,
    Masked16,
    DefaultMasked16,  // masked after the owner accepts the default 5-5-5 masks
    Bgr24,
    Direct32,  // read straight into the row, the fourth byte as alpha
    Masked32,
    Rle4Notice,
    Rle8Notice,
    Incompatible4Notice,
    Incompatible8Notice,
};

TBmpRowFormat BmpRowFormatOf(std::uint16_t bitCount, std::uint32_t compression);

// Bytes of a line that the decoder of `format` looks at for `width` pixels.
std::int64_t BmpLineBytesDecoded(TBmpRowFormat format, std::int64_t width);

// When lines are decoded side by side (DecodeThreads above 1): from how many
// bytes of lines on, and how much of the file each thread reads at a time.
// Process-wide; the defaults suit real pictures, and the fuzz targets lower
// both so that small inputs take that path too.
struct TBmpSideBySide {
    std::int64_t FromBytes = std::int64_t{4} << 20;
    std::int64_t WindowBytes = std::int64_t{4} << 20;
};
void SetBmpSideBySide(const TBmpSideBySide& limits);
TBmpSideBySide BmpSideBySide();

// Decodes every line into Image. Answers false only when the owner refuses
// the default masks of a 16-bit picture; reports about compressions that
// cannot be decoded leave Image at 0 and answer true.
bool DecodeBmpRows(TSelvaneImageImporter& importer, TByteFile& file,
                   const TBmpLineGeometry& geometry);

}  // namespace tintora
