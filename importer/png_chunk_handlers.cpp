/*
 * Reads the data of PNG chunks into the importer's PNG fields and reports most of it as log lines
 * and named parameters. HandleChunk picks the handler from a table by chunk kind. A handler starts
 * at the first data byte and, for a chunk of the expected length, leaves the file just past the
 * 4-byte CRC, where the next chunk begins. Order matters: tRNS and bKGD choose their layout by the
 * colour type that IHDR stored, and tRNS checks itself against the palette that PLTE loaded.
 * Doubtful values are put to read.Ask, and if that returns, the handler carries on.
 */
#include "importer/png_chunk_handlers.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "common/value_conversions.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

// Indexed by colour type. PNG defines no types 1 and 5; their entries hold the place so that 6 is
// found at its own index.
constexpr const char* ColourTypeNames[7] = {
    "Greyscale",
    "Unknown",
    "Truecolour",
    "Indexed Colour",
    "Greyscale with Alpha Channel",
    "Unknown",
    "Truecolour with Alpha Channel",
};

// Indexed by rendering intent. HandleSRGB takes the size of this table as the limit for a known
// intent, so adding a name also widens what passes without a question.
constexpr const char* RenderingIntentNames[4] = {
    "Perceptual",
    "Relative colorimetric",
    "Saturation",
    "Absolute",
};

// Bit n set: bit depth n passes for the colour type (index). Types 1, 5 and
// 7 and above allow none.
constexpr std::uint32_t AllowedBitDepths[7] = {
    (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8) | (1u << 16),
    0,
    (1u << 8) | (1u << 16),
    (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8),
    (1u << 8) | (1u << 16),
    0,
    (1u << 8) | (1u << 16),
};

// Whole sentences, one per fixed-layout chunk type, as the user reads them.
constexpr const char* IhdrSizeQuestion =
    "Filens IHDR-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* ChrmSizeQuestion =
    "Filens cHRM-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* GamaSizeQuestion =
    "Filens gAMA-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* SrgbSizeQuestion =
    "Filens sRGB-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* BkgdSizeQuestion =
    "Filens bKGD-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* PhysSizeQuestion =
    "Filens pHYs-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
constexpr const char* TimeSizeQuestion =
    "Filens tIME-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";

constexpr const char* TrnsSizeQuestion =
    "Filens tRNS-data är till storleken inte kompatibel med bitdjupet. Vill du ändå försöka läsa "
    "filen?";

// Asks the size question when the declared length is not the layout's size,
// then reads exactly the layout's size, whatever the chunk declares.
void ReadFixedLayout(TPngRead& read, void* destination, std::size_t size, const char* question) {
    if (read.ChunkLength != size) read.Ask(question);
    read.Read(destination, size);
}

// Reads up to capacity bytes of a chunk whose data is ChunkLength long, and
// moves past the rest of the data and the CRC.
void ReadDataInto(TPngRead& read, void* destination, std::size_t capacity) {
    // The smaller of the two counts keeps the read inside the destination. With 300 bytes of tRNS
    // data and room for 256, 256 are stored and the file moves on by 300 - 256 + 4 = 48.
    const std::size_t stored = std::min<std::uint64_t>(read.ChunkLength, capacity);
    read.Read(destination, stored);
    read.Forward(read.ChunkLength - stored + 4);
}

// A null line skips the chunk without logging, as IDAT does.
void SkipIgnoredChunk(TPngRead& read, const char* line) {
    if (line != nullptr) read.Log(line, true);
    // Widened before the addition: in 32 bits a length of 0xFFFFFFFF plus 4 would wrap to 3.
    read.Forward(std::uint64_t{read.ChunkLength} + 4);
}

// Reports the two bytes of a 16-bit sample separately in file order, high byte first: a sample of
// 300 appears as 1 and 44.
void AddSampleBytes(TSelvaneImageImporter& importer, const std::string& key,
                    const TPNGSample& sample) {
    importer.AddParamInteger(key + " 1", sample.Bytes[0]);
    importer.AddParamInteger(key + " 2", sample.Bytes[1]);
}

