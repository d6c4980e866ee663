#pragma once
// The formats this layer reads, behind one call: the file is read whole and
// handed to the adapter of its sniffed format.
#include <string>

#include "formats/format_report.h"
#include "formats/sniff.h"

namespace tintora::formats {

// JPEG, GIF, WebP and TIFF; the others go elsewhere.
bool DecodedHere(TContentFormat format);

// A file that cannot be opened or read raises EInOutError; one that cannot
// be decoded EConvertError with the reason; one beyond the size budget
// EOutOfMemory.
void DecodeFile(TContentFormat format, const std::string& path, const TDecodeRequest& request,
                TFormatReport& report, const TFrameSink& sink);

// The same for bytes already in memory (the fuzz targets).
void DecodeBytes(TContentFormat format, const TFileBytes& file, const TDecodeRequest& request,
                 TFormatReport& report, const TFrameSink& sink);

}  // namespace tintora::formats
