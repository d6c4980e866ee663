/*
 * Builds small JPEG, GIF, WebP and TIFF files from pixel rows or frame descriptions by driving
 * libjpeg, giflib, libwebp and libtiff directly. The JPEG and WebP writers unpack pixel words into
 * the byte order their library wants, GIF output reaches the result through a write callback, and
 * TIFF goes through a temporary file that is read back. An encoder lives within one call, so the
 * writers share no state. The bytes are taken after the library's finishing step, because until
 * then the file may lack its last data.
 */
#include "tests/formats/format_fixtures.h"

#include <cstdio>
// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tintora::fixtures {

// Rows must all be as long as row 0, because both the picture width and the scanline buffer are
// sized from it. Errors go to libjpeg's standard handler, which prints the message and exits the
// process.
TBytes JpegBytes(const TRows& rows, int components, int quality, bool progressive) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // Starting from a null pointer and size 0 makes libjpeg allocate the output buffer itself and
    // grow it as needed. The pointer and size are final once jpeg_finish_compress has run.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(rows.empty() ? 0 : rows[0].size());
    info.image_height = static_cast<JDIMENSION>(rows.size());
    info.input_components = components;
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // Needs input_components and in_color_space set already, since it derives the stored colour
    // space and the sampling from them. The calls below adjust these defaults, so they must follow
    // it.
    jpeg_set_defaults(&info);
    // The marker tells a reader to take the samples as inverted ink. The samples themselves are
    // written below just as they come from the pixel words.
    if (components == 4) info.write_Adobe_marker = TRUE;
    // The last argument holds the quantisation values to 1..255, which a baseline file requires.
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(info.image_width * static_cast<std::size_t>(components));
    for (const auto& pixels : rows) {
        for (std::size_t x = 0; x < pixels.size(); ++x) {
            const TPixel p = pixels[x];
            // Samples are interleaved, so pixel x starts at x * components: with 4 components,
            // pixel 2 fills bytes 8 to 11.
            JSAMPLE* s = row.data() + x * static_cast<std::size_t>(components);
            if (components == 1) {
                s[0] = PixelRed(p);
            } else if (components == 3) {
                s[0] = PixelRed(p);
                s[1] = PixelGreen(p);
                s[2] = PixelBlue(p);
            } else {
                s[0] = PixelRed(p);
                s[1] = PixelGreen(p);
                s[2] = PixelBlue(p);
                s[3] = PixelAlpha(p);
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    // Writes the end marker and stores the final buffer address and size in out and size, so both
    // are read after this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    TBytes bytes(out, out + size);
    // The buffer belongs to the caller and outlives jpeg_destroy_compress, so it is released here
    // once its bytes have been copied.
    std::free(out);
    return bytes;
}

namespace {

// giflib's write callback: UserData is the TBytes passed to EGifOpen, which must outlive the GIF
// handle. Returning the full size reports success, while a smaller count would be taken as a write
// error.
int AppendToBytes(GifFileType* gif, const GifByteType* data, int size) {
    auto* bytes = static_cast<TBytes*>(gif->UserData);
    bytes->insert(bytes->end(), data, data + size);
    return size;
}

// giflib accepts colour maps whose size is a power of two, so the palette is padded with black: 3
// colours give 4 entries, 5 give 8, and 1 gives 2. Alpha is dropped. The caller owns the returned
// map.
ColorMapObject* MakeMap(const std::vector<TPixel>& palette) {
    int size = 2;
    while (size < static_cast<int>(palette.size())) size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i] =
            GifColorType{PixelRed(palette[i]), PixelGreen(palette[i]), PixelBlue(palette[i])};
    }
    return GifMakeMapObject(size, colours.data());
}

}  // namespace