// Reads a keyword up to its zero separator, never past the chunk's data or
// the end of the file. consumed counts the data bytes taken, the separator
// included when found. Bytes outside printable ASCII become "?". Like a
// text, a keyword costs at most TextBufferSize bytes read and keeps
// MaxKeptTextLength characters: cut answers true when the separator was not
// among the bytes read although the data goes on.
std::string ReadKeyword(TPngRead& read, std::uint8_t first, std::uint64_t& consumed, bool& cut) {
    std::string keyword;
    cut = false;
    std::uint8_t byte = first;
    while (true) {
        // Characters past the kept length are still read and counted, so the search for the
        // separator goes on without the string growing.
        if (keyword.size() < MaxKeptTextLength) {
            keyword.push_back(byte < 32 || byte > 126 ? '?' : static_cast<char>(byte));
        }
        // Tested before the limit below, so a keyword that fills the whole chunk ends normally and
        // is not reported as cut.
        if (consumed == read.ChunkLength) break;
        if (consumed >= TextBufferSize) {
            cut = true;
            break;
        }
        if (read.Read(&byte, 1) == 0) break;
        ++consumed;
        // Leaves before the byte could be appended, but after it was counted: "Title" and its zero
        // give a keyword of 5 characters and a consumed count of 6.
        if (byte == 0) break;
    }
    return keyword;
}

}  // namespace

bool IsBitDepthCompatible(TPNGHeader Header) {
    // Both tests guard the next line: the colour type must lie inside the table, and a shift by 32
    // or more would be undefined.
    if (Header.ColourType >= std::size(AllowedBitDepths) || Header.BitDepth > 16) return false;
    // Type 3 with depth 8 finds bit 8 set and passes; depth 16 finds bit 16 clear and fails. Depth
    // 0 fails for every type, as no entry has bit 0 set.
    return (AllowedBitDepths[Header.ColourType] >> Header.BitDepth) & 1u;
}

std::string TextBytesToString(const std::uint8_t* Bytes, std::size_t Count) {
    const std::size_t kept = std::min(Count, MaxKeptTextLength);
    // The explicit count keeps zero bytes inside the text, where a plain C string would stop at
    // the first.
    return std::string(reinterpret_cast<const char*>(Bytes), kept);
}

std::string ColourTypeName(std::uint8_t ColourType) {
    return ColourType < std::size(ColourTypeNames) ? ColourTypeNames[ColourType] : "Unknown";
}

std::string RenderingIntentName(std::uint8_t RenderingIntent) {
    return RenderingIntent < std::size(RenderingIntentNames) ? RenderingIntentNames[RenderingIntent]
                                                             : "Unknown";
}

