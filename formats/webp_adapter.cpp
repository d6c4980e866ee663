#include "formats/webp_adapter.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>
#include <string>

#include "formats/budgeted_map.h"
#include "platform/exceptions.h"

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

// What libwebp keeps beside the output while it decodes a picture of
// width x height: the lossless decoder holds the whole picture as ARGB
// words; a lossy one with alpha holds the alpha plane, and its rows once
// more while they are decoded; a lossy one without alpha no more than a
// few rows.
std::int64_t DecoderHeldBytes(const WebPBitstreamFeatures& features, std::int64_t width,
                              std::int64_t height) {
    if (features.format == 2) return width * height * 4;
    if (features.has_alpha) return width * height * 2;
    return 0;
}

// Decodes one bitstream (a still picture, or a frame of an animation) into
// the map at (left, top), its rows the map's: libwebp writes BGRA bytes,
// which are the pixel words 0xAARRGGBB.
void DecodeInto(const std::uint8_t* data, std::size_t size, TPixmap& map, int left, int top,
                int width, int height, TMemoryBudget& budget) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) FailDecode("WebP", "libwebp version mismatch");
    const VP8StatusCode features = WebPGetFeatures(data, size, &config.input);
    if (features != VP8_STATUS_OK) FailDecode("WebP", StatusText(features));
    if (config.input.width != width || config.input.height != height) {
        FailDecode("WebP", "a frame of " + std::to_string(config.input.width) + " x " +
                               std::to_string(config.input.height) + " pixels where " +
                               std::to_string(width) + " x " + std::to_string(height) +
                               " are stated");
    }
    const TBudgetCharge held(budget, DecoderHeldBytes(config.input, width, height),
                             "libwebp's own copy of the picture");
    const std::size_t stride = map.width() * sizeof(TPixel);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba =
        reinterpret_cast<std::uint8_t*>(map[static_cast<std::size_t>(top)].data() + left);
    config.output.u.RGBA.stride = static_cast<int>(stride);
    config.output.u.RGBA.size =
        stride * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 4;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) FailDecode("WebP", StatusText(status));
}

void DecodeStill(const TFileBytes& file, const WebPBitstreamFeatures& features,
                 const TDecodeRequest& request, TFormatReport& report, const TFrameSink& sink) {
    TBudgetedMap map(*request.Budget);
    map.Size(features.height, features.width);
    DecodeInto(file.Bytes.data(), file.Bytes.size(), map.Map(), 0, 0, features.width,
               features.height, *request.Budget);
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map.Map(), WholeFrame(map.Map()));
}

// The first frame alone, decoded straight onto a transparent canvas: it
// is a key frame, which libwebp's animation decoder draws as decoded,
// without blending, so there is no need for that decoder's two canvases.
void DecodeFirstFrame(WebPDemuxer* demux, const TDecodeRequest& request, TFormatReport& report,
                      const TFrameSink& sink, std::uint32_t width, std::uint32_t height) {
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) FailDecode("WebP", "the first frame cannot be found");
    const WebPIterator first = frame;
    WebPDemuxReleaseIterator(&frame);
    if (first.width <= 0 || first.height <= 0 || first.x_offset < 0 || first.y_offset < 0 ||
        static_cast<std::int64_t>(first.x_offset) + first.width > std::int64_t{width} ||
        static_cast<std::int64_t>(first.y_offset) + first.height > std::int64_t{height}) {
        FailDecode("WebP", "the first frame does not lie on the canvas");
    }
    TBudgetedMap map(*request.Budget);
    map.Size(height, width);
    DecodeInto(first.fragment.bytes, first.fragment.size, map.Map(), first.x_offset,
               first.y_offset, first.width, first.height, *request.Budget);
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map.Map(), WholeFrame(map.Map()));
}

void DecodeAnimation(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                     const TFrameSink& sink, std::uint32_t width, std::uint32_t height,
                     std::uint32_t frames) {
    if (frames > request.Limits.MaxFrames) {
        throw EOutOfMemory("the file holds " + std::to_string(frames) +
                           " frames, beyond the limit of " +
                           std::to_string(request.Limits.MaxFrames) + " a load decodes");
    }
    // The decoder keeps the canvas twice (the frame being made and the one
    // before it) besides the map.
    CheckPixmapSize(height, width);
    const TBudgetCharge canvases(*request.Budget, std::int64_t{width} * height * 4 * 2,
                                 "the animation decoder's canvas pair");
    TBudgetedMap target(*request.Budget);
    target.Size(height, width);
    TPixmap& map = target.Map();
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
        if (i != 0 && request.FrameWillChange) request.FrameWillChange(map, WholeFrame(map));
        std::memcpy(map.data(), canvas, bytes);
        report.FramesDecoded++;
        sink(map, WholeFrame(map));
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

    report.Text("Format", "WebP");
    report.Integer("Width", width);
    report.Integer("Height", height);
    report.Integer("Bit Depth", 8);
    report.Text("Colour Space", features.has_alpha ? "RGBA" : "RGB");
    report.Integer("Frames", frames);
    report.Text("Compression", CompressionName(features.format));
    report.HasAlpha = features.has_alpha != 0;
    if (frames == 0) FailDecode("WebP", "the file holds no frame");

    if (!features.has_animation) {
        demux.reset();
        DecodeStill(file, features, request, report, sink);
    } else if (request.AllFrames && !request.DescribeOnly) {
        demux.reset();
        DecodeAnimation(file, request, report, sink, width, height, frames);
    } else {
        DecodeFirstFrame(demux.get(), request, report, sink, width, height);
    }
}

}  // namespace tintora::formats
