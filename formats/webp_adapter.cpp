#include "formats/webp_adapter.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
// rows of stride pixels from out: libwebp writes BGRA bytes, which are the
// pixel words 0xAARRGGBB.
void DecodeInto(const std::uint8_t* data, std::size_t size, TPixel* out, std::size_t stride,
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
    const std::size_t strideBytes = stride * sizeof(TPixel);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(out);
    config.output.u.RGBA.stride = static_cast<int>(strideBytes);
    config.output.u.RGBA.size =
        strideBytes * static_cast<std::size_t>(height - 1) + static_cast<std::size_t>(width) * 4;
    const VP8StatusCode status = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) FailDecode("WebP", StatusText(status));
}

void DecodeStill(const TFileBytes& file, const WebPBitstreamFeatures& features,
                 const TDecodeRequest& request, TFormatReport& report, const TFrameSink& sink) {
    TBudgetedMap map(*request.Budget);
    map.Size(features.height, features.width);
    DecodeInto(file.Bytes.data(), file.Bytes.size(), map.Map().data(), map.Map().width(),
               features.width, features.height, *request.Budget);
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map.Map(), WholeFrame(map.Map()));
}

// The frame's rectangle on the canvas; a frame that reaches beyond the
// canvas is refused (the demuxer refuses it too, but the canvas is ours to
// guard).
TFrameArea FrameRect(const WebPIterator& frame, std::uint32_t width, std::uint32_t height) {
    if (frame.width <= 0 || frame.height <= 0 || frame.x_offset < 0 || frame.y_offset < 0 ||
        static_cast<std::int64_t>(frame.x_offset) + frame.width > std::int64_t{width} ||
        static_cast<std::int64_t>(frame.y_offset) + frame.height > std::int64_t{height}) {
        FailDecode("WebP",
                   "frame " + std::to_string(frame.frame_num) + " does not lie on the canvas");
    }
    return {static_cast<std::size_t>(frame.x_offset), static_cast<std::size_t>(frame.y_offset),
            static_cast<std::size_t>(frame.width), static_cast<std::size_t>(frame.height)};
}

// The first frame alone, decoded straight onto a transparent canvas: it
// is a key frame, which libwebp's animation decoder draws as decoded,
// without blending, so there is nothing to compose.
void DecodeFirstFrame(WebPDemuxer* demux, const TDecodeRequest& request, TFormatReport& report,
                      const TFrameSink& sink, std::uint32_t width, std::uint32_t height) {
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame)) FailDecode("WebP", "the first frame cannot be found");
    const WebPIterator first = frame;
    WebPDemuxReleaseIterator(&frame);
    const TFrameArea rect = FrameRect(first, width, height);
    TBudgetedMap map(*request.Budget);
    map.Size(height, width);
    DecodeInto(first.fragment.bytes, first.fragment.size, map.Map()[rect.Top].data() + rect.Left,
               map.Map().width(), first.width, first.height, *request.Budget);
    report.FramesDecoded = 1;
    if (!request.DescribeOnly) sink(map.Map(), WholeFrame(map.Map()));
}

