#pragma once
#include "formats/format_report.h"

namespace tintora::formats {

// giflib's records walked one by one: each frame drawn onto the logical
// screen as a viewer shows it (frame offsets, the transparent index left
// undrawn, disposal to the background, which is transparent, or to the
// previous picture). The screen starts transparent. An index beyond its
// palette is drawn opaque black.
void DecodeGif(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
               const TFrameSink& sink);

}  // namespace tintora::formats