void HandleIHDR(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    TPNGHeader& header = im.PNGHeader;
    ReadFixedLayout(read, &header, sizeof header, IhdrSizeQuestion);
    // PNG stores numbers high byte first. The bytes 00 00 01 00 arrive on this little-endian host
    // as 65536 and become 256 when reversed. The remaining header fields are single bytes and need
    // no swap.
    header.Width = ReverseBytes(header.Width);
    header.Height = ReverseBytes(header.Height);
    const bool compatible = IsBitDepthCompatible(header);

    read.Log("PNG Width: " + UIntToStr(header.Width), false);
    read.Log("PNG Height: " + UIntToStr(header.Height), false);
    read.Log("PNG Bit Depth: " + UIntToStr(header.BitDepth), false);
    read.Log("PNG Colour Type: " + UIntToStr(header.ColourType), false);
    read.Log(" -> BD-CT Compatibility: " + BoolToStr(compatible), false);

    // Passed as a real because an unsigned 32-bit size may exceed the signed integer parameter; a
    // double holds each such value exactly.
    im.AddParamReal("Width", header.Width);
    im.AddParamReal("Height", header.Height);
    im.AddParamInteger("Bit Depth", header.BitDepth);
    im.AddParamInteger("Colour Type", header.ColourType);
    im.AddParamString("Colour Type Name", ColourTypeName(header.ColourType));

    const std::uint8_t type = header.ColourType;
    // An unknown type also fails the compatibility test, so it raises this question and the next
    // one. Both come after the values were logged and added, which leaves them on record if a
    // question ends the load.
    if (type != 0 && type != 2 && type != 3 && type != 4 && type != 6) {
        read.Ask("Filen uppger att den använder en okänd färgtyp. Vill du ändå försöka läsa den?");
    }
    if (!compatible) {
        read.Ask(
            "Filens bitdjup är inte kompatibelt med filens färgtyp. Vill du ändå försöka läsa "
            "den?");
    }

    read.Log("PNG Compression Method: " + UIntToStr(header.CompressionMethod), false);
    im.AddParamInteger("Compression Method", header.CompressionMethod);
    if (header.CompressionMethod != 0) {
        read.Ask(
            "Filens uppger att den använder en okänd kompressionsmetod. Vill du ändå försöka "
            "läsa den?");
    }
    read.Log("PNG Filter Method: " + UIntToStr(header.FilterMethod), false);
    im.AddParamInteger("Filter Method", header.FilterMethod);
    if (header.FilterMethod != 0) {
        read.Ask(
            "Filens uppger att den använder en okänd filtermetod. Vill du ändå försöka läsa "
            "den?");
    }
    read.Log("PNG Interlace Method: " + UIntToStr(header.InterlaceMethod), false);
    im.AddParamInteger("Interlace Method", header.InterlaceMethod);
    read.Forward(4);
}

void HandlePLTE(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    if (read.ChunkLength % 3 != 0) {
        read.Ask(
            "Filens palett är till storleken inte en multipel av tre. Vill du ändå försöka läsa "
            "den?");
    }
    // The count the chunk declares, remainder dropped and not capped at the table: 10 bytes give 3
    // entries, 900 give 300. HandleTRNS compares against this number.
    im.BmpPaletteLength = read.ChunkLength / 3;
    im.AddParamReal("Palette Length", static_cast<double>(im.BmpPaletteLength));
    // The table has room for the 256 entries the standard allows; the rest
    // of a longer palette is passed over.
    ReadDataInto(read, im.PNGPalette, sizeof im.PNGPalette);
    im.PNGPaletteLoaded = true;
}

// Pixel data is only passed over here; decoding it is left to the owner's OnPngWalked callback.
void HandleIDAT(TPngRead& read) { SkipIgnoredChunk(read, nullptr); }

void HandleTRNS(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    // Greyscale has one transparent sample, truecolour three, and indexed colour a list of alphas.
    // Types 4 and 6 fall to the default case, because PNG allows no tRNS chunk where the pixels
    // carry their own alpha.
    switch (im.PNGHeader.ColourType) {
        case 0:
            if (read.ChunkLength != 2) read.Ask(TrnsSizeQuestion);
            read.Read(&im.PNGTransGrey, sizeof im.PNGTransGrey);
            im.PNGTransparencyLoaded = true;
            AddSampleBytes(im, "Transparency Grey", im.PNGTransGrey);
            read.Forward(4);
            break;
        case 2:
            if (read.ChunkLength != 6) read.Ask(TrnsSizeQuestion);
            read.Read(&im.PNGTransRGB, sizeof im.PNGTransRGB);  // red, green, blue
            im.PNGTransparencyLoaded = true;
            AddSampleBytes(im, "Transparency Red", im.PNGTransRGB.Red);
            AddSampleBytes(im, "Transparency Green", im.PNGTransRGB.Green);
            AddSampleBytes(im, "Transparency Blue", im.PNGTransRGB.Blue);
            read.Forward(4);
            break;
        case 3:
            if (!im.PNGPaletteLoaded) {
                read.Ask(
                    "Filens tRNS-data refererar till en palett som (ännu) inte lästs in. Vill du "
                    "ändå försöka läsa filen?");
            }
            // Only a surplus is questioned. Three alphas for four colours are legal, and PNG takes
            // the colours without one as opaque. The cast makes the comparison signed on both
            // sides.
            if (static_cast<std::int64_t>(read.ChunkLength) > im.BmpPaletteLength) {
                read.Ask(
                    "Filens tRNS-data innehåller fler dataposter än färger i paletten. Vill du "
                    "ändå försöka läsa filen?");
            }
            // One alpha per possible palette entry; any more are passed over.
            ReadDataInto(read, im.PNGTransAlpha, sizeof im.PNGTransAlpha);
            im.PNGTransparencyLoaded = true;
            break;
        default:
            read.Ask(
                "Filen innehåller tRNS-data som inte kan tolkas på grund av felaktig färgtyp. "
                "Vill du ändå försöka läsa filen?");
            read.Forward(std::uint64_t{read.ChunkLength} + 4);
            break;
    }
}

