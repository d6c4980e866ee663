#pragma once
// The image importer: loads one file at a time into a pixel map, describes
// it in a list of named parameters, and reports through two callbacks that
// its owner may assign. With no error callback, the first question ends the
// load with EAbort.
#include <cstdint>
#include <optional>
#include <string>

#include "common/pixel_row_sink.h"
#include "common/pixmap.h"
#include "importer/bmp_structs.h"
#include "importer/importer_types.h"
#include "importer/png_structs.h"
#include "importer/short_read.h"

namespace tintora {

class TSelvaneImageImporter {
public:
    TSelvaneImageImporter();

    // Chooses the reader by the lower-cased extension; -1 when unknown.
    std::int32_t LoadImage(const std::string& FileName);
    // Reads with the reader for FileType; returns the elapsed milliseconds.
    std::int32_t LoadImage(const std::string& FileName, std::uint8_t FileType);

    // Published properties.
    TLogRecieverEvent OnLogItem;
    TErrorRecieverEvent OnError;
    TPixmapRef Image;  // never null; an empty map when nothing is loaded
    TImageParamData ParamData;
    // Set by a reader when the file ended before all it describes was read;
    // cleared with the results.
    std::optional<TShortRead> ShortRead;
    bool DoLog = false;
    // After a PNG chunk walk that reached IEND, decode the pixels into
    // Image too. Off by default: the walk alone leaves Image empty.
    bool DecodePngPixels = false;
    // Threads that may decode the lines of a large bitmap side by side,
    // where every line lies whole in the file and decodes on its own. The
    // map is the same either way.
    unsigned DecodeThreads = 1;
    // When set, a PNG our own decoder reads (8 bits, not interlaced) is
    // offered to it; if it takes the picture, it gets the rows as they are
    // decoded and Image stays empty, which PngRowsHandedOn then says. For a
    // caller that only counts; the window sets none.
    TPixelRowSink* PngRowSink = nullptr;
    bool PngRowsHandedOn = false;

    // The reporting protocol, for the readers.
    bool AskToProceed(const std::string& CodePosID, const std::string& ErrorMessage,
                      bool CanTryProceed);
    void Log(const std::string& LogItem, bool em);
    void AddParamString(const std::string& Key, const std::string& Value);
    void AddParamInteger(const std::string& Key, std::int32_t Value);
    void AddParamReal(const std::string& Key, double Value);
    void ClearResults();

    // Unpacking of CurrentByte into the unpack state.
    void SplitNibbles();
    void SplitBits();
    void SplitInvertedBits();

    // The readers.
    void ReadBMP(const std::string& FileName);
    void LoadPNG(const std::string& FileName);
    void LoadXBM(const std::string& FileName);

    // Unpack state.
    std::uint8_t CurrentByte = 0;
    std::uint8_t HighNibble = 0;
    std::uint8_t LowNibble = 0;
    std::uint8_t Bit7 = 0;
    std::uint8_t Bit6 = 0;
    std::uint8_t Bit5 = 0;
    std::uint8_t Bit4 = 0;
    std::uint8_t Bit3 = 0;
    std::uint8_t Bit2 = 0;
    std::uint8_t Bit1 = 0;
    std::uint8_t Bit0 = 0;

    // BMP reader state; it outlives a load, and each load overwrites only
    // what it reads.
    TBitmapFileHeader BmpFileHeader{};
    TBitmapCoreHeader BmpCoreHeader{};
    TBitmapInfoHeader BmpInfoHeader{};
    TRGBQuad BmpPalette[256]{};
    std::uint32_t BmpRedMask = 0;
    std::uint32_t BmpGreenMask = 0;
    std::uint32_t BmpBlueMask = 0;
    std::uint32_t BmpAlphaMask = 0;
    std::int64_t BmpPaletteLength = 0;  // also written by the PNG palette chunk
    std::uint32_t BmpPaletteStart = 0;

    // PNG reader state; reset per read only where the reader says so.
    TPNGHeader PNGHeader{};
    TPNGRGBEntry PNGPalette[256]{};
    bool PNGPaletteLoaded = false;
    bool PNGTransparencyLoaded = false;
    bool PNGBackgroundLoaded = false;
    TPNGSample PNGTransGrey{};
    TPNGRGBSamples PNGTransRGB{};
    std::uint8_t PNGTransAlpha[256]{};
    TPNGChromaticities PNGChromaticities{};
    std::uint32_t PNGGamma = 0;
    std::uint8_t PNGRenderingIntent = 0;
    std::uint8_t PNGTextCount = 0;
    TKeyValA PNGTexts[128];  // entries 1 to 128 of the text table are [0] to [127]
    TPNGSample PNGBackGrey{};
    TPNGRGBSamples PNGBackRGB{};
    std::uint8_t PNGBackIndex = 0;
    TPNGPhysDims PNGPhysDims{};
    TPNGTime PNGModTime{};
};

}  // namespace tintora
