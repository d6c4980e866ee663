#pragma once
// The image importer: loads one file at a time into a pixel map, describes
// it in a list of named parameters, and reports through two callbacks that
// its owner may assign. With no error callback, the first question ends the
// load with EAbort.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/pixmap.h"
#include "importer/bmp_structs.h"
#include "importer/importer_types.h"
#include "importer/png_structs.h"
#include "importer/short_read.h"
#include "platform/byte_file.h"

namespace tintora {

class TSelvaneImageImporter {
public:
    TSelvaneImageImporter();

    // Chooses the reader by the lower-cased extension; -1 when unknown.
    std::int32_t LoadImage(const std::string& FileName);
    // Reads with the reader for FileType; returns the elapsed milliseconds.
    std::int32_t LoadImage(const std::string& FileName, std::uint8_t FileType);
    // The same from a file already open (a descriptor or bytes in memory),
    // read from its first byte; messages name it by its Path().
    std::int32_t LoadImage(TByteFile& Source, std::uint8_t FileType);

    // Published properties.
    TLogRecieverEvent OnLogItem;
    TErrorRecieverEvent OnError;
    TPixmapRef Image;  // never null; an empty map when nothing is loaded
    TImageParamData ParamData;
    // Set by a reader when the file ended before all it describes was read;
    // cleared with the results.
    std::optional<TShortRead> ShortRead;
    bool DoLog = false;
    // Threads that may decode the lines of a large bitmap side by side,
    // where every line lies whole in the file and decodes on its own. The
    // map is the same either way.
    unsigned DecodeThreads = 1;
    // Called with the open file after a PNG chunk walk that reached IEND,
    // for an owner that decodes the pixels into Image. None by default: the
    // walk alone leaves Image empty, as the window wants it.
    std::function<void(TByteFile& file)> OnPngWalked;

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
    void ReadBMP(TByteFile& file);
    void LoadPNG(TByteFile& file);
    void LoadXBM(TByteFile& file);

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
