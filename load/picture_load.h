#pragma once
// Opens any picture the system reads, from a byte source opened once: a
// path, standard input, or bytes already in memory. The content decides
// the reader (BMP, PNG and XBM through the importer exactly as its own
// LoadImage reads them, JPEG, GIF, WebP and TIFF through the formats
// layer); each frame wanted goes to the sink; a record says how the load
// ended. Every load runs under one set of named limits and one memory
// budget; no reader opens a path.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "common/index_row_sink.h"
#include "common/load_limits.h"
#include "common/pixel_row_sink.h"
#include "formats/format_report.h"
#include "formats/sniff.h"
#include "importer/importer_types.h"
#include "load/load_record.h"
#include "platform/byte_file.h"

namespace tintora::load {

// Receives a frame kept at 16 bits a sample (TWideSamples), before the same
// frame reduced goes to the picture sink, if it goes there at all.
using TWidePictureSink =
    std::function<void(formats::TContentFormat format, const TWidePixmap& frame)>;

struct TPictureRequest {
    bool PngPixels = true;
    unsigned DecodeThreads = 1;
    bool AllFrames = false;
    // Only the description (info): no frame is handed on.
    bool DescribeOnly = false;
    // Offered a picture's rows in place of a map, where the reader can (a
    // PNG our own decoder reads); the sink is then not called.
    TPixelRowSink* RowSink = nullptr;
    // Offered a palette picture's indices in place of a map, where the
    // reader can (a palette PNG of 1 to 8 bits that is not interlaced,
    // our own decoder's; a GIF's first frame when only it is wanted); asked
    // before RowSink. The sink is then not called.
    TIndexRowSink* IndexSink = nullptr;
    TLoadLimits Limits;
    // Called before an animation's canvas changes for its next frame, with
    // the area about to change (see formats::TFrameWillChange).
    formats::TFrameWillChange FrameWillChange;
    // Samples wider than 8 bits (a 16-bit PNG, a TIFF of 9 to 16 bits):
    // reduced to 8 bits for the sink (the default), or kept at 16 bits for
    // WideSink as TWideSamples says. The 16-bit map is charged to the
    // load's budget, 8 bytes a pixel.
    TWideSamples WideSamples = TWideSamples::Reduce;
    TWidePictureSink WideSink;
};

struct TPictureLoad {
    TLoadRecord Record;
    formats::TContentFormat Format = formats::TContentFormat::Unknown;
    // The importer's parameters, or the library's description.
    TImageParamData Params;
    // Handed on, to the sink, the wide sink (both count once) or the
    // request's row or index sink; WideFrames of them went to the wide sink.
    std::uint32_t Frames = 0;
    std::uint32_t WideFrames = 0;
    bool RowsHandedOn = false;     // the frame went to the request's row sink
    bool IndicesHandedOn = false;  // the frame went to the request's index sink
};

// changed: where the frame may differ from the one before it (the whole
// frame for the first). release lets the frame go once it has been read for
// the last time (the importer's map is then freed before the caller builds
// its entries); it may be left uncalled.
using TPictureSink =
    std::function<void(formats::TContentFormat format, const TPixmap& frame,
                       const TFrameArea& changed, const std::function<void()>& release)>;

// None of these throws for anything the load or the sink raises; the record
// says how it ended. A source that cannot be opened or read is Unreadable;
// content of none of the formats read is an error naming them.

// A file already open, read from its first byte; the record names it by
// its Path().
TPictureLoad LoadPicture(TByteFile& source, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink);

// A path, opened once; anything but a regular file is refused before a
// byte is read.
TPictureLoad LoadPictureFile(const std::string& path, const TLoadSettings& settings,
                             const TPictureRequest& request, const TPictureSink& sink);

// Standard input, named shownName: a regular file behind it is read in
// place; a pipe or terminal is read whole into memory first, under the
// request's input limit.
TPictureLoad LoadStandardInput(const std::string& shownName, const TLoadSettings& settings,
                               const TPictureRequest& request, const TPictureSink& sink);

// Bytes in memory, which the caller keeps until the call returns.
TPictureLoad LoadPictureBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                              const TLoadSettings& settings, const TPictureRequest& request,
                              const TPictureSink& sink);

}  // namespace tintora::load
