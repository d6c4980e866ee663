// PNG pixel decoding: pictures of every colour type, bit depth, row filter
// and interlace method, built here to the PNG standard, must decode to
// exactly their pixels; streams that do not decode must end in an error
// that names the file, with Image left empty.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "formats/png/png_pixels.h"
#include "load/png_pixels_after_walk.h"
#include "png_pixel_builder.h"
#include "png_test_support.h"

namespace tintora {
namespace {

using namespace pngtest;

// Puts the high byte first, as PNG stores 16-bit numbers, so 0x0102 becomes the bytes 01 02. The
// tRNS keys are built and compared as such strings.
std::string Be16(std::uint16_t v) { return Bytes({v >> 8, v & 0xFF}); }

// Reads a big-endian number such as a chunk's length. The four bytes from at on must lie inside
// the string, as nothing here checks it.
std::uint32_t Big32At(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    // The cast to an unsigned byte matters where char is signed: 0xFF would otherwise be widened
    // to a negative number and set the bits above it.
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return v;
}

// The 8-bit level a sample stands for, from the PNG standard's definitions.
std::uint8_t Level(std::uint16_t sample, int depth) {
    // 65535 / 255 is 257, so level n stands for the sample n * 257 and the nearest level is the
    // rounded quotient: 128 / 257 is about 0.498 and gives 0, 129 / 257 is about 0.502 and gives
    // 1.
    if (depth == 16) return static_cast<std::uint8_t>(std::lround(sample / 257.0));
    // The division leaves no remainder, since 255 is a multiple of 1, 3, 15 and 255. At depth 2,
    // sample 2 gives 510 / 3 = 170; at depth 8 a sample gives itself.
    return static_cast<std::uint8_t>(sample * 255 / ((1 << depth) - 1));
}

// The pixel word the picture's (x, y) must decode to.
TPixel ExpectedPixel(const PixelPng& png, std::uint32_t x, std::uint32_t y) {
    const int channels = ChannelsOf(png.ColourType);
    const std::uint16_t* s = &png.Samples[y][x * channels];
    const int d = png.Depth;
    switch (png.ColourType) {
        case 0: {
            // The key is compared with the sample as stored, before it is reduced: two 16-bit
            // greys can share a level while one of them is the key. tRNS holds two bytes a sample
            // at any depth, so Be16 also serves a 1-bit grey.
            const bool key = !png.Trns.empty() && Be16(s[0]) == png.Trns;
            const std::uint8_t g = Level(s[0], d);
            return MakePixel(g, g, g, key ? 0 : 255);
        }
        case 2: {
            const bool key = !png.Trns.empty() && Be16(s[0]) + Be16(s[1]) + Be16(s[2]) == png.Trns;
            return MakePixel(Level(s[0], d), Level(s[1], d), Level(s[2], d), key ? 0 : 255);
        }
        case 3: {
            const auto entry = [&png](std::size_t i) {
                return static_cast<std::uint8_t>(png.Plte[i]);
            };
            // tRNS may be shorter than the palette, and the entries past its end are opaque. With
            // the four alphas MakePicture writes at depth 4, index 1 gets 128 and index 4 gets
            // 255.
            const std::uint8_t alpha =
                s[0] < png.Trns.size() ? static_cast<std::uint8_t>(png.Trns[s[0]]) : 255;
            return MakePixel(entry(3 * s[0]), entry(3 * s[0] + 1), entry(3 * s[0] + 2), alpha);
        }
        case 4: {
            const std::uint8_t g = Level(s[0], d);
            return MakePixel(g, g, g, Level(s[1], d));
        }
        default:
            return MakePixel(Level(s[0], d), Level(s[1], d), Level(s[2], d), Level(s[3], d));
    }
}

// A picture whose samples cover the depth's range, extremes included.
PixelPng MakePicture(int colourType, int depth, std::uint32_t width, std::uint32_t height,
                     bool interlaced, bool transparency) {
    PixelPng png;
    png.Width = width;
    png.Height = height;
    png.Depth = depth;
    png.ColourType = colourType;
    png.Interlaced = interlaced;
    const int channels = ChannelsOf(colourType);
    // The largest sample of the depth: 1 at depth 1, 65535 at depth 16. For a palette picture it
    // is also the last index.
    const std::uint32_t max = (std::uint32_t{1} << depth) - 1;
    // The seed depends on colour type and depth alone, so a failing picture comes out the same on
    // the next run.
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(colourType * 100 + depth);
    png.Samples.assign(height, std::vector<std::uint16_t>(width * channels));
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t i = 0; i < width * channels; ++i) {
            seed = seed * 1103515245u + 12345u;
            // The generator works modulo 2 to the 32nd, where the lowest bits repeat after a few
            // steps; dropping eight of them keeps shallow samples, which use just the low bits of
            // r, from falling into a short cycle.
            const std::uint32_t r = seed >> 8;
            // The extremes come in a fixed pattern that moves one sample to the left with each
            // row. The first sample of row 0 has i + y = 0 and so is the maximum, which means that
            // even a 1 x 1 picture holds an extreme.
            const std::uint32_t v = (i + y) % 7 == 0 ? max : (i + y) % 7 == 1 ? 0 : r % (max + 1);
            png.Samples[y][i] = static_cast<std::uint16_t>(v);
        }
    }
    if (colourType == 3) {
        // The palette gets max + 1 entries, so no index a sample can hold lies beyond it. Entry 1
        // is (37, 254, 11). As 255 - i differs from entry to entry, no two entries share a colour.
        for (std::uint32_t i = 0; i <= max; ++i) {
            png.Plte += Bytes({static_cast<int>(i * 37 % 256), static_cast<int>(255 - i),
                               static_cast<int>(i * 11 % 256)});
        }
    }
    // Grey and RGB take the first pixel as the key, so at least one pixel turns transparent. A
    // palette gets alphas for its first four entries, cut to two at depth 1, where max + 1 is 2,
    // because tRNS may not outnumber the palette. Other colour types ignore the flag.
    if (transparency) {
        const std::vector<std::uint16_t>& first = png.Samples[0];
        if (colourType == 0) png.Trns = Be16(first[0]);
        if (colourType == 2) png.Trns = Be16(first[0]) + Be16(first[1]) + Be16(first[2]);
        if (colourType == 3) png.Trns = Bytes({0, 128, 255, 7}).substr(0, std::min(4u, max + 1));
    }
    return png;
}

