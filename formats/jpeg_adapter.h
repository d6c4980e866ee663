#pragma once
#include "formats/format_report.h"

namespace tintora::formats {

// libjpeg-turbo's default decode (accurate integer IDCT, fancy upsampling);
// greyscale as R = G = B; CMYK and YCCK as Adobe stores them, inverted:
// R = C x K / 255, rounded, and so on. Corrupt or cut data is refused, not
// filled with grey as the library would.
void DecodeJpeg(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink);

}  // namespace tintora::formats
