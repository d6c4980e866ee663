// The TIFF adapter. libtiff reads from the bytes in memory through client
// procedures; its error and warning handlers are set per file so that it
// never prints: the first error, or warning that means damage, becomes the
// reason given; other warnings are let go. libtiff's own allocation ceiling
// is what the load's budget has left when the file is opened.
//
// Each directory: tags -> the pixel rule (tiff_pixels.h) -> checks (every
// chunk it reads lies in the file and holds data enough for its rows; the
// map and the chunk buffers are charged to the budget) -> chunks. A chunk
// is a strip or a tile; with separate planes, the chunk at the same place
// in each used plane is read side by side, so that every pixel's samples
// are at hand at once and no plane is held whole.
#include "formats/tiff_adapter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "formats/budgeted_map.h"
#include "formats/tiff_pixels.h"
#include "platform/exceptions.h"

namespace tintora::formats {

namespace {

struct TTiffSource {
    const std::uint8_t* Data;
    std::uint64_t Size;
    std::uint64_t At = 0;
    std::string Name;
    std::string FirstError;
    // Errors and damage warnings so far: a read that adds one failed, even
    // when libtiff hands over the bytes.
    unsigned Troubles = 0;
};

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t wanted) {
    auto* source = static_cast<TTiffSource*>(handle);
    if (wanted <= 0 || source->At >= source->Size) return 0;
    const std::uint64_t take =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), source->Size - source->At);
    std::memcpy(buffer, source->Data + source->At, take);
    source->At += take;
    return static_cast<tmsize_t>(take);
}

tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return 0; }

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
    auto* source = static_cast<TTiffSource*>(handle);
    std::uint64_t base = 0;
    if (whence == SEEK_CUR) base = source->At;
    if (whence == SEEK_END) base = source->Size;
    // Offsets are unsigned; a position beyond the end is allowed, reads
    // there deliver nothing.
    if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
    source->At = base + offset;
    return source->At;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<TTiffSource*>(handle)->Size; }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// libtiff's words without the file's name (whoever reports the error names
// the file, once), without a module repeated at the start of its text, and
// without the row libtiff has not yet set ("scanline 4294967295") that it
// puts in a read error before the first row.
std::string CleanMessage(const TTiffSource& source, const char* module, const std::string& text) {
    std::string words = text;
    if (!source.Name.empty()) {
        for (const std::string& named : {source.Name + ": ", source.Name}) {
            for (std::size_t at; (at = words.find(named)) != std::string::npos;) {
                words.erase(at, named.size());
            }
        }
    }
    for (const char* unset : {" at scanline 4294967295", " at row 4294967295, col 4294967295"}) {
        for (std::size_t at; (at = words.find(unset)) != std::string::npos;) {
            words.erase(at, std::strlen(unset));
        }
    }
    const std::string prefix =
        module != nullptr && *module != '\0' && source.Name != module ? std::string(module) : "";
    if (prefix.empty() || words.rfind(prefix + ":", 0) == 0) return words;
    return prefix + ": " + words;
}

void Record(TTiffSource& source, const char* module, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    ++source.Troubles;
    if (source.FirstError.empty()) source.FirstError = CleanMessage(source, module, text);
}

int KeepFirstError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    Record(*static_cast<TTiffSource*>(user), module, format, args);
    return 1;  // handled: nothing printed
}

// libtiff hands on as warnings both what it set aside in the tags and what
// it papered over in the pixel data; the second kind leaves pixels that are
// not the file's, so it ends the decode. The first match decides:
//   damage: libjpeg's "Corrupt JPEG data" (a bad Huffman or arithmetic
//     code, a data segment ended early, a wrong restart marker) and
//     "Premature end of JPEG file" in a JPEG strip, an inconsistent
//     progression or bad scan parameters there, the fax codecs' "Premature
//     EOF" and line length mismatch, and PackBits discarding bytes that
//     would overrun its row;
//   harmless: a bad ICC marker and junk between JPEG segments (skipped
//     whole, as the JPEG adapter lets them pass), an LZW strip without its
//     end code (its rows are complete: a short strip is an error of its
//     own), unknown or ill-typed tags, counts corrected, tags out of order,
//     byte counts recomputed, and everything else.
struct TWarningRule {
    const char* Words;
    bool Damage;
};
constexpr TWarningRule kWarningRules[] = {
    {"bad ICC marker", false},
    {"extraneous bytes before marker", false},
    {"Corrupt JPEG data", true},
    {"Premature end", true},
    {"Inconsistent progression sequence", true},
    {"Invalid SOS parameters", true},
    {"Premature EOF", true},
    {"Line length mismatch", true},
    {"to avoid buffer overrun", true},
};