// One load and what came of it. An importer error leaves outcome at its initial Complete, so error
// has to be looked at before outcome means anything. The address of handedOn is given away before
// the load, so the object must stay in place until the load is over.
struct DecodedRun {
    PngRun run;
    Outcome outcome = Outcome::Complete;
    std::string error;  // the message of an importer error, if any
    load::TPngPixelsHandedOn handedOn;
};

// With indices, a palette picture our own decoding takes goes to them.
void LoadDecoding(DecodedRun& r, const std::string& bytes, TIndexRowSink* indices = nullptr) {
    // Set up before LoadFile, since the decoding takes place within that load, once the walk is
    // done. Without this call the importer walks the file and leaves the pixels alone.
    load::DecodePngPixelsAfterWalk(r.run.importer, 1, nullptr, indices, &r.handedOn);
    TempFile file(bytes);
    try {
        r.outcome = r.run.LoadFile(file.Path());
    } catch (const Exception& e) {
        // Keeps the message instead of letting the exception out, so that tests can compare texts.
        // Tests that care about the exception's type call the importer themselves.
        r.error = e.what();
    }
}

struct PictureCase {
    int ColourType;
    int Depth;
};

class PngPixelsOfEveryKind : public ::testing::TestWithParam<PictureCase> {};

// Each picture is decoded up to three ways: through the importer, by libspng alone, and, for a
// palette, as indices. The first is held against values computed from the samples, the other two
// against the first, so a mistake shared by both decoders still shows.
TEST_P(PngPixelsOfEveryKind, DecodeToExactlyTheirPixels) {
    const auto [colourType, depth] = GetParam();
    struct Size {
        std::uint32_t Width, Height;
    };
    // Odd sizes leave partial Adam7 blocks; 1 x 1 leaves six passes empty.
    for (const Size size : {Size{13, 9}, Size{1, 1}, Size{3, 17}}) {
        for (const bool interlaced : {false, true}) {
            for (const bool transparency : {false, true}) {
                // Types 4 and 6 carry an alpha sample in each pixel, and the PNG standard forbids
                // tRNS for them.
                if (transparency && (colourType == 4 || colourType == 6)) continue;
                const PixelPng png = MakePicture(colourType, depth, size.Width, size.Height,
                                                 interlaced, transparency);
                SCOPED_TRACE(testing::Message()
                             << "type " << colourType << " depth " << depth << " " << size.Width
                             << "x" << size.Height << " interlaced " << interlaced << " tRNS "
                             << transparency);
                DecodedRun r;
                LoadDecoding(r, png.File());
                // The error comes first because outcome would still read Complete after an
                // exception; this order also puts the message in the test's output.
                ASSERT_EQ(r.error, "");
                ASSERT_EQ(r.outcome, Outcome::Complete);
                EXPECT_TRUE(r.run.questions.empty());
                const TPixmap& map = *r.run.importer.Image;
                ASSERT_EQ(map.size(), size.Height);
                for (std::uint32_t y = 0; y < size.Height; ++y) {
                    ASSERT_EQ(map[y].size(), size.Width);
                    for (std::uint32_t x = 0; x < size.Width; ++x) {
                        ASSERT_EQ(map[y][x], ExpectedPixel(png, x, y))
                            << "(" << x << ", " << y << ")";
                    }
                }
                // libspng alone, the reference of our own decoding, agrees.
                TempFile again(png.File());
                TByteFile file(again.Path());
                const TPixmapRef reference = DecodePngFile(file, TPngRoute::Reference);
                ASSERT_EQ(reference->size(), map.size());
                for (std::uint32_t y = 0; y < size.Height; ++y) {
                    ASSERT_TRUE((*reference)[y] == map[y]) << "row " << y;
                }
                // A palette picture counted by its indices gives its map's tally.
                if (colourType != 3) continue;
                TIndexTally tally;
                DecodedRun byIndex;
                LoadDecoding(byIndex, png.File(), &tally);
                ASSERT_EQ(byIndex.error, "");
                // Indices are handed over for pictures that are not interlaced. An interlaced one
                // is decoded into a map although a sink was offered, so a caller has to read
                // handedOn to learn which of the two it got.
                EXPECT_EQ(byIndex.handedOn.Indices, !interlaced);
                if (interlaced) continue;
                // The indices replace the map: Image still points to a map, but one without rows.
                // The colours are then counted from the tally, which must agree with a count over
                // the map of the first load.
                EXPECT_TRUE(byIndex.run.importer.Image->empty());
                EXPECT_EQ(tally.Entries(), TallyColours(map, 1));
            }
        }
    }
}