void HandleCHRM(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    TPNGChromaticities& c = im.PNGChromaticities;
    ReadFixedLayout(read, &c, sizeof c, ChrmSizeQuestion);
    // One row per field ties the member to its log label and parameter key, so the loops below
    // treat all eight alike and in the same order.
    const struct {
        std::uint32_t TPNGChromaticities::*Field;
        const char* LogLabel;
        const char* Key;
    } values[] = {
        {&TPNGChromaticities::WhiteX, "  -> chrmWhiteX: ", "White X"},
        {&TPNGChromaticities::WhiteY, "  -> chrmWhiteY: ", "White Y"},
        {&TPNGChromaticities::RedX, "  -> chrmRedX: ", "Red X"},
        {&TPNGChromaticities::RedY, "  -> chrmRedY: ", "Red Y"},
        {&TPNGChromaticities::GreenX, "  -> chrmGreenX: ", "Green X"},
        {&TPNGChromaticities::GreenY, "  -> chrmGreenY: ", "Green Y"},
        {&TPNGChromaticities::BlueX, "  -> chrmBlueX: ", "Blue X"},
        {&TPNGChromaticities::BlueY, "  -> chrmBlueY: ", "Blue Y"},
    };
    // All fields are swapped in place before any is reported, since c refers to the importer's own
    // record; running this loop twice would undo it.
    for (const auto& v : values) c.*v.Field = ReverseBytes(c.*v.Field);
    for (const auto& v : values) read.Log(v.LogLabel + UIntToStr(c.*v.Field), true);
    // The values stay as the file scales them, 100000 times the coordinate: a white point x of
    // 0.3127 is reported as 31270.
    for (const auto& v : values) im.AddParamReal(v.Key, c.*v.Field);
    read.Forward(4);
}

void HandleGAMA(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    ReadFixedLayout(read, &im.PNGGamma, sizeof im.PNGGamma, GamaSizeQuestion);
    ReverseBytesInPlace(im.PNGGamma);
    read.Log("  -> Gamma: " + UIntToStr(im.PNGGamma), true);
    // Also left in the file's scale of 100000, so a gamma of 1/2.2 appears as 45455.
    im.AddParamReal("Gamma", im.PNGGamma);
    read.Forward(4);
}

void HandleICCP(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> Embedded ICC profile recognized but ignored.");
}

void HandleSBIT(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> Significant bits recognized but ignored.");
}

void HandleSRGB(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    ReadFixedLayout(read, &im.PNGRenderingIntent, 1, SrgbSizeQuestion);
    const std::uint8_t intent = im.PNGRenderingIntent;
    if (intent >= std::size(RenderingIntentNames)) {
        read.Ask(
            "Filens sRGB-block uppger en okänd Rendering Intent. Vill du ändå försöka läsa "
            "filen?");
    }
    // If the question above lets the load go on, an intent of 4 or more is named "Unknown" here
    // instead of indexing past the table.
    const std::string name = RenderingIntentName(intent);
    read.Log("  -> sRGB Rendering intent: " + UIntToStr(intent) + " (" + name + ")", true);
    im.AddParamInteger("sRGB Rendering Intent", intent);
    im.AddParamString("sRGB Rendering Intent Name", name);
    read.Forward(4);
}