TBytes GifBytes(int width, int height, const std::vector<TPixel>& globalPalette,
                const std::vector<TGifFrame>& frames) {
    TBytes bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, AppendToBytes, &error);
    if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
    // Must come before the screen descriptor, because that call writes the version stamp. Graphics
    // control blocks belong to GIF 89a.
    EGifSetGifVersion(gif, true);
    // Without a global palette the screen carries no colour map, and each frame then needs a
    // palette of its own.
    ColorMapObject* global = globalPalette.empty() ? nullptr : MakeMap(globalPalette);
    EGifPutScreenDesc(gif, width, height, 8, 0, global);
    for (const TGifFrame& frame : frames) {
        // Disposal and TransparentIndex travel in this block, so they have no effect while Control
        // is false. The block has to precede the image descriptor it governs.
        if (frame.Control) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = frame.Disposal;
            // The default of -1 is giflib's value for no transparent colour, so the transparency
            // flag stays clear in the extension.
            gcb.TransparentColor = frame.TransparentIndex;
            GifByteType extension[4];
            EGifGCBToExtension(&gcb, extension);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        }
        ColorMapObject* local = frame.Palette.empty() ? nullptr : MakeMap(frame.Palette);
        EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, frame.Interlaced,
                         local);
        // Interlaced frames are written in pass order, as a reader expects them.
        std::vector<int> order;
        if (frame.Interlaced) {
            // Each pair is the first row and the row step of one pass. With a height of 10 the
            // passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9. giflib does not reorder rows
            // when writing.
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
                for (int y = start; y < frame.Height; y += step) order.push_back(y);
            }
        } else {
            for (int y = 0; y < frame.Height; ++y) order.push_back(y);
        }
        for (const int y : order) {
            // Indices must hold Width x Height values. The row is copied because EGifPutLine takes
            // a pointer to writable pixels and the frame is const.
            std::vector<GifPixelType> line(frame.Indices.begin() + y * frame.Width,
                                           frame.Indices.begin() + (y + 1) * frame.Width);
            EGifPutLine(gif, line.data(), frame.Width);
        }
        if (local != nullptr) GifFreeMapObject(local);
        // giflib keeps its own copy of a local palette and forgets it when the
        // next frame has none.
        if (gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            // Clearing the pointer keeps giflib from freeing the same map again at the next local
            // palette or at close.
            gif->Image.ColorMap = nullptr;
        }
    }
    // Closing writes the trailer byte through the callback, so bytes is complete only after this
    // call.
    EGifCloseFile(gif, &error);
    // giflib made its own copy of the global map in EGifPutScreenDesc, so this one is still ours
    // to free.
    if (global != nullptr) GifFreeMapObject(global);
    return bytes;
}

namespace {

// Flattens the rows without padding, so the stride passed to libwebp is width * 4. Pushing the
// bytes one by one gives the same B, G, R, A order on any host.
std::vector<std::uint8_t> Bgra(const TRows& rows) {
    std::vector<std::uint8_t> bgra;
    for (const auto& row : rows) {
        for (const TPixel p : row) {
            bgra.push_back(PixelBlue(p));
            bgra.push_back(PixelGreen(p));
            bgra.push_back(PixelRed(p));
            bgra.push_back(PixelAlpha(p));
        }
    }
    return bgra;
}

}  // namespace

TBytes TransparentIndexGif() {
    TGifFrame frame;
    frame.Width = 3;
    frame.Height = 2;
    frame.Indices = {0, 1, 2, 2, 1, 0};
    // Needed for the transparent index to be written at all, since GifBytes skips it otherwise.
    frame.Control = true;
    frame.TransparentIndex = 2;
    return GifBytes(3, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {frame});
}

// Needs at least one row, as the width comes from rows[0], and rows of equal length.
TBytes WebpLossless(const TRows& rows) {
    const std::vector<std::uint8_t> bgra = Bgra(rows);
    const int width = static_cast<int>(rows[0].size());
    // "exact": keep the colour under fully transparent pixels as written.
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Set before the import, which looks at this flag to choose its storage. ARGB storage avoids a
    // conversion to YUV, which would lose colour precision.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = static_cast<int>(rows.size());
    WebPPictureImportBGRA(&picture, bgra.data(), width * 4);
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    WebPEncode(&config, &picture);
    // Copied before the writer is cleared, because clearing frees the memory that writer.mem
    // points to.
    TBytes bytes(writer.mem, writer.mem + writer.size);
    WebPMemoryWriterClear(&writer);
    WebPPictureFree(&picture);
    return bytes;
}

