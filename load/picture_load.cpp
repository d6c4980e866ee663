#include "load/picture_load.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "formats/format_decoder.h"
#include "importer/image_importer.h"
#include "load/input_bytes.h"
#include "load/png_pixels_after_walk.h"
#include "platform/exceptions.h"
#include "platform/read_open.h"

namespace tintora::load {

namespace {

std::uint8_t ImporterFileType(formats::TContentFormat format) {
    switch (format) {
        case formats::TContentFormat::Bmp:
            return iftBMP;
        case formats::TContentFormat::Png:
            return iftPNG;
        default:
            return iftXBM;
    }
}

TKeyValSIR ParamOf(const formats::TFormatParam& param) {
    TKeyValSIR value;
    value.Key = param.Key;
    switch (param.ValueKind) {
        case formats::TFormatParam::Kind::Integer:
            value.Kind = vkInteger;
            value.IntVal = param.Integer;
            break;
        case formats::TFormatParam::Kind::Real:
            value.Kind = vkReal;
            value.RealVal = param.Real;
            break;
        case formats::TFormatParam::Kind::String:
            value.Kind = vkString;
            value.StrVal = param.Text;
            break;
    }
    return value;
}

// A 16-bit PNG told as the formats layer tells a TIFF of wide samples;
// from its header's parameters, so that a walk alone says it too.
void DescribeWideSamples(TPictureLoad& load, const TLoadSettings& settings) {
    std::int32_t depth = 0, colourType = -1;
    for (const TKeyValSIR& param : load.Params) {
        if (param.Kind != vkInteger) continue;
        if (param.Key == "Bit Depth") depth = param.IntVal;
        if (param.Key == "Colour Type") colourType = param.IntVal;
    }
    if (depth != 16 || colourType == 3) return;
    formats::TFormatReport report;
    report.WideSamples(16);
    if (settings.DoLog) {
        for (const std::string& line : report.Log) load.Record.Log.push_back({line, false});
    }
    for (const formats::TFormatParam& param : report.Params) load.Params.push_back(ParamOf(param));
}

bool KeepsWideSamples(const TPictureRequest& request) {
    return request.WideSamples != TWideSamples::Reduce && request.WideSink && !request.DescribeOnly;
}

void LoadThroughImporter(TByteFile& source, TMemoryBudget& budget, TPictureLoad& load,
                         const TLoadSettings& settings, const TPictureRequest& request,
                         const TPictureSink& sink) {
    TSelvaneImageImporter importer;
    importer.DecodeThreads = request.DecodeThreads;
    TPngPixelsHandedOn handedOn;
    formats::TBudgetedWideMap wideMap(budget);
    TPngWideTarget wide;
    if (KeepsWideSamples(request)) {
        wide.Samples = request.WideSamples;
        wide.Map = &wideMap;
    }
    if (request.PngPixels) {
        DecodePngPixelsAfterWalk(importer, request.DecodeThreads,
                                 request.DescribeOnly ? nullptr : request.RowSink,
                                 request.DescribeOnly ? nullptr : request.IndexSink, &handedOn,
                                 &wide);
    }
    load.Record = LoadRecorded(importer, source, settings, ImporterFileType(load.Format));
    load.Params = importer.ParamData;
    if (load.Record.Outcome == TLoadOutcome::Complete && load.Format == formats::TContentFormat::Png) {
        DescribeWideSamples(load, settings);
    }
    if (load.Record.Outcome != TLoadOutcome::Complete || request.DescribeOnly) return;
    if (handedOn.Rows || handedOn.Indices) {
        ++load.Frames;
        load.RowsHandedOn = handedOn.Rows;
        load.IndicesHandedOn = handedOn.Indices;
        return;
    }
    if (wide.Kept) {
        RecordFailures(load.Record, [&] {
            ++load.Frames;
            ++load.WideFrames;
            request.WideSink(load.Format, wideMap.Map());
        });
        wideMap.Release();
        if (load.Record.Outcome != TLoadOutcome::Complete ||
            request.WideSamples == TWideSamples::Keep) {
            return;
        }
        --load.Frames;  // the same frame goes on reduced
    }
    TPixmapRef map = importer.Image;
    const auto release = [&importer, &map] {
        importer.ClearResults();
        map.reset();
    };
    RecordFailures(load.Record, [&] {
        ++load.Frames;
        sink(load.Format, *map, WholeFrame(*map), release);
    });
}

void LoadThroughFormats(TByteFile& source, TMemoryBudget& budget, TPictureLoad& load,
                        const TLoadSettings& settings, const TPictureRequest& request,
                        const TPictureSink& sink) {
    formats::TFormatReport report;
    formats::TDecodeRequest decode;
    decode.AllFrames = request.AllFrames;
    decode.DescribeOnly = request.DescribeOnly;
    decode.Threads = request.DecodeThreads;
    decode.Limits = request.Limits;
    decode.Budget = &budget;
    decode.FrameWillChange = request.FrameWillChange;
    decode.Indices = request.IndexSink;
    // A frame handed on at 16 bits and then reduced (as every one is that is
    // not kept alone) is one frame.
    bool wideJustHanded = false;
    if (KeepsWideSamples(request)) {
        decode.WideSamples = request.WideSamples;
        decode.WideSink = [&](const TWidePixmap& frame) {
            ++load.Frames;
            ++load.WideFrames;
            wideJustHanded = request.WideSamples == TWideSamples::ReduceAndKeep;
            request.WideSink(load.Format, frame);
        };
    }
    const std::function<void()> keep = [] {};
    RecordFailures(load.Record, [&] {
        const TInputBytes input(source, request.Limits, budget);
        formats::DecodeBytes(load.Format, {source.Path(), input.Bytes()}, decode, report,
                             [&](const TPixmap& frame, const TFrameArea& changed) {
                                 if (!wideJustHanded) ++load.Frames;
                                 wideJustHanded = false;
                                 sink(load.Format, frame, changed, keep);
                             });
        if (report.IndicesHandedOn) {
            ++load.Frames;
            load.IndicesHandedOn = true;
        }
    });
    if (settings.DoLog) {
        for (const std::string& line : report.Log) load.Record.Log.push_back({line, false});
    }
    for (const formats::TFormatParam& param : report.Params) load.Params.push_back(ParamOf(param));
}

formats::TContentFormat SniffSource(const TByteFile& source) {
    std::uint8_t head[formats::kSniffBytes];
    const std::size_t got = source.ReadAt(0, head, sizeof head);
    return formats::SniffContent(head, got);
}

TPictureLoad LoadWithBudget(TByteFile& source, TMemoryBudget& budget, const TLoadSettings& settings,
                            const TPictureRequest& request, const TPictureSink& sink) {
    TPictureLoad load;
    load.Record.File = source.Path();
    RecordFailures(load.Record, [&] { load.Format = SniffSource(source); });
    if (load.Record.Outcome != TLoadOutcome::Complete) return load;
    if (load.Format == formats::TContentFormat::Unknown) {
        SetError(
            load.Record,
            std::string("the content is none of the formats read (") + formats::kFormatsRead + ")",
            false);
        return load;
    }
    if (formats::DecodedHere(load.Format)) {
        LoadThroughFormats(source, budget, load, settings, request, sink);
    } else {
        LoadThroughImporter(source, budget, load, settings, request, sink);
    }
    return load;
}

}  // namespace

TPictureLoad LoadPicture(TByteFile& source, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink) {
    TMemoryBudget budget(request.Limits);
    return LoadWithBudget(source, budget, settings, request, sink);
}

TPictureLoad LoadPictureFile(const std::string& path, const TLoadSettings& settings,
                             const TPictureRequest& request, const TPictureSink& sink) {
    TByteFile source;
    try {
        source.Open(path);
    } catch (const EFileOpenError& e) {
        TPictureLoad load;
        load.Record.File = path;
        SetError(load.Record, e.Reason(), true);
        return load;
    }
    return LoadPicture(source, settings, request, sink);
}

TPictureLoad LoadStandardInput(const std::string& shownName, const TLoadSettings& settings,
                               const TPictureRequest& request, const TPictureSink& sink) {
    TMemoryBudget budget(request.Limits);
    TByteFile source;
    std::vector<std::uint8_t> held;
    TBudgetCharge heldCharge;
    TPictureLoad failed;
    failed.Record.File = shownName;
    RecordFailures(failed.Record, [&] {
        struct stat info {};
        if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
            const int fd = ::dup(STDIN_FILENO);
            if (fd < 0)
                throw EInOutError("Cannot read standard input: " +
                                  std::string(std::strerror(errno)));
            source.Adopt(fd, shownName);
            return;
        }
        held = ReadWholeStream(STDIN_FILENO, "standard input", request.Limits);
        heldCharge =
            TBudgetCharge(budget, static_cast<std::int64_t>(held.size()),
                          "holding standard input's " + std::to_string(held.size()) + " bytes");
        source.OpenMemory(held.data(), held.size(), shownName);
    });
    if (failed.Record.Outcome != TLoadOutcome::Complete) return failed;
    return LoadWithBudget(source, budget, settings, request, sink);
}

TPictureLoad LoadPictureBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                              const TLoadSettings& settings, const TPictureRequest& request,
                              const TPictureSink& sink) {
    TByteFile source;
    source.OpenMemory(bytes.data(), bytes.size(), name);
    return LoadPicture(source, settings, request, sink);
}

}  // namespace tintora::load
