#pragma once
// How a PNG lays its samples out: the channels of each colour type and the
// seven passes of an Adam7-interlaced picture.
#include <cstdint>

namespace tintora {

// Grey 1, RGB 3, palette 1, grey and alpha 2, RGBA 4.
constexpr int PngChannelsOf(std::uint8_t colourType) {
    return colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
}

// Pass p holds the pixels at x = X0, X0 + DX, ... of the rows y = Y0,
// Y0 + DY, ...
struct TAdam7Pass {
    std::uint32_t X0, Y0, DX, DY;
};
inline constexpr TAdam7Pass kAdam7Passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                               {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                               {0, 1, 1, 2}};

}  // namespace tintora
