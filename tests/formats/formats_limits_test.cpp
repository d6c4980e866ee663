// Small files that ask for much: each adapter charges its map and whatever
// it keeps beside it to the load's budget before taking them, refuses data
// that cannot be what it declares, and stops at the most frames a load
// decodes. Each decode runs in a child process, whose peak resident memory
// tells what the decode took; the budgets are lowered to keep the pictures
// small.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>
#include <webp/mux.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "formats/format_decoder.h"
#include "platform/exceptions.h"
#include "tests/formats/format_fixtures.h"

namespace tintora {
namespace {

using fixtures::TBytes;
using formats::TContentFormat;

enum class TOutcome : int { Decoded, OutOfMemory, ConvertError, OtherError, Crashed };

const char* OutcomeName(TOutcome outcome) {
    switch (outcome) {
        case TOutcome::Decoded:
            return "decoded";
        case TOutcome::OutOfMemory:
            return "EOutOfMemory";
        case TOutcome::ConvertError:
            return "EConvertError";
        case TOutcome::OtherError:
            return "another error";
        case TOutcome::Crashed:
            return "a signal";
    }
    return "";
}

struct TRun {
    TOutcome Outcome = TOutcome::Crashed;
    std::string Message;
    std::uint32_t Frames = 0;
    long GrowthKiB = 0;  // peak resident memory beyond the child's start
};

long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Decodes in a child: a fault there is a failed outcome, not a lost test
// process, and the child's peak is the decode's alone.
TRun DecodeInChild(TContentFormat format, const TBytes& bytes, bool allFrames,
                   std::int64_t maxBytes, std::uint32_t maxFrames = 100000,
                   const std::string& name = "test") {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        const long start = PeakKiB();
        TRun run;
        try {
            formats::TDecodeRequest request;
            request.AllFrames = allFrames;
            request.Limits.MaxBytes = maxBytes;
            request.Limits.MaxFrames = maxFrames;
            formats::TFormatReport report;
            formats::DecodeBytes(format, formats::TFileBytes{name, bytes}, request, report,
                                 [](const TPixmap&, const TFrameArea&) {});
            run.Outcome = TOutcome::Decoded;
            run.Frames = report.FramesDecoded;
        } catch (const EOutOfMemory& e) {
            run = {TOutcome::OutOfMemory, e.what()};
        } catch (const EConvertError& e) {
            run = {TOutcome::ConvertError, e.what()};
        } catch (const std::exception& e) {
            run = {TOutcome::OtherError, e.what()};
        }
        const long growth = PeakKiB() - start;
        const int outcome = static_cast<int>(run.Outcome);
        const std::size_t length = run.Message.size();
        // A pipe holds far more than this; the parent reads after the exit.
        [[maybe_unused]] ssize_t written = ::write(pipeEnds[1], &outcome, sizeof outcome);
        written = ::write(pipeEnds[1], &run.Frames, sizeof run.Frames);
        written = ::write(pipeEnds[1], &growth, sizeof growth);
        written = ::write(pipeEnds[1], &length, sizeof length);
        written = ::write(pipeEnds[1], run.Message.data(), length);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    TRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    int outcome = 0;
    std::size_t length = 0;
    if (WIFEXITED(status) && ::read(pipeEnds[0], &outcome, sizeof outcome) == sizeof outcome &&
        ::read(pipeEnds[0], &run.Frames, sizeof run.Frames) == sizeof run.Frames &&
        ::read(pipeEnds[0], &run.GrowthKiB, sizeof run.GrowthKiB) == sizeof run.GrowthKiB &&
        ::read(pipeEnds[0], &length, sizeof length) == sizeof length) {
        run.Outcome = static_cast<TOutcome>(outcome);
        run.Message.resize(length);
        if (length > 0 && ::read(pipeEnds[0], run.Message.data(), length) !=
                              static_cast<ssize_t>(length)) {
            run.Message = "(message lost)";
        }
    }
    ::close(pipeEnds[0]);
    return run;
}

// A classic little-endian TIFF of one directory from its entries (SHORT or
// LONG values; longer than 4 bytes they follow the directory), then
// dataBytes of zeros.
struct TEntry {
    std::uint16_t Tag;
    std::uint16_t Type;
    std::vector<std::uint32_t> Values;
};

TBytes RawTiff(const std::vector<TEntry>& entries, std::size_t dataBytes) {
    TBytes bytes = {'I', 'I', 42, 0, 8, 0, 0, 0};
    const auto put = [&bytes](std::size_t at, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = value >> (8 * i);
    };
    bytes.resize(8 + 2 + 12 * entries.size() + 4, 0);
    put(8, static_cast<std::uint32_t>(entries.size()), 2);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TEntry& e = entries[i];
        const std::size_t at = 10 + 12 * i;
        const int size = e.Type == TIFF_SHORT ? 2 : 4;
        put(at, e.Tag, 2);
        put(at + 2, e.Type, 2);
        put(at + 4, static_cast<std::uint32_t>(e.Values.size()), 4);
        std::size_t valuesAt = at + 8;
        if (e.Values.size() * static_cast<std::size_t>(size) > 4) {
            valuesAt = bytes.size();
            bytes.resize(bytes.size() + e.Values.size() * static_cast<std::size_t>(size));
            put(at + 8, static_cast<std::uint32_t>(valuesAt), 4);
        }
        for (std::size_t k = 0; k < e.Values.size(); ++k) {
            put(valuesAt + k * static_cast<std::size_t>(size), e.Values[k], size);
        }
    }
    bytes.resize(bytes.size() + dataBytes, 0);
    return bytes;
}

// 16384 x 16384, five 16-bit samples (CMYK and alpha) in separate planes,
// one strip or tile a plane holding 8 bytes: 2.5 GiB of buffers declared
// in under 300 bytes.
TBytes FivePlaneTiff(bool tiled) {
    std::vector<TEntry> entries = {
        {TIFFTAG_IMAGEWIDTH, TIFF_LONG, {16384}},
        {TIFFTAG_IMAGELENGTH, TIFF_LONG, {16384}},
        {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {16, 16, 16, 16, 16}},
        {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_NONE}},
        {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_SEPARATED}}};
    const std::vector<std::uint32_t> offsets(5, 200), counts(5, 8);
    if (!tiled) entries.push_back({TIFFTAG_STRIPOFFSETS, TIFF_LONG, offsets});
    entries.push_back({TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {5}});
    if (!tiled) {
        entries.push_back({TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {16384}});
        entries.push_back({TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, counts});
    }
    entries.push_back({TIFFTAG_PLANARCONFIG, TIFF_SHORT, {PLANARCONFIG_SEPARATE}});
    if (tiled) {
        entries.push_back({TIFFTAG_TILEWIDTH, TIFF_LONG, {16384}});
        entries.push_back({TIFFTAG_TILELENGTH, TIFF_LONG, {16384}});
        entries.push_back({TIFFTAG_TILEOFFSETS, TIFF_LONG, offsets});
        entries.push_back({TIFFTAG_TILEBYTECOUNTS, TIFF_LONG, counts});
    }
    entries.push_back({TIFFTAG_EXTRASAMPLES, TIFF_SHORT, {EXTRASAMPLE_UNASSALPHA}});
    return RawTiff(entries, 64);
}

