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

// Pixels per metre to pixels per inch, the product in extended precision.
long double BmpInchResolution(std::int32_t pixelsPerMetre);
// The same truncated toward zero to whole pixels per inch.
std::int32_t BmpPixelsPerInch(std::int32_t pixelsPerMetre);

}  // namespace tintora
