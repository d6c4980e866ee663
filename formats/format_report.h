#pragma once
// What an adapter hands back beside the pixels: the library's description
// of the file as log lines and named parameters (the shape `info` prints),
// and the frames themselves through a sink, one at a time, so that an
// animation of many frames never holds more than its canvas.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/frame_area.h"
#include "common/index_row_sink.h"
#include "common/load_limits.h"
#include "common/pixmap.h"
#include "common/wide_pixmap.h"

namespace tintora::formats {

struct TFormatParam {
    enum class Kind : std::uint8_t { String, Integer, Real };
    Kind ValueKind = Kind::String;
    std::string Key;
    std::string Text;
    std::int32_t Integer = 0;
    double Real = 0;
};

struct TFormatReport {
    std::vector<std::string> Log;
    std::vector<TFormatParam> Params;
    // Whether the pixels carry an alpha the file stored (a transparent
    // index, an alpha channel or sample); when false every pixel is opaque.
    bool HasAlpha = false;
    // Frames handed on, to the sink or the wide sink or both.
    std::uint32_t FramesDecoded = 0;
    // The first frame went to the request's index sink instead.
    bool IndicesHandedOn = false;

    // The value goes both to the log line "Key: value" and to the parameters.
    void Integer(const std::string& key, std::int64_t value);
    void Text(const std::string& key, const std::string& value);
    // For a picture whose colour samples are wider than 8 bits: the
    // parameter "Samples" = "16-bit" (or "12-bit", ...) and a log line that
    // says how they are counted.
    void WideSamples(int bits);
};

// Receives each frame as a map of the picture's (canvas's) size, row 0 at
// the top, alpha as stored (0xFF where the format has none), with the area
// in which it may differ from the frame before it (the whole map for the
// first frame, and for pages that are pictures of their own). The map is
// reused for the next frame once the sink returns.
using TFrameSink = std::function<void(const TPixmap& frame, const TFrameArea& changed)>;

// Told, before an animation's canvas changes for its next frame, the area
// about to change, with the canvas still as the last frame handed on: a
// caller that counts frames by their changes takes the old pixels out.
using TFrameWillChange = std::function<void(const TPixmap& canvas, const TFrameArea& area)>;

// Receives a frame kept at 16 bits a sample (see TWideSamples), before the
// same frame reduced goes to the frame sink, if it goes there at all.
using TWideFrameSink = std::function<void(const TWidePixmap& frame)>;

struct TDecodeRequest {
    // Every frame (page) in order; otherwise the first alone.
    bool AllFrames = false;
    // Only the description is wanted (info): the first frame is still decoded,
    // so that a file that cannot be read says so, but nothing is handed on.
    bool DescribeOnly = false;
    // Threads the decoder may keep busy: with more than one, a large map's
    // pages are mapped ahead of the decoder on a helper.
    unsigned Threads = 1;
    // The limits of the load; the most frames among them.
    TLoadLimits Limits;
    // What the load holds is charged here: the map and whatever the decoder
    // keeps beside it. Never null when a decoder runs (the loader sets it;
    // DecodeBytes makes one from Limits when it is left null).
    TMemoryBudget* Budget = nullptr;
    // When set, called before each change of an animation's canvas, and
    // before a page of a TIFF replaces the last page handed to the sink.
    TFrameWillChange FrameWillChange;
    // Samples wider than 8 bits: reduced (the frame sink alone is called),
    // or kept for WideSink as TWideSamples says. Only TIFF holds them here.
    TWideSamples WideSamples = TWideSamples::Reduce;
    TWideFrameSink WideSink;
    // When set, offered the first frame's indices in place of a map where
    // the format stores indices and only the first frame is wanted (GIF).
    TIndexRowSink* Indices = nullptr;
};

// The file's name as given and its whole content, seen in place: whoever
// read or was handed the bytes keeps them for as long as the decode runs.
struct TFileBytes {
    std::string Name;
    std::span<const std::uint8_t> Bytes;
};

// Raises EConvertError "cannot decode the FORMAT data: why". The file is
// named by whoever reports the error, once.
[[noreturn]] void FailDecode(const char* format, const std::string& why);

}  // namespace tintora::formats
