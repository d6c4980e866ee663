#pragma once
#include "formats/format_report.h"

namespace tintora::formats {

// libwebp's decode, lossy and lossless, alpha as stored (not premultiplied);
// an animation's frames found by libwebpdemux and composed onto the canvas
// (offsets, blending, disposal) as libwebp's animation decoder composes
// them, each frame's change told by the rectangles it touches.
void DecodeWebP(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink);

}  // namespace tintora::formats