// 16384 x 16384 RGB in one LZW strip of 20 bytes: 768 MiB declared.
TBytes OneStripLzwTiff() {
    TBytes bytes = RawTiff({{TIFFTAG_IMAGEWIDTH, TIFF_LONG, {16384}},
                            {TIFFTAG_IMAGELENGTH, TIFF_LONG, {16384}},
                            {TIFFTAG_BITSPERSAMPLE, TIFF_SHORT, {8, 8, 8}},
                            {TIFFTAG_COMPRESSION, TIFF_SHORT, {COMPRESSION_LZW}},
                            {TIFFTAG_PHOTOMETRIC, TIFF_SHORT, {PHOTOMETRIC_RGB}},
                            {TIFFTAG_STRIPOFFSETS, TIFF_LONG, {200}},
                            {TIFFTAG_SAMPLESPERPIXEL, TIFF_SHORT, {3}},
                            {TIFFTAG_ROWSPERSTRIP, TIFF_LONG, {16384}},
                            {TIFFTAG_STRIPBYTECOUNTS, TIFF_LONG, {20}}},
                           100);
    bytes[200] = 0x80;  // a clear code
    return bytes;
}

// A width x height animation canvas with small lossless frames (or the
// frame given) at its top left corner, built with the muxer so that no
// canvas-sized picture is ever encoded.
TBytes WebpCanvas(int width, int height, int frames,
                  const TBytes& frame = fixtures::WebpLossless({{0xFFFF0000, 0x8000FF00}})) {
    std::vector<fixtures::TWebpFrame> placed(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        placed[static_cast<std::size_t>(i)].Left = 2 * i;
        placed[static_cast<std::size_t>(i)].Blend = false;
        placed[static_cast<std::size_t>(i)].Bitstream = frame;
    }
    return fixtures::WebpFrames(width, height, placed);
}

