#pragma once
#include "formats/format_report.h"

namespace tintora::formats {

// libtiff's directories (pages) read sample by sample, strips or tiles,
// contiguous or separate planes, through the rules of tiff_pixels.h. What
// the adapter does not read (floating-point or signed samples, more than
// 16 bits, YCbCr other than in JPEG, colour spaces beside grey, palette,
// RGB and CMYK, CMYK inks other than the four) is refused with the reason.
void DecodeTiff(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink);

}  // namespace tintora::formats
