#include "formats/webp_adapter.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

namespace tintora::formats {

namespace {

std::string StatusText(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OK:
            return "no error";
        case VP8_STATUS_OUT_OF_MEMORY:
            return "out of memory";
        case VP8_STATUS_INVALID_PARAM:
            return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR:
            return "corrupt bitstream";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "unsupported feature";
        case VP8_STATUS_SUSPENDED:
            return "decoding suspended";
        case VP8_STATUS_USER_ABORT:
            return "decoding aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the data ends early";
    }
    return "libwebp status " + std::to_string(static_cast<int>(status));
}

const char* CompressionName(int format) {
    switch (format) {
        case 1:
            return "lossy";
        case 2:
            return "lossless";
        default:
            return "mixed";
    }
}

struct TDemuxDeleter {
    void operator()(WebPDemuxer* demux) const { WebPDemuxDelete(demux); }
};
struct TAnimDecoderDeleter {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

void DecodeStill(const TFileBytes& file, const WebPBitstreamFeatures& features,
                 const TDecodeRequest& request, TFormatReport& report, const TFrameSink& sink) {
    TPixmap map;
    SetPixmapSize(features.height, features.width, map);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) FailDecode("WebP", "libwebp version mismatch");
    // Straight into the map: BGRA bytes are the pixel words 0xAARRGGBB.
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(map.data());
    config.output.u.RGBA.stride = features.width * 4;
    config.output.u.RGBA.size =
        static_cast<std::size_t>(features.width) * static_cast<std::size_t>(features.height) * 4;
    const VP8StatusCode status = WebPDecode(file.Bytes.data(), file.Bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) FailDecode("WebP", StatusText(status));
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map);
}

void DecodeAnimation(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                     const TFrameSink& sink, std::uint32_t width, std::uint32_t height,
                     std::uint32_t frames) {
    // The decoder holds two canvases of its own besides the map.
    CheckPixmapSize(height, width);
    TPixmap map;
    SetPixmapSize(static_cast<std::int32_t>(height), static_cast<std::int32_t>(width), map);
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) FailDecode("WebP", "libwebp version mismatch");
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const WebPData data{file.Bytes.data(), file.Bytes.size()};
    std::unique_ptr<WebPAnimDecoder, TAnimDecoderDeleter> decoder(
        WebPAnimDecoderNew(&data, &options));
    if (!decoder) FailDecode("WebP", "the animation cannot be opened");
    const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
    for (std::uint32_t i = 0; i < frames; ++i) {
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) {
            FailDecode("WebP", "frame " + std::to_string(i + 1) + " of " + std::to_string(frames) +
                                   " cannot be decoded");
        }
        std::memcpy(map.data(), canvas, bytes);
        report.FramesDecoded++;
        if (!request.DescribeOnly) sink(map);
        if (!request.AllFrames || request.DescribeOnly) break;
    }
}

}  // namespace

void DecodeWebP(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink) {
    WebPBitstreamFeatures features;
    const VP8StatusCode status = WebPGetFeatures(file.Bytes.data(), file.Bytes.size(), &features);
    if (status != VP8_STATUS_OK) FailDecode("WebP", StatusText(status));

    const WebPData data{file.Bytes.data(), file.Bytes.size()};
    std::unique_ptr<WebPDemuxer, TDemuxDeleter> demux(WebPDemux(&data));
    if (!demux) FailDecode("WebP", "the container is cut short or malformed");
    const std::uint32_t width = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const std::uint32_t height = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    const std::uint32_t frames = WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT);
    demux.reset();

    report.Text("Format", "WebP");
    report.Integer("Width", width);
    report.Integer("Height", height);
    report.Integer("Bit Depth", 8);
    report.Text("Colour Space", features.has_alpha ? "RGBA" : "RGB");
    report.Integer("Frames", frames);
    report.Text("Compression", CompressionName(features.format));
    report.HasAlpha = features.has_alpha != 0;
    if (frames == 0) FailDecode("WebP", "the file holds no frame");

    if (features.has_animation) {
        DecodeAnimation(file, request, report, sink, width, height, frames);
    } else {
        DecodeStill(file, features, request, report, sink);
    }
}

}  // namespace tintora::formats