bool WarningMeansDamage(const std::string& text) {
    for (const TWarningRule& rule : kWarningRules) {
        if (text.find(rule.Words) != std::string::npos) return rule.Damage;
    }
    return false;
}

int KeepDamageWarning(TIFF*, void* user, const char* module, const char* format, va_list args) {
    char text[512];
    va_list copy;
    va_copy(copy, args);
    std::vsnprintf(text, sizeof text, format, copy);
    va_end(copy);
    if (WarningMeansDamage(text)) Record(*static_cast<TTiffSource*>(user), module, format, args);
    return 1;
}

struct TTiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
struct TOptionsFreer {
    void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

[[noreturn]] void FailTiff(const TTiffSource& source, const std::string& fallback) {
    FailDecode("TIFF", source.FirstError.empty() ? fallback : source.FirstError);
}

const char* CompressionName(int code) {
    switch (code) {
        case COMPRESSION_NONE:
            return "none";
        case COMPRESSION_CCITTRLE:
            return "CCITT modified Huffman";
        case COMPRESSION_CCITTFAX3:
            return "CCITT group 3";
        case COMPRESSION_CCITTFAX4:
            return "CCITT group 4";
        case COMPRESSION_LZW:
            return "LZW";
        case COMPRESSION_OJPEG:
            return "old-style JPEG";
        case COMPRESSION_JPEG:
            return "JPEG";
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return "Deflate";
        case COMPRESSION_PACKBITS:
            return "PackBits";
        case COMPRESSION_LZMA:
            return "LZMA";
        case COMPRESSION_ZSTD:
            return "Zstandard";
        case COMPRESSION_WEBP:
            return "WebP";
        default:
            return nullptr;
    }
}

std::string CompressionText(int code) {
    const char* name = CompressionName(code);
    return name != nullptr ? name : "code " + std::to_string(code);
}

const char* ColourName(TTiffColour colour) {
    switch (colour) {
        case TTiffColour::MinIsWhite:
            return "grey, white is zero";
        case TTiffColour::MinIsBlack:
            return "grey, black is zero";
        case TTiffColour::Palette:
            return "palette";
        case TTiffColour::Rgb:
            return "RGB";
        case TTiffColour::Cmyk:
            return "CMYK";
    }
    return "";
}

// One directory as read from its tags.
struct TTiffDirectory {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint16_t SamplesPerPixel = 1;
    std::uint16_t Compression = COMPRESSION_NONE;
    bool Separate = false;
    bool Tiled = false;
    std::uint32_t ChunkWidth = 0;  // tile width, or the picture's for strips
    std::uint32_t ChunkHeight = 0;
    std::string AlphaKind = "none";
    TTiffPixelRule Rule;
};

void ReadColour(TIFF* tiff, const TTiffSource& source, std::uint16_t photometric,
                TTiffDirectory& d) {
    TTiffPixelRule& rule = d.Rule;
    switch (photometric) {
        case PHOTOMETRIC_MINISWHITE:
            rule.Colour = TTiffColour::MinIsWhite;
            rule.ColourSamples = 1;
            return;
        case PHOTOMETRIC_MINISBLACK:
            rule.Colour = TTiffColour::MinIsBlack;
            rule.ColourSamples = 1;
            return;
        case PHOTOMETRIC_PALETTE: {
            rule.Colour = TTiffColour::Palette;
            rule.ColourSamples = 1;
            std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
            if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) {
                FailTiff(source, "a palette picture without a colour map");
            }
            rule.Red = red;
            rule.Green = green;
            rule.Blue = blue;
            rule.EightBitMap =
                IsEightBitColourMap(red, green, blue, std::size_t{1} << rule.BitsPerSample);
            return;
        }
        case PHOTOMETRIC_RGB:
            rule.Colour = TTiffColour::Rgb;
            rule.ColourSamples = 3;
            return;
        case PHOTOMETRIC_YCBCR:
            if (d.Compression != COMPRESSION_JPEG) {
                FailDecode("TIFF", "YCbCr samples outside JPEG compression are not read");
            }
            // libtiff's JPEG codec hands them over as RGB.
            TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            rule.Colour = TTiffColour::Rgb;
            rule.ColourSamples = 3;
            return;
        case PHOTOMETRIC_SEPARATED: {
            std::uint16_t inkSet = INKSET_CMYK;
            TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkSet);
            if (inkSet != INKSET_CMYK) FailDecode("TIFF", "inks other than CMYK are not read");
            rule.Colour = TTiffColour::Cmyk;
            rule.ColourSamples = 4;
            return;
        }
        default:
            FailDecode("TIFF", "photometric interpretation " + std::to_string(photometric) +
                                   " is not read");
    }
}