// The one-call encoder uses default settings without the exact option, so the colour under alpha 0
// need not survive here. A failed encode answers size 0 and so gives an empty result.
TBytes WebpLossy(const TRows& rows, float quality) {
    const std::vector<std::uint8_t> bgra = Bgra(rows);
    std::uint8_t* out = nullptr;
    const int width = static_cast<int>(rows[0].size());
    const std::size_t size =
        WebPEncodeBGRA(bgra.data(), width, static_cast<int>(rows.size()), width * 4, quality, &out);
    TBytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// All frames must have the size of the first, whose first row sets the canvas width. The encoder
// may store smaller rectangles than the whole canvas, as long as the shown picture is the same.
TBytes WebpAnimation(const std::vector<TRows>& frames) {
    const int width = static_cast<int>(frames[0][0].size());
    const int height = static_cast<int>(frames[0].size());
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    int timestamp = 0;
    for (const TRows& rows : frames) {
        const std::vector<std::uint8_t> bgra = Bgra(rows);
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        WebPPictureImportBGRA(&picture, bgra.data(), width * 4);
        WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
        WebPPictureFree(&picture);
        timestamp += 100;
    }
    // A null frame marks the end and fixes how long the last frame lasts. With two frames the
    // timestamps are 0 and 100, and this call passes 200, so each shows for 100 ms.
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    TBytes bytes(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

TBytes WebpFrames(int width, int height, const std::vector<TWebpFrame>& frames) {
    WebPMux* mux = WebPMuxNew();
    for (const TWebpFrame& frame : frames) {
        // A ready bitstream wins over Rows, and Lossy matters only when there is none.
        const TBytes bitstream = !frame.Bitstream.empty() ? frame.Bitstream
                                 : frame.Lossy            ? WebpLossy(frame.Rows, 75)
                                                          : WebpLossless(frame.Rows);
        WebPMuxFrameInfo info{};
        info.bitstream = {bitstream.data(), bitstream.size()};
        info.id = WEBP_CHUNK_ANMF;
        info.duration = 100;
        info.x_offset = frame.Left;
        info.y_offset = frame.Top;
        info.dispose_method =
            frame.ClearToBackground ? WEBP_MUX_DISPOSE_BACKGROUND : WEBP_MUX_DISPOSE_NONE;
        info.blend_method = frame.Blend ? WEBP_MUX_BLEND : WEBP_MUX_NO_BLEND;
        // The last argument makes the mux copy the bitstream, which is needed because the vector
        // holding it dies at the end of this iteration.
        WebPMuxPushFrame(mux, &info, 1);
    }
    // A background colour of 0 is transparent black, and a loop count of 0 repeats without end.
    const WebPMuxAnimParams params{0, 0};
    WebPMuxSetAnimationParams(mux, &params);
    // States the canvas explicitly, so that it can be larger than the area the frames cover.
    WebPMuxSetCanvasSize(mux, width, height);
    WebPData out;
    WebPDataInit(&out);
    WebPMuxAssemble(mux, &out);
    TBytes bytes(out.bytes, out.bytes + out.size);
    WebPDataClear(&out);
    WebPMuxDelete(mux);
    return bytes;
}

namespace {

// Packs one row of samples (or one plane's) most significant bit first.
std::vector<std::uint8_t> PackRow(const std::vector<std::uint32_t>& samples, int bits) {
    // Rounds up to whole bytes: 10 samples of 1 bit need (10 + 7) / 8 = 2 bytes, the last 6 bits
    // staying 0.
    std::vector<std::uint8_t> row((samples.size() * static_cast<std::size_t>(bits) + 7) / 8, 0);
    if (bits == 16) {
        row.resize(samples.size() * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // 16-bit samples stay in the host's byte order, because libtiff swaps them when the
            // file has the other one.
            const auto v = static_cast<std::uint16_t>(samples[i]);
            std::memcpy(row.data() + 2 * i, &v, 2);
        }
        return row;
    }
    std::size_t bit = 0;
    for (const std::uint32_t v : samples) {
        // Samples follow each other without gaps: at 4 bits, 5 and 10 become 0101 1010, the byte
        // 0x5A.
        for (int b = bits - 1; b >= 0; --b, ++bit) {
            if ((v >> b) & 1u) row[bit >> 3] |= static_cast<std::uint8_t>(0x80u >> (bit & 7));
        }
    }
    return row;
}

// The samples of a rectangle of one plane (plane -1: every sample), row by row.
std::vector<std::uint8_t> Chunk(const TTiffPage& page, std::uint32_t x0, std::uint32_t y0,
                                std::uint32_t w, std::uint32_t h, int plane) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t y = y0; y < y0 + h; ++y) {
        std::vector<std::uint32_t> samples;
        for (std::uint32_t x = x0; x < x0 + w; ++x) {
            for (int s = 0; s < page.SamplesPerPixel; ++s) {
                if (plane >= 0 && s != plane) continue;
                // Tiles are stored at full size, so positions past the right or bottom edge are
                // filled with 0. A 2 x 2 page in a 16 x 16 tile has 14 such columns and 14 such
                // rows.
                const bool inside = x < page.Width && y < page.Height;
                samples.push_back(
                    inside ? page.Samples[(std::size_t{y} * page.Width + x) *
                                              static_cast<std::size_t>(page.SamplesPerPixel) +
                                          static_cast<std::size_t>(s)]
                           : 0);
            }
        }
        // Each row is packed on its own because TIFF rows start on a byte boundary.
        const std::vector<std::uint8_t> row = PackRow(samples, page.BitsPerSample);
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

// Writes one page as one directory. The layout tags are set before the data, as libtiff sizes its
// strips or tiles from them.
void WritePage(TIFF* tiff, const TTiffPage& page) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.Width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.Height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, page.BitsPerSample);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, page.SamplesPerPixel);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, page.Photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, page.Compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG,
                 page.Separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (!page.ExtraSamples.empty()) {
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES,
                     static_cast<std::uint16_t>(page.ExtraSamples.size()),
                     page.ExtraSamples.data());
    }
    if (!page.Red.empty()) {
        // libtiff reads 2^BitsPerSample entries from each of the three arrays, so all must be that
        // long and BITSPERSAMPLE must be set first.
        TIFFSetField(tiff, TIFFTAG_COLORMAP, page.Red.data(), page.Green.data(), page.Blue.data());
    }
    // The quality tag belongs to the JPEG codec and is known once the compression has been set.
    if (page.Compression == COMPRESSION_JPEG) TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 90);
    const int planes = page.Separate ? page.SamplesPerPixel : 1;
    // TileSize must be a multiple of 16, which libtiff demands when writing.
    if (page.TileSize > 0) {
        const auto tile = static_cast<std::uint32_t>(page.TileSize);
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
        for (int p = 0; p < planes; ++p) {
            for (std::uint32_t y = 0; y < page.Height; y += tile) {
                for (std::uint32_t x = 0; x < page.Width; x += tile) {
                    // The buffer is not const because libtiff may swap the samples in place while
                    // writing.
                    std::vector<std::uint8_t> bytes =
                        Chunk(page, x, y, tile, tile, page.Separate ? p : -1);
                    TIFFWriteEncodedTile(
                        tiff, TIFFComputeTile(tiff, x, y, 0, static_cast<std::uint16_t>(p)),
                        bytes.data(), static_cast<tmsize_t>(bytes.size()));
                }
            }
        }
    } else {
        // RowsPerStrip must be at least 1, as the loop below advances by it.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.RowsPerStrip);
        for (int p = 0; p < planes; ++p) {
            for (std::uint32_t y = 0; y < page.Height; y += page.RowsPerStrip) {
                // The last strip may be shorter: 5 rows at 2 per strip give 2, 2 and 1. Unlike
                // tiles, strips are not padded.
                const std::uint32_t rows = std::min(page.RowsPerStrip, page.Height - y);
                std::vector<std::uint8_t> bytes =
                    Chunk(page, 0, y, page.Width, rows, page.Separate ? p : -1);
                TIFFWriteEncodedStrip(tiff,
                                      TIFFComputeStrip(tiff, y, static_cast<std::uint16_t>(p)),
                                      bytes.data(), static_cast<tmsize_t>(bytes.size()));
            }
        }
    }
    // Ends this page, so the next WritePage starts a fresh directory.
    TIFFWriteDirectory(tiff);
}

}  // namespace

