#include "cli/picture_load.h"

#include <new>

#include "cli/file_access.h"
#include "cli/standard_input_picture.h"
#include "formats/format_decoder.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"

namespace tintora::cli {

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

void LoadThroughImporter(TPictureLoad& load, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink) {
    TSelvaneImageImporter importer;
    importer.DecodePngPixels = request.PngPixels;
    importer.DecodeThreads = request.DecodeThreads;
    importer.PngRowSink = request.DescribeOnly ? nullptr : request.RowSink;
    load.Record = LoadRecorded(importer, load.Record.File, settings, ImporterFileType(load.Format));
    load.Params = importer.ParamData;
    if (load.Record.Outcome != TLoadOutcome::Complete || request.DescribeOnly) return;
    if (importer.PngRowsHandedOn) {
        ++load.Frames;
        load.RowsHandedOn = true;
        return;
    }
    TPixmapRef map = importer.Image;
    const auto release = [&importer, &map] {
        importer.ClearResults();
        map.reset();
    };
    try {
        ++load.Frames;
        sink(load.Format, *map, release);
    } catch (const std::bad_alloc&) {
        SetError(load.Record, "Out of memory", false);
    } catch (const std::exception& e) {
        SetError(load.Record, e.what(), false);
    }
}

void LoadThroughFormats(TPictureLoad& load, const TLoadSettings& settings,
                        const TPictureRequest& request, const TPictureSink& sink) {
    formats::TFormatReport report;
    const formats::TDecodeRequest decode{request.AllFrames, request.DescribeOnly,
                                         request.DecodeThreads};
    const std::function<void()> keep = [] {};
    try {
        formats::DecodeFile(load.Format, load.Record.File, decode, report,
                            [&](const TPixmap& frame) {
                                ++load.Frames;
                                sink(load.Format, frame, keep);
                            });
    } catch (const EInOutError& e) {
        SetError(load.Record, e.what(), true);
    } catch (const std::bad_alloc&) {
        SetError(load.Record, "Out of memory", false);
    } catch (const std::exception& e) {
        SetError(load.Record, e.what(), false);
    }
    if (settings.DoLog) {
        for (const std::string& line : report.Log) load.Record.Log.push_back({line, false});
    }
    for (const formats::TFormatParam& param : report.Params) load.Params.push_back(ParamOf(param));
}

TPictureLoad LoadPictureFile(const std::string& file, const TLoadSettings& settings,
                             const TPictureRequest& request, const TPictureSink& sink) {
    TPictureLoad load;
    load.Record.File = file;
    // Whatever its name, no picture is read from what is no regular file.
    if (const auto reason = UnopenableBecause(file)) {
        SetError(load.Record, *reason, true);
        return load;
    }
    try {
        load.Format = formats::SniffFile(file);
    } catch (const EInOutError& e) {
        SetError(load.Record, e.what(), true);
        return load;
    } catch (const std::exception& e) {
        SetError(load.Record, e.what(), false);
        return load;
    }
    if (load.Format == formats::TContentFormat::Unknown) {
        SetError(
            load.Record,
            std::string("the content is none of the formats read (") + formats::kFormatsRead + ")",
            false);
        return load;
    }
    if (formats::DecodedHere(load.Format)) {
        LoadThroughFormats(load, settings, request, sink);
    } else {
        LoadThroughImporter(load, settings, request, sink);
    }
    return load;
}

}  // namespace

TPictureLoad LoadPicture(const std::string& file, const TLoadSettings& settings,
                         const TPictureRequest& request, const TPictureSink& sink) {
    if (file != kStandardInputName) return LoadPictureFile(file, settings, request, sink);
    // Standard input, a pipe too, is read through a copy; the record and
    // its messages name it "-".
    TPictureLoad load;
    load.Record.File = file;
    try {
        const TStandardInputCopy copy;
        load = LoadPictureFile(copy.Path(), settings, request, sink);
        load.Record.File = file;
        load.Record.ErrorMessage = NamedAsGiven(load.Record.ErrorMessage, copy.Path());
        for (TRecordedQuestion& q : load.Record.Questions) {
            q.Message = NamedAsGiven(q.Message, copy.Path());
        }
        for (TRecordedLogLine& line : load.Record.Log) {
            line.Text = NamedAsGiven(line.Text, copy.Path());
        }
    } catch (const EInOutError& e) {
        SetError(load.Record, e.what(), true);
    } catch (const std::bad_alloc&) {
        SetError(load.Record, "Out of memory");
    } catch (const std::exception& e) {
        SetError(load.Record, e.what());
    }
    return load;
}

}  // namespace tintora::cli