// One entry of the current directory as the file states it, for what
// libtiff changes on reading: it drops a colour map of the wrong size (with
// a warning it counts as harmless) and then takes a palette picture of 8
// bits or more for grey, without a word.
struct TRawEntry {
    bool Found = false;
    std::uint64_t Count = 0;
    std::uint64_t Value = 0;  // a SHORT or LONG held in the entry itself
};

TRawEntry ReadRawEntry(TIFF* tiff, const TTiffSource& source, std::uint16_t tag) {
    const bool bigEndian = TIFFIsBigEndian(tiff) != 0;
    const bool big = TIFFIsBigTIFF(tiff) != 0;
    const auto read = [&](std::uint64_t at, int bytes, std::uint64_t& value) {
        if (at > source.Size || static_cast<std::uint64_t>(bytes) > source.Size - at) return false;
        value = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::uint64_t byte = source.Data[at + static_cast<std::uint64_t>(i)];
            value |= bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
        }
        return true;
    };
    TRawEntry entry;
    const std::uint64_t directory = TIFFCurrentDirOffset(tiff);
    std::uint64_t count = 0;
    if (!read(directory, big ? 8 : 2, count)) return entry;
    const std::uint64_t first = directory + (big ? 8 : 2);
    const std::uint64_t size = big ? 20 : 12;
    for (std::uint64_t i = 0; i < count && first + i * size < source.Size; ++i) {
        const std::uint64_t at = first + i * size;
        std::uint64_t entryTag = 0, type = 0;
        if (!read(at, 2, entryTag) || !read(at + 2, 2, type)) return entry;
        if (entryTag != tag) continue;
        entry.Found = read(at + 4, big ? 8 : 4, entry.Count);
        const std::uint64_t valueAt = at + (big ? 12 : 8);
        if (type == TIFF_SHORT) read(valueAt, 2, entry.Value);
        if (type == TIFF_LONG) read(valueAt, 4, entry.Value);
        return entry;
    }
    return entry;
}

