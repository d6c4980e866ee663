// WebP animations composed frame by frame by the adapter, against libwebp's
// own animation decoder: the same frames to the bit, and each change told
// within the area handed on with the frame.
#include <gtest/gtest.h>
#include <webp/demux.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/format_decoder.h"
#include "tests/formats/format_fixtures.h"

namespace tintora {
namespace {

using fixtures::TBytes;
using fixtures::TRows;
using fixtures::TWebpFrame;
using formats::TContentFormat;

using TFrame = std::vector<TPixel>;  // row after row

// Builds WebP animations from generated pixels, decodes them through formats::DecodeBytes and
// compares the outcome with libwebp's WebPAnimDecoder or with fixed rectangles. Animations
// supplies hand-made sequences followed by seeded random ones; fixtures::WebpFrames turns them
// into file bytes, from which LibwebpFrames and OwnFrames each make a list of whole canvases.
// OwnFrames also records what FrameWillChange was given, so that a test can hold the announcement
// against the frame that follows. The first frame has no announcement, so the one for frame k is
// found at index k - 1.
struct TAnimation {
    std::string Name;
    int Width = 0;
    int Height = 0;
    std::vector<TWebpFrame> Frames;
};

// Alphas where blending rounds (1, 3), keeps the pixel beneath (0), or
// gives way to the frame (255).
constexpr std::uint8_t kAlphas[] = {0, 1, 3, 0x40, 0x80, 0xC8, 0xFE, 0xFF};

// width x height pixels of many colours; with alpha, of every alpha above.
TRows Pattern(int width, int height, unsigned seed, bool alpha) {
    TRows rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The seed shifts the whole sequence and each pixel moves it on by 29; unsigned
            // arithmetic lets large random seeds wrap. With seed 1 the first pixel has i = 131,
            // and 131 / 7 = 18 picks alpha number 2, which is 3.
            const unsigned i = seed * 131u + static_cast<unsigned>(y * width + x) * 29u;
            const std::uint8_t a = alpha ? kAlphas[(i / 7) % std::size(kAlphas)] : 0xFF;
            // The casts keep the low byte of each product: i = 131 gives 239, 225 and 93 for the
            // three channels.
            rows[static_cast<std::size_t>(y)].push_back(MakePixel(
                static_cast<std::uint8_t>(i * 37), static_cast<std::uint8_t>(i * 101 + 50),
                static_cast<std::uint8_t>(i * 7 + 200), a));
        }
    }
    return rows;
}

// clear has the frame's rectangle cleared once its turn is over, and blend mixes it with what lies
// beneath instead of copying it. The rows are taken by value, so a named pattern can be passed for
// several frames.
TWebpFrame Frame(int left, int top, TRows rows, bool clear, bool blend, bool lossy = false) {
    return {left, top, std::move(rows), clear, blend, lossy};
}