// These fifteen pairs are the combinations of colour type and bit depth that the PNG standard
// allows.
INSTANTIATE_TEST_SUITE_P(ColourTypesAndDepths, PngPixelsOfEveryKind,
                         ::testing::Values(PictureCase{0, 1}, PictureCase{0, 2}, PictureCase{0, 4},
                                           PictureCase{0, 8}, PictureCase{0, 16}, PictureCase{2, 8},
                                           PictureCase{2, 16}, PictureCase{3, 1}, PictureCase{3, 2},
                                           PictureCase{3, 4}, PictureCase{3, 8}, PictureCase{4, 8},
                                           PictureCase{4, 16}, PictureCase{6, 8},
                                           PictureCase{6, 16}),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in a parameter's
                             // name, so the name is put together as, for example, type3_depth4.
                             return "type" + std::to_string(info.param.ColourType) + "_depth" +
                                    std::to_string(info.param.Depth);
                         });

// The 16-bit word the picture's (x, y) must be kept as: its samples as
// stored, grey spread to red, green and blue, alpha 0 for the tRNS key.
TWidePixel ExpectedWidePixel(const PixelPng& png, std::uint32_t x, std::uint32_t y) {
    // Meant for 16-bit pictures of types 0, 2, 4 and 6. A palette picture would fall to the
    // default case, which reads four samples where the pixel has one.
    const int channels = ChannelsOf(png.ColourType);
    const std::uint16_t* s = &png.Samples[y][x * channels];
    switch (png.ColourType) {
        case 0:
            // Opaque is 0xFFFF here, not 255, as alpha is as wide as the colours.
            return MakeWidePixel(s[0], s[0], s[0],
                                 !png.Trns.empty() && Be16(s[0]) == png.Trns ? 0 : 0xFFFF);
        case 2: {
            const bool key = !png.Trns.empty() && Be16(s[0]) + Be16(s[1]) + Be16(s[2]) == png.Trns;
            return MakeWidePixel(s[0], s[1], s[2], key ? 0 : 0xFFFF);
        }
        case 4:
            return MakeWidePixel(s[0], s[0], s[0], s[1]);
        default:
            return MakeWidePixel(s[0], s[1], s[2], s[3]);
    }
}

// What one decode gave: the 8-bit map, the 16-bit map, and whether the latter was filled. Kept is
// the decoder's own report, and it can be false even when keeping was asked for.
struct TKeptPng {
    TPixmapRef Narrow;
    TWidePixmap Wide;
    bool Kept = false;
};

// Runs one decode on a single thread with a 16-bit target attached. The default budget of 1 GiB is
// far above what these small pictures need, so it matters just to the tests that pass their own.
TKeptPng DecodeKeeping(const std::string& bytes, TWideSamples samples,
                       std::int64_t budget = std::int64_t{1} << 30) {
    TempFile temp(bytes);
    TByteFile file(temp.Path());
    TMemoryBudget memory(budget);
    // The map charges its memory to the budget declared above it. Locals are destroyed in reverse
    // order, so the budget outlives the map that refers to it.
    formats::TBudgetedWideMap map(memory);
    // Carries data both ways: samples tells the decoder what to do, and Kept is read back once
    // DecodePngFile has returned.
    TPngWideTarget wide{samples, &map};
    TKeptPng decoded;
    TPngHandOver handOver;
    handOver.Wide = &wide;
    decoded.Narrow = DecodePngFile(file, TPngRoute::Fastest, 1, handOver);
    decoded.Wide = map.Map();
    decoded.Kept = wide.Kept;
    return decoded;
}