void HandleTEXT(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    // An empty chunk has an empty keyword; nothing past its data is read.
    std::uint8_t first = 0;
    std::uint64_t consumed = 0;
    // The first byte is read apart from the rest to tell an empty keyword. It stays 0 for an empty
    // chunk, for a failed read and for a leading separator, so all three lead to the question
    // below.
    if (read.ChunkLength > 0 && read.Read(&first, 1) == 1) consumed = 1;

    std::string keyword;
    bool cut = false;
    if (first == 0) {
        read.Ask(
            "Ett tEXt-område använder en tom nyckelordssträng. Vill du ändå försöka läsa "
            "filen?");
        // Read on: the zero byte ends an empty keyword and the text follows.
    } else {
        keyword = ReadKeyword(read, first, consumed, cut);
    }

    // A keyword that did not end within its bytes takes the rest of the data
    // with it: there is no text, and the walk moves on past the chunk.
    const std::uint64_t rest = read.ChunkLength - consumed;
    const std::uint64_t textLength = cut ? 0 : rest;
    // A text longer than TextBufferSize is read only up to that size, which bounds the memory a
    // chunk can claim; its tail is passed over at the end.
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(textLength, TextBufferSize));
    read.Read(buffer.data(), buffer.size());
    // The length comes from the read and not from the buffer, whose unfilled part would add zero
    // bytes when the file ends early.
    const std::string text = TextBytesToString(buffer.data(), read.Delivered);

    // The table keeps the first 128 entries; later ones are still reported.
    if (im.PNGTextCount < MaxStoredTexts) {
        // Counted before storing, because entry n lies at index n - 1: the first text makes the
        // count 1 and goes to [0].
        ++im.PNGTextCount;
        TKeyValA& entry = im.PNGTexts[im.PNGTextCount - 1];
        // The table keeps the file's Latin-1 bytes, while the log and the parameters below get
        // UTF-8, where 0xE9 becomes the two bytes 0xC3 0xA9.
        entry.Key = keyword;
        entry.Value = text;
    }
    read.Log(Latin1ToUtf8(" tEXt: " + keyword + ": " + text), true);
    im.AddParamString(Latin1ToUtf8(keyword), Latin1ToUtf8(text));
    // Based on rest and not on textLength, so that a cut keyword, which leaves the buffer empty,
    // still has all its remaining data skipped along with the CRC.
    read.Forward(rest - buffer.size() + 4);
}

void HandleZTXT(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> Compressed textual data recognized but ignored.");
}

void HandleITXT(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> International textual data recognized but ignored.");
}

// Stores the background without reporting it. PNGBackgroundLoaded does not say which of the three
// fields was filled; that follows from the colour type. Samples keep the file's byte order.
void HandleBKGD(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    switch (im.PNGHeader.ColourType) {
        case 0:
        case 4:
            ReadFixedLayout(read, &im.PNGBackGrey, sizeof im.PNGBackGrey, BkgdSizeQuestion);
            im.PNGBackgroundLoaded = true;
            break;
        case 2:
        case 6:
            ReadFixedLayout(read, &im.PNGBackRGB, sizeof im.PNGBackRGB, BkgdSizeQuestion);
            im.PNGBackgroundLoaded = true;
            break;
        case 3:
            ReadFixedLayout(read, &im.PNGBackIndex, 1, BkgdSizeQuestion);
            im.PNGBackgroundLoaded = true;
            break;
        default:
            // No layout to read by: pass over the data so that the next
            // chunk is found where it starts.
            read.Forward(read.ChunkLength);
            break;
    }
    // The CRC, skipped once for all cases, which is why the default case moves by the data length
    // alone.
    read.Forward(4);
}

void HandleHIST(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> Histogram recognized but ignored.");
}