TTiffDirectory ReadDirectory(TIFF* tiff, const TTiffSource& source) {
    TTiffDirectory d;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &d.Width) ||
        !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &d.Height)) {
        FailTiff(source, "no picture size");
    }
    std::uint16_t bits = 1, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG,
                  photometric = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &d.SamplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &d.Compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) {
        FailDecode("TIFF", "no photometric interpretation");
    }
    const TRawEntry statedPhotometric = ReadRawEntry(tiff, source, TIFFTAG_PHOTOMETRIC);
    if (photometric != PHOTOMETRIC_PALETTE && statedPhotometric.Found &&
        statedPhotometric.Value == PHOTOMETRIC_PALETTE) {
        const TRawEntry map = ReadRawEntry(tiff, source, TIFFTAG_COLORMAP);
        const std::uint64_t entries = std::uint64_t{1} << std::min<int>(bits, 16);
        FailDecode("TIFF", map.Found ? "a palette picture whose colour map holds " +
                                           std::to_string(map.Count) + " values, not the " +
                                           std::to_string(3 * entries) + " (3 x " +
                                           std::to_string(entries) + ") of " +
                                           std::to_string(bits) + "-bit indices"
                                     : std::string("a palette picture without a colour map"));
    }
    if (bits < 1 || bits > 16) {
        FailDecode("TIFF", std::to_string(bits) + " bits per sample; 1 to 16 are read");
    }
    if (format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) {
        FailDecode("TIFF", "signed or floating-point samples are not read");
    }
    if (!TIFFIsCODECConfigured(d.Compression)) {
        FailDecode("TIFF", "compression " + CompressionText(d.Compression) +
                               " is not available in libtiff here");
    }
    d.Rule.BitsPerSample = bits;
    d.Separate = planar == PLANARCONFIG_SEPARATE;
    ReadColour(tiff, source, photometric, d);

    if (d.SamplesPerPixel < d.Rule.ColourSamples) {
        FailDecode("TIFF", std::to_string(d.SamplesPerPixel) + " samples a pixel for " +
                               std::to_string(d.Rule.ColourSamples) + " colour samples");
    }
    std::uint16_t extraCount = 0;
    std::uint16_t* extras = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extras);
    if (extraCount > 0 && extras != nullptr && d.SamplesPerPixel > d.Rule.ColourSamples &&
        (extras[0] == EXTRASAMPLE_ASSOCALPHA || extras[0] == EXTRASAMPLE_UNASSALPHA)) {
        d.Rule.HasAlpha = true;
        d.AlphaKind = extras[0] == EXTRASAMPLE_ASSOCALPHA ? "associated" : "unassociated";
    }

    d.Tiled = TIFFIsTiled(tiff) != 0;
    if (d.Tiled) {
        if (!TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &d.ChunkWidth) ||
            !TIFFGetField(tiff, TIFFTAG_TILELENGTH, &d.ChunkHeight) || d.ChunkWidth == 0 ||
            d.ChunkHeight == 0) {
            FailTiff(source, "a tiled picture without a tile size");
        }
    } else {
        std::uint32_t rowsPerStrip = 0;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        d.ChunkWidth = d.Width;
        d.ChunkHeight = std::max<std::uint32_t>(1, std::min(rowsPerStrip, d.Height));
    }
    return d;
}

void Describe(const TTiffDirectory& d, std::uint32_t pages, TFormatReport& report) {
    report.Text("Format", "TIFF");
    report.Integer("Width", d.Width);
    report.Integer("Height", d.Height);
    report.Integer("Bit Depth", d.Rule.BitsPerSample);
    report.Integer("Samples Per Pixel", d.SamplesPerPixel);
    report.Text("Colour Space", ColourName(d.Rule.Colour));
    report.Text("Alpha", d.AlphaKind);
    report.Text("Planes", d.Separate ? "separate" : "contiguous");
    report.Text("Layout", d.Tiled ? "tiles" : "strips");
    report.Integer("Frames", pages);
    report.Text("Compression", CompressionText(d.Compression));
    if (d.Rule.WideSamples()) report.WideSamples(d.Rule.BitsPerSample);
    report.HasAlpha = d.Rule.HasAlpha;
}

std::string ChunkName(const TTiffDirectory& d, std::uint32_t x, std::uint32_t y, int plane,
                      int planes) {
    std::string name = std::string(d.Tiled ? "the tile" : "the strip") + " at row " +
                       std::to_string(y) + ", column " + std::to_string(x);
    if (planes > 1) name += " of plane " + std::to_string(plane);
    return name;
}

// The most bytes a chunk of `held` bytes can decode to: as many for
// uncompressed data; by each codec's best ratio for LZW (a code of at least
// 9 bits gives at most 4096 bytes), Deflate (1032 to 1) and PackBits (128
// bytes from 2). The other codecs are left unbounded here: the budget
// alone holds them.
std::uint64_t MostDecodedBytes(int compression, std::uint64_t held) {
    constexpr std::uint64_t kUnbounded = UINT64_MAX;
    if (held > (std::uint64_t{1} << 40)) return kUnbounded;
    switch (compression) {
        case COMPRESSION_NONE:
            return held;
        case COMPRESSION_LZW:
            return held * 4096;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            return held * 1032 + 1024;
        case COMPRESSION_PACKBITS:
            return held * 64 + 128;
        default:
            return kUnbounded;
    }
}

