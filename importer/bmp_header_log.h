#pragma once
// The twenty diagnostic lines that describe a bitmap's headers.
#include <cstdint>
#include <string>
#include <vector>

#include "importer/bmp_structs.h"

namespace tintora {

std::vector<std::string> BmpHeaderLogLines(const TBitmapFileHeader& file,
                                           const TBitmapInfoHeader& info,
                                           std::int64_t paletteLength);

// Pixels per metre to whole pixels per inch, truncated toward zero.
std::int32_t BmpPixelsPerInch(std::int32_t pixelsPerMetre);

}  // namespace tintora
