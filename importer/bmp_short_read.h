#pragma once
// How many of a bitmap's stored pixel lines lie whole in the file.
#include <cstdint>
#include <optional>

#include "importer/bmp_decode.h"
#include "importer/bmp_geometry.h"
#include "importer/short_read.h"

namespace tintora {

// Nothing when every line the decoder of `format` reads lies whole within
// `fileSize` bytes, or when `format` decodes no lines; otherwise the lines
// that do, of all of them.
std::optional<TShortRead> BmpShortRead(TBmpRowFormat format, const TBmpLineGeometry& geometry,
                                       std::int64_t fileSize);

}  // namespace tintora