// Every chunk the page reads lies inside the file and holds data enough
// for its rows, or the page is damaged: told before any buffer is sized
// (a file of a few hundred bytes can declare gigabytes of strips), and in
// words that say which chunk, where libtiff would tell of a read error.
void CheckChunksHeld(TIFF* tiff, const TTiffSource& source, const TTiffDirectory& d, int planes,
                     std::size_t rowBytes) {
    const std::uint32_t chunks = d.Tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (int p = 0; p < planes; ++p) {
        for (std::uint32_t y0 = 0; y0 < d.Height; y0 += d.ChunkHeight) {
            const std::uint32_t rows =
                d.Tiled ? d.ChunkHeight : std::min(d.ChunkHeight, d.Height - y0);
            for (std::uint32_t x0 = 0; x0 < d.Width; x0 += d.ChunkWidth) {
                const auto plane = static_cast<std::uint16_t>(p);
                const std::uint32_t chunk = d.Tiled ? TIFFComputeTile(tiff, x0, y0, 0, plane)
                                                    : TIFFComputeStrip(tiff, y0, plane);
                if (chunk >= chunks) {
                    FailDecode("TIFF", ChunkName(d, x0, y0, p, planes) +
                                           " is missing from the file's list of " +
                                           std::to_string(chunks));
                }
                const std::uint64_t offset = TIFFGetStrileOffset(tiff, chunk);
                const std::uint64_t held = TIFFGetStrileByteCount(tiff, chunk);
                if (offset > source.Size || held > source.Size - offset) {
                    FailDecode("TIFF", ChunkName(d, x0, y0, p, planes) + " of " +
                                           std::to_string(held) + " bytes at byte " +
                                           std::to_string(offset) +
                                           " lies beyond the end of the file (" +
                                           std::to_string(source.Size) + " bytes)");
                }
                const std::uint64_t needed = std::uint64_t{rows} * rowBytes;
                if (MostDecodedBytes(d.Compression, held) < needed) {
                    FailDecode("TIFF", ChunkName(d, x0, y0, p, planes) + " holds " +
                                           std::to_string(held) + " bytes of " +
                                           (d.Compression == COMPRESSION_NONE
                                                ? std::string("uncompressed")
                                                : CompressionText(d.Compression)) +
                                           " data, too few for the " + std::to_string(needed) +
                                           " bytes of its rows");
                }
            }
        }
    }
}

// Reads one chunk (strip or tile) of one plane into buffer; answers the
// bytes delivered.
std::size_t ReadChunk(TIFF* tiff, const TTiffDirectory& d, std::uint32_t x, std::uint32_t y,
                      std::uint16_t plane, std::vector<std::uint8_t>& buffer) {
    tmsize_t got;
    if (d.Tiled) {
        const std::uint32_t tile = TIFFComputeTile(tiff, x, y, 0, plane);
        got = TIFFReadEncodedTile(tiff, tile, buffer.data(), static_cast<tmsize_t>(buffer.size()));
    } else {
        const std::uint32_t strip = TIFFComputeStrip(tiff, y, plane);
        got =
            TIFFReadEncodedStrip(tiff, strip, buffer.data(), static_cast<tmsize_t>(buffer.size()));
    }
    return got < 0 ? 0 : static_cast<std::size_t>(got);
}

// Where a page's pixels go: the 8-bit map, the 16-bit one, or both; a null
// target is not written.
struct TPageTargets {
    TBudgetedMap* Narrow = nullptr;
    TBudgetedWideMap* Wide = nullptr;
};

// The pixels of one chunk's rows into the maps asked for; the choice is made
// once a chunk, not once a pixel.
template <bool Narrow, bool Wide>
void PutChunkPixels(const TTiffDirectory& d, const std::vector<std::vector<std::uint8_t>>& buffers,
                    std::size_t rowBytes, std::uint32_t x0, std::uint32_t y0, std::uint32_t rows,
                    std::uint32_t columns, TPixmap* narrow, TWidePixmap* wide) {
    const int used = d.Rule.UsedSamples();
    const int bits = d.Rule.BitsPerSample;
    const std::size_t samplesInRow = d.Separate ? 1 : d.SamplesPerPixel;
    std::uint32_t samples[8];
    for (std::uint32_t r = 0; r < rows; ++r) {
        TPixel* row = Narrow ? (*narrow)[y0 + r].data() + x0 : nullptr;
        TWidePixel* wideRow = Wide ? wide->Row(y0 + r) + x0 : nullptr;
        const std::size_t rowStart = std::size_t{r} * rowBytes;
        for (std::uint32_t i = 0; i < columns; ++i) {
            for (int k = 0; k < used; ++k) {
                samples[k] =
                    d.Separate
                        ? PackedSample(buffers[static_cast<std::size_t>(k)].data() + rowStart, i,
                                       bits)
                        : PackedSample(buffers[0].data() + rowStart,
                                       std::size_t{i} * samplesInRow + static_cast<std::size_t>(k),
                                       bits);
            }
            if constexpr (Narrow) row[i] = TiffPixel(d.Rule, samples);
            if constexpr (Wide) wideRow[i] = TiffWidePixel(d.Rule, samples);
        }
    }
}