void HandlePHYS(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    TPNGPhysDims& dims = im.PNGPhysDims;
    ReadFixedLayout(read, &dims, sizeof dims, PhysSizeQuestion);
    dims.PixelsPerUnitX = ReverseBytes(dims.PixelsPerUnitX);
    dims.PixelsPerUnitY = ReverseBytes(dims.PixelsPerUnitY);
    // Unit 0 means the unit is unknown, so only the ratio of the two counts has meaning. Any other
    // value is taken as pixels per metre.
    if (dims.UnitSpecifier == 0) {
        // Without a vertical count there is no ratio to report.
        if (dims.PixelsPerUnitY != 0) {
            const long double ratio = static_cast<long double>(dims.PixelsPerUnitX) /
                                      static_cast<long double>(dims.PixelsPerUnitY);
            read.Log("  Aspect Ratio w/h: " + FloatToStr(ratio), true);
            im.AddParamReal("Aspect Ratio", static_cast<double>(ratio));
        }
    } else {
        // With 0.0254 metres to the inch, 2835 pixels per metre give 72.009 per inch. The log
        // shows the rounded 72, while the parameter keeps the fraction.
        const long double perInchX = dims.PixelsPerUnitX * static_cast<long double>(MetresPerInch);
        const long double perInchY = dims.PixelsPerUnitY * static_cast<long double>(MetresPerInch);
        // llrint rounds ties to even in the default rounding mode.
        read.Log("  Physical Resolution X: " + IntToStr(std::llrint(perInchX)), true);
        read.Log("  Physical Resolution Y: " + IntToStr(std::llrint(perInchY)), true);
        im.AddParamReal("Horizontal Resolution", static_cast<double>(perInchX));
        im.AddParamReal("Vertical Resolution", static_cast<double>(perInchY));
    }
    read.Forward(4);
}

void HandleSPLT(TPngRead& read) {
    SkipIgnoredChunk(read, "  -> Suggested palette recognized but ignored.");
}

void HandleTIME(TPngRead& read) {
    TSelvaneImageImporter& im = read.Importer;
    TPNGTime& t = im.PNGModTime;
    ReadFixedLayout(read, &t, sizeof t, TimeSizeQuestion);
    // Joined by hand from high and low byte, so no swap is needed: 7 and 208 give 7 * 256 + 208 =
    // 2000.
    const unsigned year = t.Year[0] * 256u + t.Year[1];
    // The parts are written as stored, with no range check, so a month of 13 would show as 13.
    const std::string stamp = UIntToStr(year) + "-" + UIntToStr(t.Month) + "-" + UIntToStr(t.Day) +
                              " " + UIntToStr(t.Hour) + ":" + UIntToStr(t.Minute) + ":" +
                              UIntToStr(t.Second);
    read.Log("  -> Last modified: " + stamp, true);
    im.AddParamString("Last Modified", stamp);
    read.Forward(4);
}

namespace {

using TChunkHandler = void (*)(TPngRead&);

// Indexed by TChunkKind; IEND and unrecognised chunks are the walk's own.
constexpr TChunkHandler ChunkHandlers[ChunkKindCount] = {
    nullptr,    HandleIHDR, HandlePLTE, HandleIDAT, nullptr,    HandleTRNS, HandleCHRM,
    HandleGAMA, HandleICCP, HandleSBIT, HandleSRGB, HandleTEXT, HandleZTXT, HandleITXT,
    HandleBKGD, HandleHIST, HandlePHYS, HandleSPLT, HandleTIME,
};

}  // namespace

// A kind beyond the table or with a null entry does nothing and does not move the file, so the
// caller has to deal with those chunks itself. The range test must come first, as it guards the
// lookup. A new kind needs its handler at the index equal to its value.
void HandleChunk(TPngRead& read, std::uint8_t kind) {
    if (kind < ChunkKindCount && ChunkHandlers[kind] != nullptr) ChunkHandlers[kind](read);
}

}  // namespace tintora
