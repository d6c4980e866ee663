#pragma once
// The formats this layer reads, behind one call: the file's bytes are
// handed to the adapter of its sniffed format.
#include <string>

#include "formats/format_report.h"
#include "formats/sniff.h"

namespace tintora::formats {

// JPEG, GIF, WebP and TIFF; the others go elsewhere.
bool DecodedHere(TContentFormat format);

// Decodes a whole file's bytes: one that cannot be decoded raises
// EConvertError with the reason; one beyond a limit of the request
// EOutOfMemory naming the limit.
void DecodeBytes(TContentFormat format, const TFileBytes& file, const TDecodeRequest& request,
                 TFormatReport& report, const TFrameSink& sink);

}  // namespace tintora::formats
