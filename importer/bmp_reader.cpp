// The Windows bitmap reader: headers, the owner's questions about what they
// say, the colour table or masks, the pixel lines and the parameters.
#include <string>

#include "common/value_conversions.h"
#include "importer/bmp_colour_table.h"
#include "importer/bmp_decode.h"
#include "importer/bmp_geometry.h"
#include "importer/bmp_header_log.h"
#include "importer/bmp_headers.h"
#include "importer/bmp_resolution.h"
#include "importer/bmp_short_read.h"
#include "importer/image_importer.h"
#include "platform/byte_file.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

constexpr std::uint16_t kBitmapType = 0x4D42;  // "BM"
constexpr std::int64_t kMaxColourTableEntries = 256;

// A depth outside this list is not refused outright: ReadBMP asks the owner and goes on after
// consent.
bool IsDecodableBitCount(std::uint16_t bitCount) {
    switch (bitCount) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            return true;
        default:
            return false;
    }
}

// Answers nullptr for a compression without a name here, and AddBmpParameters then leaves the
// algorithm parameter out.
const char* DecompressionAlgorithmName(std::uint32_t compression) {
    switch (compression) {
        case 0:
            return "Uncompressed";
        case 1:
            return "RLE8";
        case 2:
            return "RLE4";
        case 3:
            return "Uncompressed. Using bitfields.";
        default:
            return nullptr;
    }
}

// Takes its values from the header records as they stand after ReadBMP has worked on them, so a
// recovered biSizeImage is what appears as the image size. Unsigned 32-bit fields go in as reals
// because values above 2147483647 do not fit a signed 32-bit integer.
void AddBmpParameters(TSelvaneImageImporter& importer) {
    const TBitmapInfoHeader& info = importer.BmpInfoHeader;
    importer.AddParamReal("File Size", importer.BmpFileHeader.bfSize);
    importer.AddParamReal("Image Size", info.biSizeImage);
    importer.AddParamInteger("Width", info.biWidth);
    // The magnitude of INT32_MIN does not fit; such a height never gets here,
    // since the size ceiling refuses it first.
    importer.AddParamInteger("Height",
                             static_cast<std::int32_t>(BmpHeightMagnitude(info.biHeight)));
    importer.AddParamString("DIB Type", info.biHeight >= 0 ? "bottom-up" : "top-down");
    importer.AddParamInteger("Bits per pixel", info.biBitCount);
    importer.AddParamReal("Compression", info.biCompression);
    if (const char* algorithm = DecompressionAlgorithmName(info.biCompression)) {
        importer.AddParamString("Decompression Algorithm", algorithm);
    }
    // Keeps the fraction that the header log truncates: 2835 pixels per metre gives about 72.009
    // here and 72 in the log.
    importer.AddParamReal("Horizontal resolution",
                          static_cast<double>(BmpInchResolution(info.biXPelsPerMeter)));
    importer.AddParamReal("Vertical resolution",
                          static_cast<double>(BmpInchResolution(info.biYPelsPerMeter)));
    importer.AddParamReal("Palette Length", static_cast<double>(importer.BmpPaletteLength));
    importer.AddParamReal("Important Colours", info.biClrImportant);
}

}  // namespace

void TSelvaneImageImporter::ReadBMP(const std::string& FileName) {
    // Cleared before the file is opened, so results of an earlier read do not linger when opening
    // fails.
    ClearResults();
    TByteFile file(FileName);
    ReadBMP(file);
}