void DecodeDirectory(TIFF* tiff, TTiffSource& source, const TTiffDirectory& d,
                     TMemoryBudget& budget, const TPageTargets& targets) {
    CheckPixmapSize(d.Height, d.Width);
    const std::uint64_t chunkBytes64 = d.Tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    if (chunkBytes64 == 0) FailTiff(source, "a strip or tile size of 0 or beyond reach");

    const int used = d.Rule.UsedSamples();
    const int bits = d.Rule.BitsPerSample;
    const int planes = d.Separate ? used : 1;
    const std::size_t samplesInRow = d.Separate ? 1 : d.SamplesPerPixel;
    const std::size_t rowBytes =
        (std::size_t{d.ChunkWidth} * samplesInRow * static_cast<std::size_t>(bits) + 7) / 8;
    CheckChunksHeld(tiff, source, d, planes, rowBytes);

    if (targets.Narrow != nullptr) targets.Narrow->Size(d.Height, d.Width);
    if (targets.Wide != nullptr) targets.Wide->Size(d.Height, d.Width);
    TPixmap* narrow = targets.Narrow != nullptr ? &targets.Narrow->Map() : nullptr;
    TWidePixmap* wide = targets.Wide != nullptr ? &targets.Wide->Map() : nullptr;
    const std::int64_t chunkCharge = static_cast<std::int64_t>(
        std::min<std::uint64_t>(chunkBytes64, std::uint64_t{INT64_MAX} / 8));
    const std::string chunkKind = d.Tiled ? "tile" : "strip";
    const TBudgetCharge buffersCharge(budget, chunkCharge * planes,
                                      planes == 1 ? "the " + chunkKind + " buffer"
                                                  : "a " + chunkKind + " buffer for each of " +
                                                        std::to_string(planes) + " planes");
    std::vector<std::vector<std::uint8_t>> buffers(static_cast<std::size_t>(planes));
    for (auto& buffer : buffers) buffer.resize(static_cast<std::size_t>(chunkBytes64));

    for (std::uint32_t y0 = 0; y0 < d.Height; y0 += d.ChunkHeight) {
        const std::uint32_t rows = std::min(d.ChunkHeight, d.Height - y0);
        for (std::uint32_t x0 = 0; x0 < d.Width; x0 += d.ChunkWidth) {
            const std::uint32_t columns = std::min(d.ChunkWidth, d.Width - x0);
            for (int p = 0; p < planes; ++p) {
                auto& buffer = buffers[static_cast<std::size_t>(p)];
                const unsigned troubles = source.Troubles;
                const std::size_t got =
                    ReadChunk(tiff, d, x0, y0, static_cast<std::uint16_t>(p), buffer);
                if (source.Troubles != troubles || got < rows * rowBytes) {
                    FailTiff(source, ChunkName(d, x0, y0, p, planes) + " holds " +
                                         std::to_string(got) + " of " +
                                         std::to_string(rows * rowBytes) + " bytes");
                }
            }
            if (narrow != nullptr && wide != nullptr) {
                PutChunkPixels<true, true>(d, buffers, rowBytes, x0, y0, rows, columns, narrow,
                                           wide);
            } else if (wide != nullptr) {
                PutChunkPixels<false, true>(d, buffers, rowBytes, x0, y0, rows, columns, narrow,
                                            wide);
            } else {
                PutChunkPixels<true, false>(d, buffers, rowBytes, x0, y0, rows, columns, narrow,
                                            wide);
            }
        }
    }
}

