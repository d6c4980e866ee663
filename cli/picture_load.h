#pragma once
// Loads a picture chosen by its content: BMP, PNG and XBM through the
// importer exactly as its own LoadImage does for their extensions, JPEG,
// GIF, WebP and TIFF through the formats layer. Each frame wanted goes to
// the sink; a record says how the load ended, as LoadRecorded does.
#include <cstdint>
#include <functional>
#include <string>

#include "cli/load_recorder.h"
#include "common/pixel_row_sink.h"
#include "formats/sniff.h"
#include "importer/importer_types.h"

namespace tintora::cli {

struct TPictureRequest {
    bool PngPixels = true;
    unsigned DecodeThreads = 1;
    bool AllFrames = false;
    // Only the description (info): no frame is handed on.
    bool DescribeOnly = false;
    // Offered a picture's rows in place of a map, where the reader can (a
    // PNG our own decoder reads); the sink is then not called.
    TPixelRowSink* RowSink = nullptr;
};

struct TPictureLoad {
    TLoadRecord Record;
    formats::TContentFormat Format = formats::TContentFormat::Unknown;
    // The importer's parameters, or the library's description.
    TImageParamData Params;
    std::uint32_t Frames = 0;   // handed to the sink, or to the request's row sink
    bool RowsHandedOn = false;  // the frame went to the request's row sink
};

// release lets the frame go once it has been read for the last time (the
// importer's map is then freed before the caller builds its entries); it
// may be left uncalled.
using TPictureSink = std::function<void(formats::TContentFormat format, const TPixmap& frame,
                                        const std::function<void()>& release)>;

// Never throws for anything the load or the sink raises; the record says how
// it ended. A file that cannot be opened or read is Unreadable; content of
// none of the formats read is an error naming them.
TPictureLoad LoadPicture(const std::string& file, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink);

}  // namespace tintora::cli
