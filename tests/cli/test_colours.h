#pragma once
// The opaque colours the tool's tests build their pictures from.
#include "common/pixmap.h"

namespace tintora::cli_test {

inline constexpr TPixel kRed = 0xFFFF0000;
inline constexpr TPixel kGreen = 0xFF00FF00;
inline constexpr TPixel kBlue = 0xFF0000FF;
inline constexpr TPixel kWhite = 0xFFFFFFFF;
inline constexpr TPixel kBlack = 0xFF000000;
inline constexpr TPixel kGrey = 0xFF808080;

}  // namespace tintora::cli_test
