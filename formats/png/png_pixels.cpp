#include "formats/png/png_pixels.h"

#include <isa-l/crc.h>
#include <spng.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "common/byte_order.h"
#include "formats/png/png_chunk_splice.h"
#include "formats/png/png_fast_decode.h"
#include "formats/png/png_idat_length.h"
#include "formats/png/png_layout.h"
#include "formats/png/png_unfilter.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

struct FreeContext {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using TSpngContext = std::unique_ptr<spng_ctx, FreeContext>;

// libspng reads through this; an exception must not cross its C frames, so a
// failure of the file access is parked here and raised again afterwards.
struct TStreamSource {
    TByteFile& File;
    std::exception_ptr Failure;
    TPngChunkSplice* Splice = nullptr;  // what libspng is shown instead of the file
};

int ReadFromFile(spng_ctx*, void* user, void* destination, std::size_t length) {
    auto& source = *static_cast<TStreamSource*>(user);
    try {
        const std::size_t delivered = source.Splice ? source.Splice->Read(destination, length)
                                                    : source.File.BlockRead(destination, length);
        return delivered == length ? 0 : SPNG_IO_EOF;
    } catch (...) {
        source.Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

std::string Reason(int rc) {
    switch (rc) {
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT:
            return "the file ends before the picture is complete";
        case SPNG_ESIGNATURE:
            return "the file does not begin with the PNG signature";
        case SPNG_ECHUNK_CRC:
            return "a critical chunk's CRC does not match its contents";
        case SPNG_EZLIB:
        case SPNG_EIDAT_STREAM:
            return "the compressed image data are damaged or longer than the picture needs";
        case SPNG_ECHUNK_POS:
            return "a chunk stands where the PNG standard allows none of its type (IEND before "
                   "any IDAT, PLTE after IDAT, ...)";
        case SPNG_EFILTER:
            return "a row names an unknown filter type";
        case SPNG_ECHUNK_LIMITS:
            return "an ancillary chunk is larger than " + UIntToStr(PngChunkSizeLimit) +
                   " bytes or all of them larger than " + UIntToStr(PngChunkCacheLimit);
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
            return "the image header changed while it was read";
        default:
            return spng_strerror(rc);
    }
}

class TDecode {
public:
    explicit TDecode(TByteFile& file, TPngChunkSplice* splice = nullptr)
        : source_{file, nullptr, splice} {}

    // Ends the decode when rc is an error; SPNG_EOI is no error.
    void Check(int rc) {
        if (source_.Failure) std::rethrow_exception(source_.Failure);
        if (rc == 0 || rc == SPNG_EOI) return;
        throw EPngDecodeError("Cannot decode the pixels of " + source_.File.Path() + ": " +
                              Reason(rc) + " (libspng: " + spng_strerror(rc) + ")");
    }
    TStreamSource& Source() { return source_; }

private:
    TStreamSource source_;
};

// The side lengths the file's first chunk states, when it is an IHDR, read
// here so that they meet the pixel ceiling before libspng is told them as
// its limits: a larger header anywhere else is then libspng's error.
void LimitToFirstHeader(TByteFile& file, spng_ctx* ctx) {
    std::uint8_t head[24] = {};
    file.Seek(0);
    const bool header =
        file.BlockRead(head, sizeof head) == sizeof head && std::memcmp(head + 12, "IHDR", 4) == 0;
    file.Seek(0);
    const std::uint32_t width = header ? LoadBigEndian32(head + 16) : 1;
    const std::uint32_t height = header ? LoadBigEndian32(head + 20) : 1;
    CheckPixmapSize(height, width);
    // libspng takes 0 as no picture; it refuses a zero side itself.
    spng_set_image_limits(ctx, width == 0 ? 1 : width, height == 0 ? 1 : height);
}

// The pixels of pass p; one pass of every pixel when the picture is not
// interlaced.
TAdam7Pass PassOf(bool interlaced, int pass) {
    if (!interlaced || pass < 0 || pass > 6) return {0, 0, 1, 1};
    return kAdam7Passes[pass];
}

// R, G, B, A bytes in memory to the pixel word (B, G, R, A in memory).
inline TPixel SwapRedBlue(TPixel rgba) {
    return (rgba & 0xFF00FF00u) | ((rgba & 0xFFu) << 16) | ((rgba >> 16) & 0xFFu);
}

void SwizzleRow(TPixel* row, std::uint32_t width, TAdam7Pass columns) {
    if (columns.DX == 1) {
        for (std::uint32_t x = 0; x < width; ++x) row[x] = SwapRedBlue(row[x]);
        return;
    }
    for (std::uint32_t x = columns.X0; x < width; x += columns.DX) {
        row[x] = SwapRedBlue(row[x]);
    }
}

void WidenRow(const std::uint8_t* rgb, TPixel* row, std::uint32_t width) {
    for (std::uint32_t x = 0; x < width; ++x, rgb += 3) {
        row[x] = 0xFF000000u | (TPixel{rgb[0]} << 16) | (TPixel{rgb[1]} << 8) | rgb[2];
    }
}

void ReduceRow(const std::uint16_t* wide, TPixel* row, std::uint32_t width, TAdam7Pass columns) {
    for (std::uint32_t x = columns.X0; x < width; x += columns.DX) {
        const std::uint16_t* s = wide + 4 * std::size_t{x};
        row[x] = MakePixel(ReduceSample16(s[0]), ReduceSample16(s[1]), ReduceSample16(s[2]),
                           ReduceSample16(s[3]));
    }
}

void KeepRow(const std::uint16_t* wide, TWidePixel* row, std::uint32_t width, TAdam7Pass columns) {
    for (std::uint32_t x = columns.X0; x < width; x += columns.DX) {
        const std::uint16_t* s = wide + 4 * std::size_t{x};
        row[x] = MakeWidePixel(s[0], s[1], s[2], s[3]);
    }
}

// Whether a 16-bit picture's samples are kept at 16 bits, and whether its
// 8-bit map is made too; the 16-bit map is sized here, before any row.
struct TWideRows {
    TWidePixmap* Kept = nullptr;
    bool Narrow = true;
};

TWideRows PlanWideRows(const spng_ihdr& ihdr, TPngWideTarget* wide) {
    if (wide == nullptr || wide->Map == nullptr || ihdr.bit_depth != 16 ||
        wide->Samples == TWideSamples::Reduce) {
        return {};
    }
    const bool narrow = wide->Samples != TWideSamples::Keep;
    try {
        // The 8-bit map is made outside the load's budget, which must hold
        // both maps while both are held.
        wide->Map->Size(ihdr.height, ihdr.width,
                        narrow ? PixmapBudgetBytes(ihdr.height, ihdr.width) : 0);
    } catch (const EOutOfMemory&) {
        // Kept beside the 8-bit map only where the budget holds both.
        if (!narrow) throw;
        wide->Map->Release();
        return {};
    } catch (const std::bad_alloc&) {
        if (!narrow) throw;
        wide->Map->Release();
        return {};
    }
    wide->Kept = true;
    return {&wide->Map->Map(), narrow};
}

// libspng stops inflating once it holds every scanline and passes over
// whatever follows, in the stream or after it; so the stream is inflated
// once more here, to its end, and must hold exactly the scanlines needed.
// Palette indices are checked on the way: libspng takes an index beyond the
// palette for black, a colour the picture does not hold.
void CheckImageData(const TByteFile& file, const spng_ihdr& ihdr, std::uint32_t paletteSize) {
    const std::int64_t firstIdat = FindFirstIdat(file);
    if (firstIdat < 0) return;  // libspng names what is wrong
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const int bits = PngChannelsOf(ihdr.color_type) * ihdr.bit_depth;
    const std::uint64_t needed = PngScanlineBytes(ihdr.width, ihdr.height, bits, interlaced);
    TIdatInflater inflater(file, firstIdat, needed);
    if (ihdr.color_type != 3) {
        std::vector<std::uint8_t> scratch(std::min<std::uint64_t>(needed, std::size_t{256} << 10));
        for (std::uint64_t left = needed; left != 0;) {
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(left, scratch.size()));
            inflater.Inflate(scratch.data(), n);
            left -= n;
        }
        inflater.Finish();
        return;
    }
    const int depth = ihdr.bit_depth;
    bool filterBroken = false;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const TAdam7Pass columns = PassOf(interlaced, pass);
        const std::uint32_t y0 = columns.Y0;
        const std::uint32_t dy = columns.DY;
        if (ihdr.width <= columns.X0 || ihdr.height <= y0) continue;
        const std::uint32_t passWidth = (ihdr.width - columns.X0 + columns.DX - 1) / columns.DX;
        const std::size_t rowBytes = (std::size_t{passWidth} * depth + 7) / 8;
        std::vector<std::uint8_t> prior(rowBytes + UnfilterSlack);
        std::vector<std::uint8_t> line(1 + rowBytes + UnfilterSlack);
        for (std::uint32_t y = y0; y < ihdr.height; y += dy) {
            inflater.Inflate(line.data(), 1 + rowBytes);
            // A bad filter type is libspng's to report; the rows after it
            // cannot be unfiltered, so their indices are not looked at.
            if (filterBroken ||
                !UnfilterRowScalar(line[0], line.data() + 1, prior.data(), rowBytes, 1)) {
                filterBroken = true;
                continue;
            }
            std::copy_n(line.data() + 1, rowBytes, prior.data());
            for (std::uint32_t i = 0; i < passWidth; ++i) {
                const std::size_t bit = std::size_t{i} * depth;
                const std::uint32_t index =
                    (prior[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
                if (index < paletteSize) continue;
                throw EPngDecodeError("Cannot decode the pixels of " + file.Path() +
                                      ": the pixel at (" + UIntToStr(columns.X0 + i * columns.DX) +
                                      ", " + UIntToStr(y) + ") has palette index " +
                                      UIntToStr(index) + ", beyond the palette's " +
                                      UIntToStr(paletteSize) + " entries");
            }
        }
    }
    inflater.Finish();
}

// Our own decoding, with libspng shown the file's chunks around a 1 x 1
// picture so that it rules on them as before.
TPixmapRef DecodeFast(TByteFile& file, const spng_ihdr& ihdr, std::int64_t firstIdat,
                      unsigned threads, TPixelRowSink* rows, TIndexRowSink* indices) {
    TDecode decode(file);
    // The header as stored, type to CRC. libspng checks a chunk's CRC when
    // it reads the next one, which it never does on this file.
    std::uint8_t stored[4 + 13 + 4];
    if (file.ReadAt(12, stored, sizeof stored) != sizeof stored) {
        throw EPngDecodeError("Cannot decode the pixels of " + file.Path() +
                              ": the file ends before the picture is complete");
    }
    const std::uint8_t* header = stored + 4;
    const std::uint32_t crc = LoadBigEndian32(stored + 17);
    if (crc32_gzip_refl(0, stored, 4 + 13) != crc) decode.Check(SPNG_ECHUNK_CRC);
    TPngChunkSplice splice(file, header, firstIdat);
    TSpngContext owner(spng_ctx_new(0));
    if (!owner) throw EOutOfMemory();
    spng_ctx* ctx = owner.get();
    decode.Source().Splice = &splice;
    decode.Check(spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    decode.Check(spng_set_chunk_limits(ctx, PngChunkSizeLimit, PngChunkCacheLimit));
    decode.Check(spng_set_png_stream(ctx, ReadFromFile, &decode.Source()));

    TPngPixelFormat format;
    format.Width = ihdr.width;
    format.Height = ihdr.height;
    format.ColourType = ihdr.color_type;
    format.Depth = ihdr.bit_depth;
    spng_trns trns{};
    const int trnsRc = spng_get_trns(ctx, &trns);
    if (trnsRc != SPNG_ECHUNKAVAIL) decode.Check(trnsRc);
    format.HasKey = trnsRc == 0 && (ihdr.color_type == 0 || ihdr.color_type == 2);
    format.KeyGrey = trns.gray;
    format.KeyRed = trns.red;
    format.KeyGreen = trns.green;
    format.KeyBlue = trns.blue;
    if (ihdr.color_type == 3) {
        spng_plte plte{};
        decode.Check(spng_get_plte(ctx, &plte));
        format.PaletteSize = plte.n_entries;
        for (std::uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
            const std::uint32_t alpha =
                trnsRc == 0 && i < trns.n_type3_entries ? trns.type3_alpha[i] : 255;
            format.Palette[i] = MakePixel(plte.entries[i].red, plte.entries[i].green,
                                          plte.entries[i].blue, static_cast<std::uint8_t>(alpha));
        }
    }

    auto map = std::make_shared<TPixmap>();
    if (indices != nullptr) {
        TIndexPalette palette;
        std::copy(std::begin(format.Palette), std::end(format.Palette), palette.Words);
        palette.Bits = format.Depth;
        indices->TakePalette(palette);
        rows = nullptr;
    } else if (rows != nullptr && !rows->Takes(ihdr.width, ihdr.height)) {
        rows = nullptr;
    }
    if (rows == nullptr && indices == nullptr) {
        SetPixmapSize(static_cast<std::int32_t>(ihdr.height), static_cast<std::int32_t>(ihdr.width),
                      *map);
    }
    splice.SetTail(DecodePngRowsFast(file, firstIdat, format, *map, threads, rows, indices));
    // The 1 x 1 picture, then the chunks after the image data up to IEND.
    std::uint8_t pixel[8];
    decode.Check(spng_decode_image(ctx, pixel, sizeof pixel, SPNG_FMT_RGBA8, 0));
    decode.Check(spng_decode_chunks(ctx));
    if (rows != nullptr || indices != nullptr) return nullptr;
    return map;
}

}  // namespace

TPixmapRef DecodePngFile(TByteFile& file, TPngRoute route, unsigned threads, TPixelRowSink* rows) {
    TPngHandOver handOver;
    handOver.Rows = rows;
    return DecodePngFile(file, route, threads, handOver);
}

TPixmapRef DecodePngFile(TByteFile& file, TPngRoute route, unsigned threads,
                         TPngHandOver& handOver) {
    handOver.Went = TPngHandOver::TWent::Map;
    TSpngContext owner(spng_ctx_new(0));
    if (!owner) throw EOutOfMemory();
    spng_ctx* ctx = owner.get();
    TDecode decode(file);

    decode.Check(spng_set_crc_action(ctx, SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    decode.Check(spng_set_chunk_limits(ctx, PngChunkSizeLimit, PngChunkCacheLimit));
    LimitToFirstHeader(file, ctx);
    decode.Check(spng_set_png_stream(ctx, ReadFromFile, &decode.Source()));

    spng_ihdr ihdr{};
    decode.Check(spng_get_ihdr(ctx, &ihdr));
    CheckPixmapSize(ihdr.height, ihdr.width);
    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const bool byIndex = route == TPngRoute::Fastest && handOver.Indices != nullptr &&
                         FastPngIndicesTake(ihdr.color_type, ihdr.bit_depth, interlaced);
    const bool fast = route == TPngRoute::Fastest &&
                      FastPngDecodeTakes(ihdr.color_type, ihdr.bit_depth, interlaced);
    if (byIndex || fast) {
        const std::int64_t firstIdat = FindFirstIdat(file);
        if (firstIdat >= 0 && byIndex && handOver.Indices->TakesIndices(ihdr.width, ihdr.height)) {
            handOver.Went = TPngHandOver::TWent::Indices;
            return DecodeFast(file, ihdr, firstIdat, threads, nullptr, handOver.Indices);
        }
        if (firstIdat >= 0 && fast) {
            TPixmapRef map = DecodeFast(file, ihdr, firstIdat, threads, handOver.Rows, nullptr);
            if (!map) handOver.Went = TPngHandOver::TWent::Rows;
            return map;
        }
    }
    const bool sixteen = ihdr.bit_depth == 16;
    // Reading up to the first IDAT here lets a fault before the image data
    // (a PLTE CRC, no IDAT at all) be named as itself.
    spng_trns trns{};
    const int trnsRc = spng_get_trns(ctx, &trns);
    if (trnsRc != SPNG_ECHUNKAVAIL) decode.Check(trnsRc);
    spng_plte plte{};
    if (ihdr.color_type == 3) decode.Check(spng_get_plte(ctx, &plte));
    CheckImageData(file, ihdr, plte.n_entries);
    // 8-bit colour without a colour key is the common photo: libspng hands
    // its rows over as stored, and widening them here is cheaper than
    // libspng's general conversion to RGBA.
    const bool rgb8 =
        ihdr.color_type == 2 && ihdr.bit_depth == 8 && !interlaced && trnsRc == SPNG_ECHUNKAVAIL;
    const int format = sixteen ? SPNG_FMT_RGBA16 : rgb8 ? SPNG_FMT_RGB8 : SPNG_FMT_RGBA8;
    decode.Check(
        spng_decode_image(ctx, nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE));

    const TWideRows kept = PlanWideRows(ihdr, handOver.Wide);
    auto map = std::make_shared<TPixmap>();
    if (kept.Narrow) {
        SetPixmapSize(static_cast<std::int32_t>(ihdr.height),
                      static_cast<std::int32_t>(ihdr.width), *map);
    }
    const std::uint32_t width = ihdr.width;
    std::vector<std::uint16_t> wideRow(sixteen ? 4 * std::size_t{width} : 0);
    std::vector<std::uint8_t> rgbRow(rgb8 ? 3 * std::size_t{width} : 0);
    for (;;) {
        spng_row_info info{};
        int rc = spng_get_row_info(ctx, &info);
        if (rc == SPNG_EOI) break;
        decode.Check(rc);
        if (info.row_num >= ihdr.height) decode.Check(SPNG_EINTERNAL);
        TPixel* row = kept.Narrow ? (*map)[info.row_num].data() : nullptr;
        const TAdam7Pass columns = PassOf(interlaced, info.pass);
        if (sixteen) {
            rc = spng_decode_row(ctx, wideRow.data(), wideRow.size() * sizeof(std::uint16_t));
            decode.Check(rc);
            if (kept.Kept != nullptr) KeepRow(wideRow.data(), kept.Kept->Row(info.row_num), width, columns);
            if (kept.Narrow) ReduceRow(wideRow.data(), row, width, columns);
        } else if (rgb8) {
            rc = spng_decode_row(ctx, rgbRow.data(), rgbRow.size());
            decode.Check(rc);
            WidenRow(rgbRow.data(), row, width);
        } else {
            // Straight into the map's row; the bytes are R, G, B, A until swapped.
            rc = spng_decode_row(ctx, row, std::size_t{width} * sizeof(TPixel));
            decode.Check(rc);
            SwizzleRow(row, width, columns);
        }
        if (rc == SPNG_EOI) break;
    }
    // The chunks after the image data, up to IEND: a bad CRC on the last
    // IDAT is found here.
    decode.Check(spng_decode_chunks(ctx));
    return map;
}

}  // namespace tintora