TTiffPage TiffPage(std::uint32_t width, std::uint32_t height, int bits, int samplesPerPixel,
                   int photometric, std::vector<std::uint32_t> samples) {
    TTiffPage page;
    page.Width = width;
    page.Height = height;
    page.BitsPerSample = bits;
    page.SamplesPerPixel = samplesPerPixel;
    page.Photometric = photometric;
    page.Samples = std::move(samples);
    return page;
}

// Goes through a temporary file because TIFFOpen works on a path. mkstemp creates the file under a
// unique name, its descriptor is closed, and libtiff opens the path again for writing.
TBytes TiffBytes(const std::vector<TTiffPage>& pages, bool bigEndian, bool bigTiff) {
    char path[] = "/tmp/tintora-tiff-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
    // In libtiff's mode string b and l choose big-endian and little-endian, and 8 chooses BigTIFF.
    const std::string mode = std::string(bigEndian ? "wb" : "wl") + (bigTiff ? "8" : "");
    TIFF* tiff = TIFFOpen(path, mode.c_str());
    if (tiff == nullptr) throw std::runtime_error("TIFFOpen failed");
    for (const TTiffPage& page : pages) WritePage(tiff, page);
    // Must come before the read below, since closing flushes what libtiff still buffers.
    TIFFClose(tiff);
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    TBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path);
    return bytes;
}

// Replaces what the file held before. The data is flushed when out goes out of scope.
void WriteBytes(const std::string& path, const TBytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace tintora::fixtures