// libwebp's blend of a non-premultiplied pixel over another (anim_decode.c,
// BlendPixelNonPremult), kept to its integer steps so that every frame is
// the one libwebp's own animation decoder shows, to the bit.
TPixel BlendNonPremult(TPixel src, TPixel dst) {
    const std::uint32_t srcAlpha = src >> 24;
    if (srcAlpha == 0) return dst;
    const std::uint32_t dstAlpha = dst >> 24;
    const std::uint32_t dstFactor = (dstAlpha * (256 - srcAlpha)) >> 8;
    const std::uint32_t alpha = srcAlpha + dstFactor;
    const std::uint32_t scale = (std::uint32_t{1} << 24) / alpha;
    const auto channel = [&](int shift) {
        const std::uint32_t unscaled =
            ((src >> shift) & 0xFFu) * srcAlpha + ((dst >> shift) & 0xFFu) * dstFactor;
        return ((unscaled * scale) >> 24) & 0xFFu;
    };
    return (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

// An animation's canvas built as libwebp's animation decoder builds it,
// but by the frames' rectangles: that decoder starts every frame from a
// copy of the whole canvas, which on a large canvas of small frames costs
// the canvas for every frame. Each frame is decoded into a buffer of its
// own size and then drawn at its offset, so that a pixel with alpha can be
// blended over what lies beneath it.
class TWebpComposer {
public:
    // The canvas starts all transparent.
    TWebpComposer(TMemoryBudget& budget, std::uint32_t width, std::uint32_t height)
        : budget_(&budget), canvas_(budget), width_(width), height_(height) {
        canvas_.Size(height, width);
    }

    const TPixmap& Canvas() const { return canvas_.Map(); }

    // What the next frame changes: the last frame's rectangle when it is
    // cleared to the background, and the frame's own.
    TFrameArea NextChange(const WebPIterator& frame) const {
        const TFrameArea rect = FrameRect(frame, width_, height_);
        return lastCleared_ ? BoundingArea(last_, rect) : rect;
    }

    // Clears the last frame's rectangle if it asks for it, then draws the
    // frame.
    void Draw(const WebPIterator& frame) {
        const TFrameArea rect = FrameRect(frame, width_, height_);
        TPixmap& canvas = canvas_.Map();
        if (lastCleared_) {
            for (std::size_t y = last_.Top; y < last_.Top + last_.Height; ++y) {
                TPixel* row = canvas[y].data() + last_.Left;
                std::fill(row, row + last_.Width, TPixel{0});
            }
        }
        // libwebp clears the whole canvas before a key frame. That never
        // changes a pixel here: a frame is a key frame after the first only
        // when it covers the canvas or when the last frame, cleared to the
        // background, covered it or was a key frame itself, and a key
        // frame leaves nothing outside its rectangle but transparency. So
        // the clear is left out, as it would cost the canvas per frame.
        const bool key = IsKeyFrame(frame);
        const std::size_t pixels = rect.Width * rect.Height;
        if (pixels > buffer_.size()) {
            std::vector<TPixel>().swap(buffer_);
            bufferCharge_.Reset();
            bufferCharge_ =
                TBudgetCharge(*budget_, static_cast<std::int64_t>(pixels * sizeof(TPixel)),
                              "the frame being decoded");
            buffer_.resize(pixels);
        }
        DecodeInto(frame.fragment.bytes, frame.fragment.size, buffer_.data(), rect.Width,
                   frame.width, frame.height, *budget_);
        // A key frame is drawn as decoded; so is what falls inside the last
        // frame's cleared rectangle: libwebp does not blend there, and
        // blending over transparency would not be a copy (it rounds the
        // colours and drops those under alpha 0).
        const bool blend = frame.frame_num > 1 && frame.blend_method == WEBP_MUX_BLEND && !key;
        for (std::size_t y = 0; y < rect.Height; ++y) {
            const TPixel* from = buffer_.data() + y * rect.Width;
            TPixel* to = canvas[rect.Top + y].data() + rect.Left;
            const std::size_t canvasY = rect.Top + y;
            const bool rowInCleared =
                lastCleared_ && canvasY >= last_.Top && canvasY < last_.Top + last_.Height;
            if (!blend) {
                std::copy(from, from + rect.Width, to);
                continue;
            }
            for (std::size_t x = 0; x < rect.Width; ++x) {
                const std::size_t canvasX = rect.Left + x;
                const bool inCleared =
                    rowInCleared && canvasX >= last_.Left && canvasX < last_.Left + last_.Width;
                to[x] = inCleared || (from[x] >> 24) == 0xFF ? from[x]
                                                             : BlendNonPremult(from[x], to[x]);
            }
        }
        last_ = rect;
        lastCleared_ = frame.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
        lastFull_ = rect.Width == width_ && rect.Height == height_;
        lastKey_ = key;
    }

private:
    // libwebp's rule (anim_decode.c, IsKeyFrame), on which blending turns.
    bool IsKeyFrame(const WebPIterator& frame) const {
        if (frame.frame_num == 1) return true;
        const bool full =
            std::uint32_t(frame.width) == width_ && std::uint32_t(frame.height) == height_;
        if ((!frame.has_alpha || frame.blend_method == WEBP_MUX_NO_BLEND) && full) return true;
        return lastCleared_ && (lastFull_ || lastKey_);
    }

    TMemoryBudget* budget_;
    TBudgetedMap canvas_;
    std::uint32_t width_;
    std::uint32_t height_;
    // The frame as decoded, before it is drawn; as large as the largest
    // frame yet.
    std::vector<TPixel> buffer_;
    TBudgetCharge bufferCharge_;
    TFrameArea last_;
    bool lastCleared_ = false;
    bool lastFull_ = false;
    bool lastKey_ = false;
};

// Released on every way out, a frame that fails to decode included.
struct TFrameIterator {
    WebPIterator Frame{};
    ~TFrameIterator() { WebPDemuxReleaseIterator(&Frame); }
};

void DecodeAnimation(WebPDemuxer* demux, const TDecodeRequest& request, TFormatReport& report,
                     const TFrameSink& sink, std::uint32_t width, std::uint32_t height,
                     std::uint32_t frames) {
    if (frames > request.Limits.MaxFrames) {
        throw EOutOfMemory("the file holds " + std::to_string(frames) +
                           " frames, beyond the limit of " +
                           std::to_string(request.Limits.MaxFrames) + " a load decodes");
    }
    TWebpComposer composer(*request.Budget, width, height);
    TFrameIterator frame;
    if (!WebPDemuxGetFrame(demux, 1, &frame.Frame)) {
        FailDecode("WebP", "the first frame cannot be found");
    }
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (i != 0 && !WebPDemuxNextFrame(&frame.Frame)) {
            FailDecode("WebP", "frame " + std::to_string(i + 1) + " of " + std::to_string(frames) +
                                   " cannot be found");
        }
        TFrameArea changed = WholeFrame(composer.Canvas());
        if (i != 0) {
            changed = composer.NextChange(frame.Frame);
            if (request.FrameWillChange) request.FrameWillChange(composer.Canvas(), changed);
        }
        composer.Draw(frame.Frame);
        report.FramesDecoded++;
        sink(composer.Canvas(), changed);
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
        DecodeAnimation(demux.get(), request, report, sink, width, height, frames);
    } else {
        DecodeFirstFrame(demux.get(), request, report, sink, width, height);
    }
}

}  // namespace tintora::formats