// Kept at 16 bits, every sample is as stored; kept beside the 8-bit map,
// that map is the one a plain decode makes, and each of its pixels is the
// 16-bit one reduced.
TEST(PngSixteenBitSamples, AreKeptAsStoredBesideOrInsteadOfTheEightBitMap) {
    // Palette pictures are left out, since PNG gives them at most 8 bits a sample.
    for (const int colourType : {0, 2, 4, 6}) {
        for (const bool interlaced : {false, true}) {
            for (const bool transparency : {false, true}) {
                if (transparency && (colourType == 4 || colourType == 6)) continue;
                SCOPED_TRACE(testing::Message() << "type " << colourType << " interlaced "
                                                << interlaced << " tRNS " << transparency);
                const PixelPng png = MakePicture(colourType, 16, 13, 9, interlaced, transparency);
                const TKeptPng kept = DecodeKeeping(png.File(), TWideSamples::Keep);
                ASSERT_TRUE(kept.Kept);
                // With Keep, the 8-bit map comes back as a map without rows, not as a null
                // pointer.
                EXPECT_TRUE(kept.Narrow->empty());
                ASSERT_EQ(kept.Wide.size(), 9u);
                ASSERT_EQ(kept.Wide.width(), 13u);
                for (std::uint32_t y = 0; y < 9; ++y) {
                    for (std::uint32_t x = 0; x < 13; ++x) {
                        ASSERT_EQ(kept.Wide.Row(y)[x], ExpectedWidePixel(png, x, y))
                            << "(" << x << ", " << y << ")";
                    }
                }
                // Both modes must give the same 8-bit map, which shows that keeping the samples
                // leaves the reduction as it is. The loop below then ties the two maps together
                // pixel by pixel through ReduceSample16.
                const TKeptPng both = DecodeKeeping(png.File(), TWideSamples::ReduceAndKeep);
                const TKeptPng plain = DecodeKeeping(png.File(), TWideSamples::Reduce);
                ASSERT_TRUE(both.Kept);
                EXPECT_FALSE(plain.Kept);
                EXPECT_TRUE(plain.Wide.empty());
                ASSERT_EQ(*both.Narrow, *plain.Narrow);
                for (std::uint32_t y = 0; y < 9; ++y) {
                    for (std::uint32_t x = 0; x < 13; ++x) {
                        const TWidePixel w = both.Wide.Row(y)[x];
                        ASSERT_EQ(w, kept.Wide.Row(y)[x]);
                        ASSERT_EQ((*both.Narrow)[y][x],
                                  MakePixel(ReduceSample16(WideRed(w)), ReduceSample16(WideGreen(w)),
                                            ReduceSample16(WideBlue(w)), ReduceSample16(WideAlpha(w))));
                    }
                }
            }
        }
    }
    // Fewer bits than 16: nothing is kept, the 8-bit map is made as always.
    const TKeptPng eight = DecodeKeeping(MakePicture(2, 8, 13, 9, false, false).File(),
                                         TWideSamples::Keep);
    // Keep is a request, not a promise: for an 8-bit picture the narrow map is filled instead, so
    // callers must go by Kept to know which map holds the pixels.
    EXPECT_FALSE(eight.Kept);
    EXPECT_EQ(eight.Narrow->size(), 9u);
}

