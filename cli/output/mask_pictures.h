#pragma once
// The pictures check and snap write, made a row at a time from the
// picture read, so that neither needs a second map:
// - the overlay of strays: each stray pixel in the signal colour, every
//   other pixel dimmed toward grey, each of red, green and blue v becoming
//   64 + v / 4 (so 64..127), opaque whatever its alpha was; of a 16-bit
//   picture (--depth 16), strays told at 16 bits, the others dimmed from
//   their nearest 8-bit colour;
// - the snapped picture: each pixel as SnappedPixel makes it.
#include <vector>

#include "cli/results/allowed_colours.h"
#include "cli/results/snap_plan.h"
#include "common/pixmap.h"
#include "common/wide_pixmap.h"
#include "formats/png/png_writer.h"

namespace tintora::cli {

inline constexpr TPixel kDefaultSignal = 0xFFFF00FF;  // magenta, rarely a class

inline TPixel DimmedPixel(TPixel pixel) { return 0xFF404040u | ((pixel >> 2) & 0x003F3F3Fu); }

// Whether no dimmed pixel can be the signal: some channel lies outside
// 64..127, as magenta's do.
inline bool SignalStandsOut(TPixel signal) {
    for (const std::uint8_t channel : {PixelRed(signal), PixelGreen(signal), PixelBlue(signal)}) {
        if (channel < 64 || channel > 127) return true;
    }
    return false;
}

class TStrayOverlay {
public:
    // map and allowed are kept by the caller while the picture is written.
    TStrayOverlay(const TPixmap& map, const TAllowedColours& allowed, TPixel signal);
    TPngPicture Picture();

private:
    const TPixmap& map_;
    const TAllowedColours& allowed_;
    TPixel signal_;
    std::vector<TPixel> row_;
};

class TWideStrayOverlay {
public:
    TWideStrayOverlay(const TWidePixmap& map, const TAllowedColours& allowed, TPixel signal);
    TPngPicture Picture();

private:
    const TWidePixmap& map_;
    const TAllowedColours& allowed_;
    TPixel signal_;
    std::vector<TPixel> row_;
};

class TSnappedPicture {
public:
    TSnappedPicture(const TPixmap& map, const TAllowedColours& allowed, const TSnapPlan& plan);
    TPngPicture Picture();

private:
    const TPixmap& map_;
    const TAllowedColours& allowed_;
    const TSnapPlan& plan_;
    std::vector<TPixel> row_;
};

}  // namespace tintora::cli
