#include "importer/bmp_short_read.h"

#include <algorithm>

namespace tintora {

namespace {

// The bytes of a line the decoder reads, as the decoder reckons them: the
// whole stored line for 1 and 4 bits, the pixels' own bytes for deeper
// formats, never more than it decodes.
std::int64_t BytesReadPerLine(TBmpRowFormat format, const TBmpLineGeometry& geometry) {
    const std::int64_t stored =
        format == TBmpRowFormat::Indexed1 || format == TBmpRowFormat::Indexed4 ? geometry.LineWidth
                                                                               : geometry.RowBytes;
    return std::clamp<std::int64_t>(stored, 0, BmpLineBytesDecoded(format, geometry.Width));
}

}  // namespace

std::optional<TShortRead> BmpShortRead(TBmpRowFormat format, const TBmpLineGeometry& geometry,
                                       std::int64_t fileSize) {
    const std::int64_t height = geometry.Height;
    if (height <= 0 || BmpLineBytesDecoded(format, geometry.Width) == 0) return std::nullopt;
    const std::int64_t readPerLine = BytesReadPerLine(format, geometry);
    // Stored line s occupies [offset + s * LineWidth, + readPerLine): the
    // lines that fit are a prefix of the stored order.
    const std::int64_t room = fileSize - geometry.PixelDataOffset - readPerLine;
    std::int64_t whole = 0;
    if (room >= 0) {
        whole = geometry.LineWidth <= 0 ? height : std::min(height, room / geometry.LineWidth + 1);
    }
    if (whole >= height) return std::nullopt;
    return TShortRead{TShortReadUnit::BitmapRows, static_cast<std::uint64_t>(whole),
                      static_cast<std::uint64_t>(height)};
}

}  // namespace tintora
