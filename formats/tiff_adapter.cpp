// The TIFF adapter. libtiff reads from the bytes in memory through client
// procedures; its error and warning handlers are set per file so that it
// never prints: the first error becomes the reason given, warnings are let
// go. libtiff's own allocation ceiling is the size budget.
//
// Each directory: tags -> the pixel rule (tiff_pixels.h) -> checks (size
// budget before the map, the chunk size before its buffer) -> chunks. A
// chunk is a strip or a tile; with separate planes, the chunk at the same
// place in each used plane is read side by side, so that every pixel's
// samples are at hand at once and no plane is held whole.
#include "formats/tiff_adapter.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/tiff_pixels.h"

namespace tintora::formats {

namespace {

struct TTiffSource {
    const std::uint8_t* Data;
    std::uint64_t Size;
    std::uint64_t At = 0;
    std::string FirstError;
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

int KeepFirstError(TIFF*, void* user, const char* module, const char* format, va_list args) {
    auto* source = static_cast<TTiffSource*>(user);
    if (source->FirstError.empty()) {
        char text[512];
        std::vsnprintf(text, sizeof text, format, args);
        source->FirstError = (module != nullptr && *module != '\0')
                                 ? std::string(module) + ": " + text
                                 : std::string(text);
    }
    return 1;  // handled: nothing printed
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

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
    report.HasAlpha = d.Rule.HasAlpha;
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

void DecodeDirectory(TIFF* tiff, const TTiffSource& source, const TTiffDirectory& d, TPixmap& map) {
    CheckPixmapSize(d.Height, d.Width);
    const std::uint64_t chunkBytes64 = d.Tiled ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff);
    if (chunkBytes64 == 0) FailTiff(source, "a strip or tile size of 0 or beyond reach");
    if (chunkBytes64 > static_cast<std::uint64_t>(PixmapLimits().MaxBytes)) {
        FailDecode("TIFF", "a strip or tile of " + std::to_string(chunkBytes64) +
                               " bytes, beyond the size budget");
    }
    SetPixmapSize(static_cast<std::int32_t>(d.Height), static_cast<std::int32_t>(d.Width), map);

    const int used = d.Rule.UsedSamples();
    const int bits = d.Rule.BitsPerSample;
    const int planes = d.Separate ? used : 1;
    const std::size_t samplesInRow = d.Separate ? 1 : d.SamplesPerPixel;
    const std::size_t rowBytes =
        (std::size_t{d.ChunkWidth} * samplesInRow * static_cast<std::size_t>(bits) + 7) / 8;
    std::vector<std::vector<std::uint8_t>> buffers(static_cast<std::size_t>(planes));
    for (auto& buffer : buffers) buffer.resize(static_cast<std::size_t>(chunkBytes64));

    std::uint32_t samples[8];
    for (std::uint32_t y0 = 0; y0 < d.Height; y0 += d.ChunkHeight) {
        const std::uint32_t rows = std::min(d.ChunkHeight, d.Height - y0);
        for (std::uint32_t x0 = 0; x0 < d.Width; x0 += d.ChunkWidth) {
            const std::uint32_t columns = std::min(d.ChunkWidth, d.Width - x0);
            for (int p = 0; p < planes; ++p) {
                auto& buffer = buffers[static_cast<std::size_t>(p)];
                const std::size_t got =
                    ReadChunk(tiff, d, x0, y0, static_cast<std::uint16_t>(p), buffer);
                if (got < rows * rowBytes) {
                    FailTiff(source, std::string(d.Tiled ? "the tile" : "the strip") + " at row " +
                                         std::to_string(y0) + ", column " + std::to_string(x0) +
                                         " holds " + std::to_string(got) + " of " +
                                         std::to_string(rows * rowBytes) + " bytes");
                }
            }
            for (std::uint32_t r = 0; r < rows; ++r) {
                TPixelRowRef target = map[y0 + r];
                const std::size_t rowStart = std::size_t{r} * rowBytes;
                for (std::uint32_t i = 0; i < columns; ++i) {
                    for (int k = 0; k < used; ++k) {
                        samples[k] =
                            d.Separate ? PackedSample(
                                             buffers[static_cast<std::size_t>(k)].data() + rowStart,
                                             i, bits)
                                       : PackedSample(buffers[0].data() + rowStart,
                                                      std::size_t{i} * samplesInRow +
                                                          static_cast<std::size_t>(k),
                                                      bits);
                    }
                    target[x0 + i] = TiffPixel(d.Rule, samples);
                }
            }
        }
    }
}

}  // namespace

void DecodeTiff(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
                const TFrameSink& sink) {
    TTiffSource source{file.Bytes.data(), file.Bytes.size(), 0, {}};
    std::unique_ptr<TIFFOpenOptions, TOptionsFreer> options(TIFFOpenOptionsAlloc());
    if (!options) throw std::bad_alloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options.get(),
                                        static_cast<tmsize_t>(PixmapLimits().MaxBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), KeepFirstError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, &source);
    std::unique_ptr<TIFF, TTiffCloser> tiff(
        TIFFClientOpenExt(file.Name.c_str(), "rm", &source, ReadProc, WriteProc, SeekProc,
                          CloseProc, SizeProc, MapProc, UnmapProc, options.get()));
    if (!tiff) FailTiff(source, "the header cannot be read");

    const std::uint32_t pages = TIFFNumberOfDirectories(tiff.get());
    TTiffDirectory first = ReadDirectory(tiff.get(), source);
    Describe(first, pages, report);

    TPixmap map;
    DecodeDirectory(tiff.get(), source, first, map);
    report.FramesDecoded = 1;
    if (request.DescribeOnly) return;
    sink(map);
    if (!request.AllFrames) return;
    while (TIFFReadDirectory(tiff.get())) {
        const TTiffDirectory next = ReadDirectory(tiff.get(), source);
        DecodeDirectory(tiff.get(), source, next, map);
        report.FramesDecoded++;
        sink(map);
    }
    if (!source.FirstError.empty()) FailTiff(source, "");
}

}  // namespace tintora::formats