// 8 bytes a pixel charged to the budget: kept alone, a picture over it is
// refused by name; beside the 8-bit map, it is only not kept, and kept only
// where the budget holds both maps (36 KiB and 20 KiB here), not where it
// holds the 16-bit one alone.
TEST(PngSixteenBitSamples, TheirMapIsChargedToTheBudget) {
    // 64 x 64 pixels of 8 bytes make 32 KiB, and of 4 bytes 16 KiB; the charges for the rows come
    // on top and give the 36 and 20 KiB named above.
    const std::string file = MakePicture(0, 16, 64, 64, false, false).File();
    try {
        // With Keep there is no other map to fall back on, so a budget of 20 KiB must end the
        // decode in an exception.
        DecodeKeeping(file, TWideSamples::Keep, 20 << 10);
        FAIL() << "a 16-bit map over the budget was made";
    } catch (const EOutOfMemory& e) {
        EXPECT_NE(std::string(e.what()).find("the picture's 16-bit map"), std::string::npos)
            << e.what();
    }
    const TPixmapRef plain = DecodeKeeping(file, TWideSamples::Reduce).Narrow;
    const struct {
        // 20 KiB holds the 8-bit map alone and 40 KiB would hold the 16-bit one alone, yet neither
        // holds both. 56 KiB is exactly 36 + 20, so a charge that just fits must be granted.
        std::int64_t Budget;
        bool Kept;
    } cases[] = {{20 << 10, false}, {40 << 10, false}, {56 << 10, true}};
    for (const auto& c : cases) {
        const TKeptPng both = DecodeKeeping(file, TWideSamples::ReduceAndKeep, c.Budget);
        EXPECT_EQ(both.Kept, c.Kept) << c.Budget;
        // Giving up the 16-bit map must not touch the 8-bit one, so the pixels are the same under
        // all three budgets.
        EXPECT_EQ(*both.Narrow, *plain) << c.Budget;
    }
    // The 40 KiB that were too little for both maps are enough here, since Keep needs no room for
    // an 8-bit map.
    EXPECT_TRUE(DecodeKeeping(file, TWideSamples::Keep, 40 << 10).Kept);
}

TEST(PngSixteenBitRule, EverySampleGoesToTheNearestLevel) {
    // The counter is wider than a sample on purpose: a 16-bit one would wrap from 65535 to 0 and
    // the loop would never end. Halves cannot occur, as 257 is odd, so the nearest level is never
    // in doubt.
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        ASSERT_EQ(ReduceSample16(static_cast<std::uint16_t>(v)), std::lround(v / 257.0)) << v;
    }
}

TEST(PngPixelsOff, WalkOnlyByDefaultAndTheWalksReportIsTheSameEitherWay) {
    const std::string file = MakePicture(3, 4, 13, 9, true, true).File();
    PngRun walkOnly;
    // The decoding hangs on this hook, which is empty until someone asks for pixels.
    EXPECT_FALSE(walkOnly.importer.OnPngWalked);
    ASSERT_EQ(walkOnly.Load(file), Outcome::Complete);
    EXPECT_TRUE(walkOnly.importer.Image->empty());

    DecodedRun decoding;
    LoadDecoding(decoding, file);
    ASSERT_EQ(decoding.error, "");
    EXPECT_EQ(decoding.run.importer.Image->size(), 9u);
    // Decoding must add nothing to the walk's log or parameters, so code that reads them need not
    // know whether pixels were wanted.
    EXPECT_EQ(decoding.run.log, walkOnly.log);
    EXPECT_EQ(decoding.run.ParamKeys(), walkOnly.ParamKeys());
}

// A well-framed file whose pixel data are wrong in one way each, and the
// words its error must hold.
struct BrokenCase {
    const char* Name;
    const char* Reason;
    // A plain function pointer, so the lambdas in the table below cannot capture anything and work
    // from the picture passed in.
    std::string (*Build)(const PixelPng& png);
};

// Changes one bit of a chunk's data and leaves its CRC as it was, so the two no longer match. The
// first occurrence of type is taken; the chunk must exist and hold more than offsetInData bytes.
std::string WithByteFlipped(std::string file, const std::string& type, int offsetInData) {
    const std::size_t at = file.find(type) + 4 + offsetInData;
    file[at] = static_cast<char>(file[at] ^ 0x01);
    return file;
}

std::string WithCrcFlipped(std::string file, const std::string& type) {
    const std::size_t at = file.find(type);
    // The length stands in the four bytes before the type, and the CRC follows the data. For IHDR
    // the type is at 12 and the length is 13, so the byte flipped is at 12 + 4 + 13 = 29.
    const std::size_t length = Big32At(file, at - 4);
    file[at + 4 + length] = static_cast<char>(file[at + 4 + length] ^ 0x01);
    return file;
}

// A scanline of the picture, its filter byte included.
std::size_t LineBytes(const PixelPng& png) { return png.Scanlines().size() / png.Height; }