// The offsets must be even throughout, because a WebP file stores them halved.
std::vector<TAnimation> Animations() {
    std::vector<TAnimation> set = {
        {"offsets over a kept opaque frame, blended and copied",
         12,
         10,
         {Frame(0, 0, Pattern(12, 10, 1, false), false, true),
          Frame(2, 2, Pattern(4, 4, 2, true), false, true),
          Frame(6, 8, Pattern(6, 2, 3, true), false, false),
          Frame(0, 0, Pattern(2, 2, 4, true), false, true)}},
        // Blending outside the cleared rectangle only, over what is left.
        {"a blended frame over a cleared rectangle",
         12,
         10,
         {Frame(0, 0, Pattern(12, 10, 5, false), false, true),
          Frame(0, 0, Pattern(6, 6, 6, false), true, true),
          Frame(4, 2, Pattern(6, 6, 7, true), true, true),
          Frame(2, 4, Pattern(8, 4, 8, true), false, true)}},
        // Each frame after a cleared key frame is a key frame: not blended.
        {"key frames after cleared key frames",
         12,
         10,
         {Frame(4, 4, Pattern(4, 4, 9, true), true, true),
          Frame(0, 0, Pattern(4, 4, 10, true), true, true),
          Frame(8, 6, Pattern(2, 2, 11, true), false, true),
          Frame(6, 6, Pattern(4, 2, 12, true), false, true)}},
        {"frames covering the canvas",
         8,
         6,
         {Frame(0, 0, Pattern(8, 6, 13, true), false, true),
          Frame(0, 0, Pattern(8, 6, 14, true), false, true),
          Frame(0, 0, Pattern(8, 6, 15, true), true, false),
          Frame(2, 2, Pattern(4, 2, 16, true), false, true),
          Frame(0, 0, Pattern(8, 6, 17, false), false, true),
          Frame(2, 0, Pattern(2, 6, 18, true), false, true)}},
        {"lossy frames among lossless ones",
         16,
         12,
         {Frame(0, 0, Pattern(16, 12, 19, false), false, true, true),
          Frame(2, 2, Pattern(8, 6, 20, true), true, true, true),
          Frame(4, 4, Pattern(6, 6, 21, true), false, true),
          Frame(0, 6, Pattern(10, 6, 22, false), false, false, true),
          Frame(6, 0, Pattern(10, 8, 23, true), false, true, true)}},
    };
    // And animations drawn at random, seeded so that a failure recurs.
    std::mt19937 random(20240);
    // Gives 1 to most, both included, so that sizes and frame counts are never zero.
    const auto upTo = [&](int most) {
        return static_cast<int>(random() % static_cast<unsigned>(most)) + 1;
    };
    for (int n = 0; n < 40; ++n) {
        // Initialisers in braces are evaluated left to right: the width is drawn first, then the
        // height.
        TAnimation animation{"random " + std::to_string(n), upTo(20), upTo(20), {}};
        const int frames = upTo(8);
        for (int f = 0; f < frames; ++f) {
            // About one frame in five covers the canvas. Its offsets are then drawn modulo 1,
            // which leaves only 0, 0.
            const bool full = random() % 5 == 0;
            const int width = full ? animation.Width : upTo(animation.Width);
            const int height = full ? animation.Height : upTo(animation.Height);
            // Draws an offset at which the frame still fits, then clears the low bit to make it
            // even; that can only move the frame left, so it stays inside. A canvas of 20 and a
            // width of 15 allow 0 to 5, and 5 becomes 4.
            const int left =
                (static_cast<int>(random() % static_cast<unsigned>(animation.Width - width + 1))) &
                ~1;
            const int top = (static_cast<int>(
                                random() % static_cast<unsigned>(animation.Height - height + 1))) &
                            ~1;
            animation.Frames.push_back(
                Frame(left, top, Pattern(width, height, random(), random() % 4 != 0),
                      random() % 3 == 0, random() % 3 != 0, random() % 4 == 0));
        }
        set.push_back(std::move(animation));
    }
    return set;
}