// One page: decoded into the maps its samples and the request call for,
// then handed on, the 16-bit frame first. A page whose 16-bit map would not
// fit beside the 8-bit one, where both were asked for, is handed on at 8
// bits alone.
class TPageDecoder {
public:
    TPageDecoder(TIFF* tiff, TTiffSource& source, const TDecodeRequest& request,
                 TMemoryBudget& budget, const TFrameSink& sink)
        : tiff_(tiff), source_(source), request_(request), budget_(budget), sink_(sink),
          narrow_(budget), wide_(budget) {}

    void Decode(const TTiffDirectory& d, bool handOn) {
        const bool wideSamples = d.Rule.WideSamples() && request_.WideSink &&
                                 request_.WideSamples != TWideSamples::Reduce;
        const bool narrowToo = !wideSamples || request_.WideSamples != TWideSamples::Keep;
        // The page before goes first: its map is about to be written over
        // or let go.
        if (narrowHandedOn_ && request_.FrameWillChange) {
            request_.FrameWillChange(narrow_.Map(), WholeFrame(narrow_.Map()));
        }
        narrowHandedOn_ = false;
        bool wide = wideSamples;
        if (!wide) wide_.Release();
        if (!narrowToo) narrow_.Release();
        if (wide && narrowToo) {
            // Tried before anything is decoded: beyond the budget, the page
            // is read as if its wide samples had not been asked for.
            try {
                narrow_.Size(d.Height, d.Width);
                wide_.Size(d.Height, d.Width);
            } catch (const EOutOfMemory&) {
                wide_.Release();
                wide = false;
            } catch (const std::bad_alloc&) {
                wide_.Release();
                wide = false;
            }
        }
        DecodeDirectory(tiff_, source_, d, budget_,
                        {narrowToo ? &narrow_ : nullptr, wide ? &wide_ : nullptr});
        if (!handOn) return;
        if (wide) request_.WideSink(wide_.Map());
        if (narrowToo) {
            narrowHandedOn_ = true;
            sink_(narrow_.Map(), WholeFrame(narrow_.Map()));
        }
    }

private:
    TIFF* tiff_;
    TTiffSource& source_;
    const TDecodeRequest& request_;
    TMemoryBudget& budget_;
    const TFrameSink& sink_;
    TBudgetedMap narrow_;
    TBudgetedWideMap wide_;
    bool narrowHandedOn_ = false;
};

[[noreturn]] void FailFrames(const std::string& pages, std::uint32_t limit) {
    throw EOutOfMemory("the file holds " + pages + ", beyond the limit of " +
                       std::to_string(limit) + " frames a load decodes");
}

}  // namespace

void DecodeTiff(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink) {
    TMemoryBudget& budget = *request.Budget;
    TTiffSource source{file.Bytes.data(), file.Bytes.size(), 0, file.Name, {}, 0};
    std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    // 0 would mean no ceiling at all.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options.get(), static_cast<tmsize_t>(std::max<std::int64_t>(budget.Left(), 1)));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), KeepDamageWarning, &source);
    std::unique_ptr<TIFF, TTiffCloser> tiff(
        TIFFClientOpenExt(file.Name.c_str(), "rm", &source, ReadProc, WriteProc, SeekProc,
                          CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tiff) FailTiff(source, "the header cannot be read");

    const std::uint32_t pages = TIFFNumberOfDirectories(tiff.get());
    TTiffDirectory first = ReadDirectory(tiff.get(), source);
    Describe(first, pages, report);
    const bool allFrames = request.AllFrames && !request.DescribeOnly;
    const std::uint32_t maxFrames = request.Limits.MaxFrames;
    if (allFrames && pages > maxFrames) FailFrames(std::to_string(pages) + " pages", maxFrames);

    TPageDecoder decoder(tiff.get(), source, request, budget, sink);
    decoder.Decode(first, !request.DescribeOnly);
    report.FramesDecoded = 1;
    if (request.DescribeOnly || !request.AllFrames) return;
    while (TIFFReadDirectory(tiff.get())) {
        if (report.FramesDecoded >= maxFrames) {
            FailFrames("more than " + std::to_string(maxFrames) + " pages", maxFrames);
        }
        const TTiffDirectory next = ReadDirectory(tiff.get(), source);
        decoder.Decode(next, true);
        report.FramesDecoded++;
    }
    if (!source.FirstError.empty()) FailTiff(source, "");
}

}  // namespace tintora::formats