// Reason is looked for inside the message, so it need not be the whole text. FileWithIdat computes
// the CRC over whatever data it gets, so the cases about the stream have correct CRCs and fail for
// the stream alone.
const BrokenCase kBroken[] = {
    {"stream cut short (no final block, no checksum)", "cut short",
     [](const PixelPng& png) {
         // The cut falls inside the data of the stored block, whose header still promises the full
         // length.
         const std::string z = ZlibStored(png.Scanlines());
         return png.FileWithIdat(z.substr(0, z.size() / 2));
     }},
    {"stream without its checksum", "cut short",
     [](const PixelPng& png) {
         // The last four bytes are the Adler-32, so the pixel data are complete and just the
         // checksum is gone.
         const std::string z = ZlibStored(png.Scanlines());
         return png.FileWithIdat(z.substr(0, z.size() - 4));
     }},
    {"stream without its last byte", "cut short",
     [](const PixelPng& png) {
         const std::string z = ZlibStored(png.Scanlines());
         return png.FileWithIdat(z.substr(0, z.size() - 1));
     }},
    {"stream complete but one scanline short", "the picture needs",
     [](const PixelPng& png) {
         // The lines are cut before they are wrapped, so block length and checksum fit the shorter
         // data. The stream is sound in itself and merely too short for the picture.
         const std::string lines = png.Scanlines();
         return png.FileWithIdat(ZlibStored(lines.substr(0, lines.size() - LineBytes(png))));
     }},
    {"stream one byte short", "the picture needs",
     [](const PixelPng& png) {
         const std::string lines = png.Scanlines();
         return png.FileWithIdat(ZlibStored(lines.substr(0, lines.size() - 1)));
     }},
    {"stream with a scanline more than the picture needs", "more than",
     [](const PixelPng& png) {
         // The extra line is zeros, which reads as a valid row of filter type 0, so its presence
         // is the one thing to object to.
         return png.FileWithIdat(ZlibStored(png.Scanlines() + std::string(LineBytes(png), '\0')));
     }},
    {"stream with one byte more than the picture needs", "more than",
     [](const PixelPng& png) { return png.FileWithIdat(ZlibStored(png.Scanlines() + '\0')); }},
    {"bytes after the end of the stream in IDAT", "data follow the end",
     [](const PixelPng& png) { return png.FileWithIdat(ZlibStored(png.Scanlines()) + "junk"); }},
    {"unknown filter type 5", "unknown filter type",
     [](const PixelPng& png) {
         // Works on a copy, as the picture is shared by the other cases. Scanlines writes a row of
         // type 5 unpredicted, behind its filter byte; here that is the fourth row.
         PixelPng bad = png;
         bad.FilterOf = [](int n) { return n == 3 ? 5 : 0; };
         return bad.File();
     }},
    {"damaged stored block length", "damaged",
     [](const PixelPng& png) {
         std::string z = ZlibStored(png.Scanlines());
         // Bytes 0 and 1 are the zlib header, 2 is the block's header, and 3 and 4 are LEN, so 5
         // is the low byte of NLEN.
         z[5] = static_cast<char>(z[5] ^ 0xFF);  // NLEN no longer the complement of LEN
         return png.FileWithIdat(z);
     }},
    {"wrong stream checksum", "Adler-32",
     [](const PixelPng& png) {
         std::string z = ZlibStored(png.Scanlines());
         z.back() = static_cast<char>(z.back() ^ 0x01);
         return png.FileWithIdat(z);
     }},
    {"IHDR CRC mismatch", "CRC does not match",
     [](const PixelPng& png) { return WithCrcFlipped(png.File(), "IHDR"); }},
    {"IDAT CRC mismatch", "CRC does not match",
     [](const PixelPng& png) { return WithCrcFlipped(png.File(), "IDAT"); }},
    {"IDAT data changed under its CRC", "CRC does not match",
     [](const PixelPng& png) { return WithByteFlipped(png.File(), "IDAT", 20); }},
    {"PLTE CRC mismatch (a palette is written for every colour type)", "CRC does not match",
     [](const PixelPng& png) {
         // MakePicture fills the palette for type 3 alone; the other types get four entries here
         // so that there is a PLTE chunk whose CRC can be flipped.
         PixelPng withPalette = png;
         if (withPalette.Plte.empty()) withPalette.Plte = std::string(3 * 4, '\x40');
         return WithCrcFlipped(withPalette.File(), "PLTE");
     }},
    {"no IDAT at all", "IEND before any IDAT",
     [](const PixelPng& png) {
         std::string file = png.File();
         const std::size_t at = file.find("IDAT") - 4;
         // A chunk is its data and 12 bytes more: length, type and CRC. For the 13 x 9 RGB picture
         // at 8 bits the stream is 371 bytes, so 383 are removed.
         return file.erase(at, 12 + Big32At(file, at));
     }},
    {"IDATs split by a tEXt chunk", "IDAT chunks must follow one another",
     [](const PixelPng& png) {
         const std::string z = ZlibStored(png.Scanlines());
         // The first ten bytes of the stream go into one IDAT and the rest into another, each with
         // a correct CRC, so the chunk between them is the sole fault. The tEXt data are given
         // with their length because they contain a zero byte.
         std::string file = png.FileWithIdat(z.substr(0, 10));
         const std::size_t end = file.find("IEND") - 4;
         return file.insert(
             end, CrcChunk("tEXt", std::string("Comment\0x", 9)) + CrcChunk("IDAT", z.substr(10)));
     }},
};

