#pragma once
// The note an 8-bit count gives of a picture whose samples are wider than
// 8 bits when their reduction made one colour of several: the colours as
// stored are counted beside (up to a bound), and the two numbers compared.
// It goes to standard error and changes no status.
#include <cstddef>
#include <optional>
#include <string>

#include "analysis/wide_tally.h"
#include "importer/importer_types.h"

namespace tintora::cli {

// The 16-bit colours the note counts at most: enough for any label
// picture, and a bound on what a 16-bit photo's note may cost.
inline constexpr std::size_t kMostNotedColours = std::size_t{1} << 20;

// The bits a sample the reader reported ("Bit Depth"), 16 when it did not.
int StatedBits(const TImageParamData& params);

// "16-bit samples reduced to 8 bits: 812 distinct values became 13; --depth
// 16 counts them as stored", or nothing when the reduction lost no colour.
// stored counted the picture's frames as stored (LimitDistinct
// kMostNotedColours), reduced is the number of colours the 8-bit count found.
std::optional<std::string> ReducedNote(int bits, const TWideTally& stored, std::size_t reduced);

}  // namespace tintora::cli
