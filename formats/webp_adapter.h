#pragma once
#include "formats/format_report.h"

namespace tintora::formats {

// libwebp's decode, lossy and lossless, alpha as stored (not premultiplied);
// an animation through libwebpdemux's decoder, which composes each frame
// onto the canvas (offsets, blending, disposal) as a viewer shows it.
void DecodeWebP(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink);

}  // namespace tintora::formats