// Runs in stages, each relying on the header values the previous ones settled. A refused question
// returns at once and keeps what has been stored so far, such as the headers and the parameters
// already added.
void TSelvaneImageImporter::ReadBMP(TByteFile& file) {
    ClearResults();

    ReadBmpHeaders(*this, file);
    TBitmapFileHeader& fileHeader = BmpFileHeader;
    TBitmapInfoHeader& info = BmpInfoHeader;
    // The information header follows the 14-byte file header, so a 40-byte one puts the palette at
    // 54.
    BmpPaletteStart = info.biSize + 14;
    BmpPaletteLength = BmpPaletteLengthOf(info);

    if (DoLog) {
        for (const std::string& line : BmpHeaderLogLines(fileHeader, info, BmpPaletteLength)) {
            Log(line, false);
        }
    }

    const auto ask = [this](const std::string& codePos, const std::string& message) {
        return AskToProceed(codePos, message, true);
    };

    if (fileHeader.bfType != kBitmapType &&
        !ask("ReadBMP", "Filen identifierar sig inte om en bitmappsbild (utan som typen " +
                            UIntToStr(fileHeader.bfType) + ") . Vill du ändå försöka läsa den?")) {
        return;
    }

    AddParamString("Header", BmpHeaderVariantName(info.biSize));
    if (!IsKnownBmpHeaderSize(info.biSize) &&
        !ask("ReadBMP",
             "Filen uppger implicit att den inte använder BITMAPINFOHEADER, BITMAPV4HEADER eller "
             "BITMAPV5HEADER, när filhuvudets storlek anges (" +
                 UIntToStr(info.biSize) + "). Vill du ändå försöka läsa den?")) {
        return;
    }

    // The comparison keeps the unsigned subtraction below from wrapping. When the pixel data would
    // start at or beyond the stated file size, biSizeImage stays 0 and no question is asked.
    if (info.biSizeImage == 0 && fileHeader.bfOffBits < fileHeader.bfSize) {
        if (!ask("ReadBMP",
                 "Filen verkar sakna information om pixelmatrisens storlek (satt till 0). Denna "
                 "information kan emellertid återskapas. Vill du fortsätta att läsa filen?")) {
            return;
        }
        // A file size of 1254 with pixels from 54 gives 1200. The value goes into the header
        // record itself, because the line geometry, the ragged-size test and the parameters all
        // read it from there.
        info.biSizeImage = fileHeader.bfSize - fileHeader.bfOffBits;
        Log("! SizeImage Corrected Value: " + UIntToStr(info.biSizeImage), true);
    }

    if (!IsDecodableBitCount(info.biBitCount) &&
        !ask("ReadBMP", "Filen uppger att den använder ett färgdjup (" +
                            UIntToStr(info.biBitCount) +
                            ") som inte stöds. Vill du ändå försöka läsa den?")) {
        return;
    }

    if (info.biCompression != 0 && info.biCompression != 3 &&
        !ask("ReadBMP", "Filen uppger att den använder en kompressionsmetod (" +
                            UIntToStr(info.biCompression) +
                            ") som inte stöds. Vill du ändå försöka läsa den?")) {
        return;
    }

    // Compared in 64 bits. With a palette start of 54 the pixels must begin at 57 or later; a gap
    // of two bytes or less cannot hold even a three-byte colour entry.
    const bool roomForColourTable = static_cast<std::int64_t>(BmpPaletteStart) + 2 <
                                    static_cast<std::int64_t>(fileHeader.bfOffBits);
    if (info.biBitCount <= 8 && roomForColourTable) {
        // A table of exactly 256 entries passes. Consent to a longer one does not load it: reading
        // goes on without a colour table or a palette type parameter.
        if (BmpPaletteLength > kMaxColourTableEntries) {
            if (!ask("ReadBMP", "Palettens längd (" + IntToStr(BmpPaletteLength) +
                                    ") är större än högsta tillåtna storlek på 256 B. Vill du "
                                    "ändå försöka läsa den?")) {
                return;
            }
        } else {
            AddParamString("Palette type", ReadBmpColourTable(*this, file, BmpPaletteLength));
            Log("-> New Palette Loaded.", true);
        }
    }

    // These depths never enter the colour table branch above, so the file still stands where
    // ReadBmpHeaders left it, at the end of the header.
    if (info.biCompression == 3 && (info.biBitCount == 16 || info.biBitCount == 32)) {
        LoadBmpMasks(*this, file);
        Log("-> Bitfields Mask Loaded.", true);
    }

    // Must come after the recovery of biSizeImage, since the line width is that size divided by
    // the height and would otherwise be 0.
    const TBmpLineGeometry geometry = ComputeBmpLineGeometry(fileHeader, info);
    // Asked only for compression 0, as run-length data has no fixed line size. 1201 bytes over 100
    // lines would bring the question; consent goes on with the rounded-down width of 12.
    if (info.biCompression == 0 && BmpImageSizeIsRagged(info) &&
        !ask("ReadBMP",
             "Det gick inte att säkert avgöra en bildlinjes storlek. Vill du ändå försöka läsa "
             "filen?")) {
        return;
    }
    Log("-> Line width: " + IntToStr(geometry.LineWidth), true);

    // Has to precede SetPixmapSize, whose height argument is narrowed to 32 bits and whose width
    // must not be negative.
    CheckBmpPictureSize(info);
    SetPixmapSize(static_cast<std::int32_t>(geometry.Height), info.biWidth, *Image);

    // A refusal of the default 16-bit masks ends the read here, before ShortRead is set and the
    // remaining parameters are added.
    if (!DecodeBmpRows(*this, file, geometry)) return;
    ShortRead =
        BmpShortRead(BmpRowFormatOf(info.biBitCount, info.biCompression), geometry, file.Size());

    AddBmpParameters(*this);

    // The question comes whenever the resolutions differ; a resolution of 0
    // or below gives no ratio to simulate, so consent then leaves the picture.
    TBmpStretch stretch;
    // The operands run in order: equal resolutions ask nothing, and stretch is used only once
    // BmpStretchFor has accepted both values. The parameters added above keep the header's width
    // and height even when Image is replaced by the stretched picture.
    if (info.biXPelsPerMeter != info.biYPelsPerMeter &&
        ask("SelvaneImageImporter.LoadBMP",
            "The horizontal and vertical resolutions of the picture differ. Do you want to apply "
            "a linear scaling transformation to simulate this difference?") &&
        BmpStretchFor(info.biXPelsPerMeter, info.biYPelsPerMeter, stretch)) {
        Image = StretchBmpPicture(*Image, stretch);
    }
}

}  // namespace tintora
