#include "formats/format_decoder.h"

#include "formats/file_bytes.h"
#include "formats/gif_adapter.h"
#include "formats/jpeg_adapter.h"
#include "formats/tiff_adapter.h"
#include "formats/webp_adapter.h"
#include "platform/exceptions.h"

namespace tintora::formats {

bool DecodedHere(TContentFormat format) {
    return format == TContentFormat::Jpeg || format == TContentFormat::Gif ||
           format == TContentFormat::WebP || format == TContentFormat::Tiff;
}

void DecodeBytes(TContentFormat format, const TFileBytes& file, const TDecodeRequest& request,
                 TFormatReport& report, const TFrameSink& sink) {
    switch (format) {
        case TContentFormat::Jpeg:
            return DecodeJpeg(file, request, report, sink);
        case TContentFormat::Gif:
            return DecodeGif(file, request, report, sink);
        case TContentFormat::WebP:
            return DecodeWebP(file, request, report, sink);
        case TContentFormat::Tiff:
            return DecodeTiff(file, request, report, sink);
        default:
            throw EConvertError(std::string(ContentFormatName(format)) +
                                " is not read by the formats layer");
    }
}

void DecodeFile(TContentFormat format, const std::string& path, const TDecodeRequest& request,
                TFormatReport& report, const TFrameSink& sink) {
    DecodeBytes(format, ReadFileBytes(path), request, report, sink);
}

}  // namespace tintora::formats