// libwebp's animation decoder's frames, its canvas taken whole each time.
std::vector<TFrame> LibwebpFrames(const TBytes& bytes) {
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // Blue first in memory reads, on a little-endian machine, as a TPixel with alpha in its top
    // byte. The cast of the canvas below depends on this order.
    options.color_mode = MODE_BGRA;
    // WebPData only points at the bytes, which must stay unchanged for as long as the decoder
    // lives.
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    // ASSERT_NE cannot be used in a function that returns a value. The empty list returned on
    // failure then fails the caller's size check.
    EXPECT_NE(decoder, nullptr);
    std::vector<TFrame> frames;
    if (decoder == nullptr) return frames;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    while (WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) {
        const auto* pixels = reinterpret_cast<const TPixel*>(canvas);
        // The canvas belongs to the decoder and is valid only until the next call, so each frame
        // is copied.
        frames.emplace_back(pixels, pixels + std::size_t{info.canvas_width} * info.canvas_height);
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// Frames and Areas grow together, one entry for each frame handed on; the three lists below them
// grow together, one entry for each FrameWillChange call.
struct TOwnFrames {
    std::vector<TFrame> Frames;
    std::vector<TFrameArea> Areas;
    // What FrameWillChange was told: the canvas and area, and how many
    // frames had been handed on by then.
    std::vector<TFrame> CanvasBefore;
    std::vector<TFrameArea> AreaBefore;
    std::vector<std::size_t> FramesBefore;
};

TOwnFrames OwnFrames(const TBytes& bytes) {
    TOwnFrames own;
    formats::TFileBytes file{"test", bytes};
    formats::TDecodeRequest request;
    request.AllFrames = true;
    request.FrameWillChange = [&](const TPixmap& canvas, const TFrameArea& area) {
        // size() is the number of rows, so width times size spans the whole canvas.
        own.CanvasBefore.emplace_back(canvas.data(),
                                      canvas.data() + canvas.width() * canvas.size());
        own.AreaBefore.push_back(area);
        // Taken at the time of the call, this proves the order: the announcement of the second
        // frame must find 1 here, and 2 would mean that it came after the frame.
        own.FramesBefore.push_back(own.Frames.size());
    };
    formats::TFormatReport report;
    // The report is not examined; a decode that hands on too few frames shows in the callers'
    // comparisons.
    formats::DecodeBytes(TContentFormat::WebP, file, request, report,
                         [&](const TPixmap& frame, const TFrameArea& changed) {
                             own.Frames.emplace_back(frame.data(),
                                                     frame.data() + frame.width() * frame.size());
                             own.Areas.push_back(changed);
                         });
    return own;
}

TEST(WebpAnimationTest, FramesEqualLibwebpsAnimationDecoder) {
    for (const TAnimation& animation : Animations()) {
        SCOPED_TRACE(animation.Name);
        const TBytes bytes =
            fixtures::WebpFrames(animation.Width, animation.Height, animation.Frames);
        const std::vector<TFrame> expected = LibwebpFrames(bytes);
        // Both decoders could agree on a file that lacks frames, so the reference is first counted
        // against the frames that were encoded.
        ASSERT_EQ(expected.size(), animation.Frames.size());
        const TOwnFrames own = OwnFrames(bytes);
        ASSERT_EQ(own.Frames.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(own.Frames[k], expected[k]) << "frame " << k + 1;
        }
    }
}

// Every pixel that differs from the frame before lies in the area told,
// and the caller is told that area first, with the canvas as it was.
TEST(WebpAnimationTest, ChangedAreasHoldEveryChange) {
    for (const TAnimation& animation : Animations()) {
        SCOPED_TRACE(animation.Name);
        const auto width = static_cast<std::size_t>(animation.Width);
        const auto height = static_cast<std::size_t>(animation.Height);
        const TOwnFrames own =
            OwnFrames(fixtures::WebpFrames(animation.Width, animation.Height, animation.Frames));
        ASSERT_EQ(own.Frames.size(), animation.Frames.size());
        // Nothing precedes the first frame, so its area is the whole canvas even when its own
        // rectangle is smaller.
        EXPECT_EQ(own.Areas[0], (TFrameArea{0, 0, width, height}));
        ASSERT_EQ(own.AreaBefore.size(), own.Frames.size() - 1);
        for (std::size_t k = 1; k < own.Frames.size(); ++k) {
            SCOPED_TRACE("frame " + std::to_string(k + 1));
            const TFrameArea& area = own.Areas[k];
            EXPECT_EQ(own.FramesBefore[k - 1], k);
            EXPECT_EQ(own.AreaBefore[k - 1], area);
            EXPECT_EQ(own.CanvasBefore[k - 1], own.Frames[k - 1]);
            EXPECT_LE(area.Left + area.Width, width);
            EXPECT_LE(area.Top + area.Height, height);
            for (std::size_t y = 0; y < height; ++y) {
                for (std::size_t x = 0; x < width; ++x) {
                    // Equal pixels may lie anywhere. An area that is too large therefore passes
                    // here; the exact rectangles are checked by the next test.
                    if (own.Frames[k][y * width + x] == own.Frames[k - 1][y * width + x]) continue;
                    EXPECT_TRUE(x >= area.Left && x < area.Left + area.Width && y >= area.Top &&
                                y < area.Top + area.Height)
                        << "pixel " << x << ", " << y << " changed outside the area";
                }
            }
        }
    }
}

// A frame changes its own rectangle and, when the frame before it is
// cleared to the background, that one's too: no more of the canvas.
TEST(WebpAnimationTest, ChangedAreasAreTheRectanglesTouched) {
    const TRows pixel = {{0x80FF0000}};
    const TOwnFrames own = OwnFrames(fixtures::WebpFrames(
        64, 64,
        {Frame(0, 0, Pattern(2, 2, 1, true), true, true), Frame(10, 10, pixel, false, true),
         Frame(20, 4, Pattern(2, 1, 2, false), true, false), Frame(40, 40, pixel, true, true),
         Frame(0, 0, Pattern(64, 64, 3, true), false, true)}));
    // Each entry is left, top, width, height. The second joins the pixel at 10, 10 to the cleared
    // 2 x 2 corner, giving 11 x 11. The third stands alone, since the frame before it is not
    // cleared. The fourth reaches from the cleared rectangle at 20, 4 to the pixel at 40, 40: 41 -
    // 20 = 21 wide and 41 - 4 = 37 high.
    const std::vector<TFrameArea> expected = {
        {0, 0, 64, 64}, {0, 0, 11, 11}, {20, 4, 2, 1}, {20, 4, 21, 37}, {0, 0, 64, 64}};
    EXPECT_EQ(own.Areas, expected);
}

}  // namespace
}  // namespace tintora