// A lossless still whose header states width x height over data for 2 x 1.
TBytes WebpLosslessClaiming(std::uint32_t width, std::uint32_t height) {
    TBytes bytes = fixtures::WebpLossless({{0xFFFF0000, 0xFF00FF00}});
    // After "RIFF", its size, "WEBP", "VP8L", the chunk size and the
    // signature byte: 14 bits of width - 1, 14 of height - 1.
    const std::uint32_t bits = (width - 1) | ((height - 1) << 14);
    for (int i = 0; i < 4; ++i) {
        std::uint8_t& byte = bytes.at(21 + static_cast<std::size_t>(i));
        const std::uint8_t kept = i == 3 ? byte & 0xF0 : 0;
        byte = static_cast<std::uint8_t>(kept | ((bits >> (8 * i)) & (i == 3 ? 0x0F : 0xFF)));
    }
    return bytes;
}

// A flat greyscale or 4:4:4 colour JPEG, progressive by the encoder's own
// script, or with a script of exactly `scans` scans (greyscale: one DC
// scan and 63 bands, some refined bit by bit).
TBytes ScanJpeg(int width, int height, int components, int scans) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    std::vector<jpeg_scan_info> script;
    if (scans == 0) {
        jpeg_simple_progression(&info);
    } else {
        script.push_back({1, {0}, 0, 0, 0, 0});
        int extra = scans - 64;  // refinement scans beyond one a band
        for (int band = 1; band <= 63; ++band) {
            const int bits = std::min(extra, 10);
            extra -= bits;
            script.push_back({1, {0}, band, band, 0, bits});
            for (int b = bits; b > 0; --b) script.push_back({1, {0}, band, band, b, b - 1});
        }
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components), 100);
    for (int y = 0; y < height; ++y) {
        row[0] = static_cast<JSAMPLE>(y);
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    TBytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

fixtures::TGifFrame GifFrame(int width, int height, int disposal) {
    fixtures::TGifFrame frame;
    frame.Width = width;
    frame.Height = height;
    frame.Indices.assign(static_cast<std::size_t>(width * height), 1);
    frame.Control = true;
    frame.Disposal = disposal;
    return frame;
}

constexpr TPixel kBlackPixel = 0xFF000000, kWhitePixel = 0xFFFFFFFF;
constexpr std::int64_t kMiB = std::int64_t{1} << 20;
// What the libraries and the process take beside the budget.
constexpr long kSlackKiB = 12 * 1024;

// Each file asks for more than its budget, or for more than its data can
// give, and is refused before the memory is taken; or it fits once the
// copies it does not need are gone. The peak stays within the budget.
TEST(FormatsLimitsTest, SmallFilesStayWithinTheBudget) {
    fixtures::TTiffPage planes;
    planes.Width = planes.Height = 512;
    planes.BitsPerSample = 16;
    planes.SamplesPerPixel = 5;
    planes.Photometric = PHOTOMETRIC_SEPARATED;
    planes.ExtraSamples = {EXTRASAMPLE_UNASSALPHA};
    planes.Compression = COMPRESSION_ADOBE_DEFLATE;
    planes.Separate = true;
    planes.RowsPerStrip = 512;
    planes.Samples.assign(512 * 512 * 5, 1000);
    fixtures::TGifFrame wholeScreen = GifFrame(1000, 1000, 3);
    fixtures::TGifFrame pixel = GifFrame(1, 1, 3);
    const std::int64_t screen2000 = PixmapBudgetBytes(2000, 2000);
    const struct {
        const char* Name;
        TContentFormat Format;
        TBytes Bytes;
        bool AllFrames;
        std::int64_t Budget;  // 0: the default
        TOutcome Outcome;
        const char* Words;
    } cases[] = {
        // Strips and tiles sized from what the file holds.
        {"tiff five planes of strips", TContentFormat::Tiff, FivePlaneTiff(false), false, 0,
         TOutcome::ConvertError,
         "the strip at row 0, column 0 of plane 0 holds 8 bytes of uncompressed data, too few "
         "for the 536870912 bytes of its rows"},
        {"tiff five planes of tiles", TContentFormat::Tiff, FivePlaneTiff(true), false, 0,
         TOutcome::ConvertError, "the tile at row 0, column 0 of plane 0 holds 8 bytes"},
        {"tiff one lzw strip", TContentFormat::Tiff, OneStripLzwTiff(), false, 0,
         TOutcome::ConvertError, "holds 20 bytes of LZW data, too few for the 805306368 bytes"},
        // Deflate strips that do hold their planes: the five buffers and the
        // map are more than 3 MiB.
        {"tiff planes over the budget", TContentFormat::Tiff, fixtures::TiffBytes({planes}),
         false, 3 * kMiB, TOutcome::OutOfMemory,
         "a strip buffer for each of 5 planes needs 2621440 bytes, beyond the 3145728-byte "
         "memory budget"},
        // "Restore previous" keeps the frame's area only: a 2000 x 2000
        // screen fits a budget of its map and a little more...
        {"gif restore previous", TContentFormat::Gif,
         fixtures::GifBytes(2000, 2000, {kBlackPixel, kWhitePixel}, {pixel, pixel, pixel}), true,
         screen2000 + kMiB, TOutcome::Decoded, ""},
        // ...and a frame as large as the screen does not.
        {"gif restore previous of the whole screen", TContentFormat::Gif,
         fixtures::GifBytes(1000, 1000, {kBlackPixel, kWhitePixel}, {wholeScreen}), false,
         PixmapBudgetBytes(1000, 1000) + kMiB, TOutcome::OutOfMemory,
         "the copy of the area a frame restores needs 4000000 bytes"},
        // An animation holds its canvas and a frame-sized buffer, never a
        // second canvas: small frames on a large canvas fit beside the map...
        {"webp first frame on a large canvas", TContentFormat::WebP, WebpCanvas(2900, 2900, 2),
         false, 48 * kMiB, TOutcome::Decoded, ""},
        {"webp all frames on a large canvas", TContentFormat::WebP, WebpCanvas(2900, 2900, 2),
         true, 48 * kMiB, TOutcome::Decoded, ""},
        // ...and a frame as large as the canvas does not.
        {"webp frame as large as the canvas", TContentFormat::WebP,
         WebpCanvas(2002, 2000, 2, WebpLosslessClaiming(2000, 2000)), true,
         PixmapBudgetBytes(2000, 2002) + 8 * kMiB, TOutcome::OutOfMemory,
         "the frame being decoded needs 16000000 bytes"},
        // The lossless decoder's own copy of the picture.
        {"webp lossless copy", TContentFormat::WebP, WebpLosslessClaiming(2000, 2000), false,
         24 * kMiB, TOutcome::OutOfMemory, "libwebp's own copy of the picture needs 16000000"},
        // libjpeg's coefficient store: 3 x 1024 x 1024 x 2 bytes beside a
        // map of 4 MiB.
        {"jpeg progressive 4:4:4", TContentFormat::Jpeg, ScanJpeg(1024, 1024, 3, 0), false,
         8 * kMiB, TOutcome::OutOfMemory,
         "libjpeg's coefficient store of a multi-scan picture needs 6291456 bytes"},
        {"jpeg 100 scans", TContentFormat::Jpeg, ScanJpeg(16, 16, 1, 100), false, 0,
         TOutcome::Decoded, ""},
        {"jpeg 101 scans", TContentFormat::Jpeg, ScanJpeg(16, 16, 1, 101), false, 0,
         TOutcome::ConvertError, "more than 100 scans in a progressive picture"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TRun run = DecodeInChild(c.Format, c.Bytes, c.AllFrames, c.Budget);
        EXPECT_EQ(OutcomeName(run.Outcome), std::string(OutcomeName(c.Outcome))) << run.Message;
        EXPECT_NE(run.Message.find(c.Words), std::string::npos) << run.Message;
        const std::int64_t budget = c.Budget > 0 ? c.Budget : PixmapLimits().MaxBytes;
        EXPECT_LT(run.GrowthKiB, budget / 1024 + kSlackKiB) << "KiB at the peak";
    }
}

// More frames than a load decodes end the load when all are asked for;
// the first frame alone is unaffected.
TEST(FormatsLimitsTest, TheMostFramesIsALimitOfAllFramesOnly) {
    fixtures::TGifFrame frame;
    frame.Width = frame.Height = 1;
    frame.Indices = {0};
    const auto page = fixtures::TTiffPage{1, 1, 8, 1, PHOTOMETRIC_MINISBLACK, 1, false, 0, 1,
                                          {}, {}, {}, {}, {7}};
    const struct {
        const char* Name;
        TContentFormat Format;
        TBytes Bytes;
        const char* Words;
    } cases[] = {
        {"gif", TContentFormat::Gif, fixtures::GifBytes(1, 1, {kBlackPixel}, {frame, frame, frame}),
         "more frames than the limit of 2"},
        {"tiff", TContentFormat::Tiff, fixtures::TiffBytes({page, page, page}),
         "the file holds 3 pages, beyond the limit of 2 frames"},
        {"webp", TContentFormat::WebP, WebpCanvas(8, 1, 3),
         "the file holds 3 frames, beyond the limit of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TRun run = DecodeInChild(c.Format, c.Bytes, true, 0, 2);
        EXPECT_EQ(OutcomeName(run.Outcome), std::string("EOutOfMemory")) << run.Message;
        EXPECT_NE(run.Message.find(c.Words), std::string::npos) << run.Message;
        run = DecodeInChild(c.Format, c.Bytes, false, 0, 2);
        EXPECT_EQ(OutcomeName(run.Outcome), std::string("decoded")) << run.Message;
        EXPECT_EQ(run.Frames, 1u);
        run = DecodeInChild(c.Format, c.Bytes, true, 0, 3);
        EXPECT_EQ(run.Frames, 3u) << run.Message;
    }
}

}  // namespace
}  // namespace tintora