// Every row on the common photo's path (8-bit RGB) and on other colour
// types, each decoded by its own route.
TEST(PngPixelsBroken, EachEndsInAnErrorNamingTheFileAndTheFaultWithImageEmpty) {
    const PictureCase kinds[] = {{2, 8}, {6, 8}, {3, 8}, {0, 8}, {2, 16}, {3, 2}};
    for (const PictureCase kind : kinds) {
        // Not interlaced, because LineBytes relies on rows of equal length.
        const PixelPng png = MakePicture(kind.ColourType, kind.Depth, 13, 9, false, false);
        for (const BrokenCase& c : kBroken) {
            // A palette picture's indices, handed over, are refused alike.
            for (const bool byIndex : {false, true}) {
                if (byIndex && kind.ColourType != 3) continue;
                SCOPED_TRACE(testing::Message()
                             << c.Name << ", type " << kind.ColourType << " depth " << kind.Depth
                             << (byIndex ? " by index" : ""));
                DecodedRun r;
                TIndexTally tally;
                // Called directly and not through LoadDecoding, which would catch the exception as
                // its base type; here the type itself is part of what is tested.
                load::DecodePngPixelsAfterWalk(r.run.importer, 1, nullptr,
                                               byIndex ? &tally : nullptr);
                TempFile file(c.Build(png));
                try {
                    r.run.LoadFile(file.Path());
                    ADD_FAILURE() << "decoded";
                } catch (const EPngDecodeError& e) {
                    const std::string message = e.what();
                    EXPECT_NE(message.find(file.Path()), std::string::npos) << message;
                    EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
                }
                // The walk itself found nothing to ask; the fault is in the pixel data.
                EXPECT_TRUE(r.run.questions.empty());
                EXPECT_TRUE(r.run.importer.Image->empty());
                // What the walk found stays in the importer after the decoding has failed; the
                // picture alone is missing.
                EXPECT_FALSE(r.run.importer.ParamData.empty());
            }
        }
    }
}

// libspng would take an index beyond the palette for black, a colour the
// picture does not hold; every route refuses it and says where it is.
TEST(PngPixelsBroken, APaletteIndexBeyondThePaletteIsNamedWithItsPlace) {
    struct Case {
        int Depth;
        bool Interlaced;
    };
    for (const Case c : {Case{8, false}, Case{8, true}, Case{2, false}, Case{4, true}}) {
        SCOPED_TRACE(testing::Message() << "depth " << c.Depth << " interlaced " << c.Interlaced);
        PixelPng png = MakePicture(3, c.Depth, 13, 9, c.Interlaced, false);
        for (auto& row : png.Samples) std::fill(row.begin(), row.end(), 1);
        // The highest index the depth can hold: 255, 3 or 15 in these cases, each beyond the two
        // entries left in the palette.
        const int beyond = (1 << c.Depth) - 1;
        // Row 3, column 5, which the message gives with x first. In the interlaced cases Adam7
        // puts this pixel in the second row of the last pass, so the decoder has to turn the place
        // within the pass back into one in the picture.
        png.Samples[3][5] = static_cast<std::uint16_t>(beyond);
        png.Plte.resize(3 * 2);
        DecodedRun r;
        LoadDecoding(r, png.File());
        EXPECT_NE(r.error.find("the pixel at (5, 3) has palette index " + std::to_string(beyond) +
                               ", beyond the palette's 2 entries"),
                  std::string::npos)
            << r.error;
        EXPECT_TRUE(r.run.importer.Image->empty());
        // Indices handed over are checked as they come: the same words.
        TIndexTally tally;
        DecodedRun byIndex;
        LoadDecoding(byIndex, png.File(), &tally);
        // Checked first because substr throws when given npos.
        ASSERT_NE(byIndex.error.find(':'), std::string::npos) << byIndex.error;
        // The text before the colon names the temporary file, and each load writes its own, so the
        // comparison starts at the colon.
        EXPECT_EQ(byIndex.error.substr(byIndex.error.find(':')), r.error.substr(r.error.find(':')));

        // A bad filter type before that row is the fault named: the rows
        // after it cannot be unfiltered, so their indices mean nothing.
        png.FilterOf = [](int n) { return n == 1 ? 7 : 0; };
        // FilterOf counts scanlines over all passes. When interlaced, number 1 is the picture's
        // row 8 in the first pass, which still comes before the last pass with the bad index.
        DecodedRun filtered;
        LoadDecoding(filtered, png.File());
        EXPECT_NE(filtered.error.find("unknown filter type"), std::string::npos) << filtered.error;
    }
}

