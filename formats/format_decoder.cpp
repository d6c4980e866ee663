#include "formats/format_decoder.h"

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

void DecodeBytes(TContentFormat format, const TFileBytes& file, const TDecodeRequest& given,
                 TFormatReport& report, const TFrameSink& sink) {
    TMemoryBudget ownBudget(given.Limits);
    TDecodeRequest request = given;
    if (request.Budget == nullptr) request.Budget = &ownBudget;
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

}  // namespace tintora::formats