TEST(PngPixelsBroken, ACutFileEndsAtTheWalksNoticeBeforeAnyDecoding) {
    const std::string whole = MakePicture(2, 8, 13, 9, false, false).File();
    PngRun run;
    load::DecodePngPixelsAfterWalk(run.importer);
    // IEND takes 12 of the 20 bytes cut, so the IDAT loses its CRC and its last four bytes of
    // data. The load ends with Aborted and not with an exception, which shows that the walk
    // stopped it before the decoding began.
    EXPECT_EQ(run.Load(whole.substr(0, whole.size() - 20)), Outcome::Aborted);
    ASSERT_EQ(run.questions.size(), 1u);
    EXPECT_FALSE(run.questions[0].CanProceed);
    EXPECT_TRUE(run.importer.Image->empty());
}

class PngPixelsCeiling : public ::testing::Test {
protected:
    // The ceiling is shared by the whole process. TearDown puts it back even after a failed
    // assertion, so later tests do not run under the small limit.
    void SetUp() override { saved_ = PixmapLimits(); }
    void TearDown() override { SetPixmapLimits(saved_); }
    TPixmapLimits saved_;
};

TEST_F(PngPixelsCeiling, AHeaderOverTheCeilingIsRefusedBeforeDecoding) {
    // Exactly a 10 x 10 map: 100 pixel words and 10 rows.
    SetPixmapLimits({100 * 4 + 10 * kPixmapRowCharge});
    struct Header {
        std::uint32_t Width, Height;
    };
    // One row too many, one wide strip, and the largest side IHDR allows.
    for (const Header h : {Header{10, 11}, Header{300, 1}, Header{1, 0x7FFFFFFF}}) {
        // Starts as a 1 x 1 picture, and the header's sides are then overwritten. Samples no
        // longer match them, so File() would read past the samples; FileWithIdat takes the image
        // data from outside instead.
        PixelPng png = MakePicture(0, 8, 1, 1, false, false);
        png.Width = h.Width;
        png.Height = h.Height;
        DecodedRun r;
        // Two bytes are far too few for any of these sizes. A decoder that read the data before
        // weighing the size would complain about the stream and not about the limit.
        LoadDecoding(r, png.FileWithIdat(ZlibStored(std::string(2, '\0'))));
        EXPECT_NE(r.error.find("larger than the limit"), std::string::npos) << r.error;
        EXPECT_TRUE(r.run.importer.Image->empty());
    }
    DecodedRun within;
    // The limit counts the finished map, at 4 bytes a pixel, and not the 8 bytes a pixel the file
    // holds, so this 16-bit RGBA picture fits exactly.
    LoadDecoding(within, MakePicture(6, 16, 10, 10, true, false).File());
    EXPECT_EQ(within.error, "");
    EXPECT_EQ(within.run.importer.Image->size(), 10u);
}

}  // namespace
}  // namespace tintora

namespace tintora {
namespace {

// The suite's corrupt files, the walk answered yes: the pixels never decode,
// and the error says why.
TEST(PngPixelsSuite, CorruptFilesEndInADecodeErrorThatSaysWhy) {
    const std::filesystem::path suite = std::filesystem::path(TINTORA_SUITES_DIR) / "pngsuite";
    const struct {
        const char* File;
        const char* Reason;
    } cases[] = {
        {"xs1n0g01.png", "signature"},          {"xs2n0g01.png", "signature"},
        {"xs4n0g01.png", "signature"},          {"xs7n0g01.png", "signature"},
        {"xcrn0g04.png", "signature"},          {"xlfn0g04.png", "signature"},
        {"xc1n0g08.png", "color type"},         {"xc9n2c08.png", "color type"},
        {"xd0n2c08.png", "bit depth"},          {"xd3n2c08.png", "bit depth"},
        {"xd9n2c08.png", "bit depth"},          {"xhdn0g08.png", "CRC does not match"},
        {"xcsn0g01.png", "CRC does not match"}, {"xdtn0g01.png", "IEND before any IDAT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        PngRun run;
        // A new importer for each file, so that an empty Image at the end says something about
        // this file and not about an earlier one.
        load::DecodePngPixelsAfterWalk(run.importer);
        const std::string path = (suite / c.File).string();
        try {
            run.LoadFile(path);
            ADD_FAILURE() << "decoded";
        } catch (const EPngDecodeError& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match at the start alone, so this tests that
            // the message begins with these words and the path.
            EXPECT_EQ(message.rfind("Cannot decode the pixels of " + path + ": ", 0), 0u)
                << message;
            EXPECT_NE(message.find(c.Reason), std::string::npos) << message;
        }
        EXPECT_TRUE(run.importer.Image->empty());
    }
}

}  // namespace
}  // namespace tintora
