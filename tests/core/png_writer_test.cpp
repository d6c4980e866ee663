// The PNG writer: each layout chosen from what the pixels hold, and every
// file read back, pixel word by pixel word, by the loading library (our own
// decoder) and by libspng.
#include "formats/png/png_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "formats/png/png_pixels.h"
#include "load/picture_load.h"

namespace tintora {
namespace {

constexpr TPixel kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
constexpr TPixel kBlack = 0xFF000000, kGrey = 0xFF808080, kWhite = 0xFFFFFFFF;

std::string Encode(const TPixmap& map, const TPngLayout& layout) {
    std::string file;
    WritePng(PictureOf(map), layout, [&file](const std::uint8_t* bytes, std::size_t size) {
        file.append(reinterpret_cast<const char*>(bytes), size);
    });
    return file;
}

TPixmap ThroughTheLoader(const std::string& file) {
    TPixmap read;
    const load::TPictureLoad load = load::LoadPictureBytes(
        {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, "written.png", {}, {},
        [&read](formats::TContentFormat, const TPixmap& frame, const TFrameArea&,
                const std::function<void()>&) { read = frame; });
    EXPECT_EQ(load.Record.Outcome, load::TLoadOutcome::Complete) << load.Record.ErrorMessage;
    return read;
}

TPixmap ThroughLibspng(const std::string& file) {
    TByteFile bytes;
    bytes.OpenMemory(reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), "written");
    return *DecodePngFile(bytes, TPngRoute::Reference);
}

// 257 opaque colours in one row, and the same with one of them translucent.
TPixmap ManyColours(bool translucent) {
    TPixmap map(1, TPixelRow(257));
    for (TPixel i = 0; i < 257; ++i) map[0][i] = 0xFF000000u | (i * 0x010203u);
    if (translucent) map[0][5] &= 0x80FFFFFFu;
    return map;
}

struct TLayoutCase {
    const char* Name;
    TPixmap Map;
    TPngLayoutWishes Wishes;
    TPngKind Kind;
    std::vector<TPixel> Palette;
    int ColourType;  // as IHDR stores it
};

TEST(PngWriter, EachLayoutKeepsEveryPixelWord) {
    const TLayoutCase cases[] = {
        {"GreyWished", {{kBlack, kGrey}, {kWhite, 0xFF010101}}, {true, {}}, TPngKind::Grey, {}, 0},
        {"GreyWithAlpha", {{kBlack, 0x00808080}}, {true, {}}, TPngKind::GreyAlpha, {}, 4},
        {"GreyNotWished", {{kGrey, kBlack, kGrey}}, {}, TPngKind::Palette, {kGrey, kBlack}, 3},
        {"PaletteInTheOrderWished",
         {{kBlue, kRed}, {0xFF123456, kBlue}},
         {false, {kGreen, 0x0000FF, kRed}},
         TPngKind::Palette,
         {kGreen, kBlue, kRed, 0xFF123456},
         3},
        {"PaletteWithTrns",
         {{kRed, 0x00FF0000}, {0x40000000, kRed}},
         {false, {kGreen}},
         TPngKind::Palette,
         {kRed, 0x00FF0000, 0x40000000},
         3},
        {"TooManyForAPalette", ManyColours(false), {}, TPngKind::Rgb, {}, 2},
        {"TooManyWithAlpha", ManyColours(true), {true, {}}, TPngKind::Rgba, {}, 6},
    };
    for (const TLayoutCase& c : cases) {
        const TPngLayout layout = ChoosePngLayout(PictureOf(c.Map), c.Wishes);
        EXPECT_EQ(layout.Kind, c.Kind) << c.Name;
        EXPECT_EQ(layout.Palette, c.Palette) << c.Name;
        const std::string file = Encode(c.Map, layout);
        ASSERT_GT(file.size(), 26u) << c.Name;
        EXPECT_EQ(static_cast<int>(file[25]), c.ColourType) << c.Name;
        EXPECT_EQ(ThroughTheLoader(file), c.Map) << c.Name;
        EXPECT_EQ(ThroughLibspng(file), c.Map) << c.Name;
    }
}

// Wished colours that would take the palette past 256 entries give way to
// the picture's own order, which always fits.
TEST(PngWriter, AWishedPaletteThatWouldNotFitGivesWay) {
    std::vector<TPixel> wished;
    for (TPixel i = 0; i < 256; ++i) wished.push_back(i << 8);
    const TPixmap map = {{kRed, kBlack}};
    const TPngLayout layout = ChoosePngLayout(PictureOf(map), {false, wished});
    EXPECT_EQ(layout.Palette, (std::vector<TPixel>{kRed, kBlack}));
}

TEST(PngWriter, WhatCannotBeWrittenLosslesslyIsRefused) {
    const TPixmap map = {{kRed, 0x80FF0000}};
    const TPngLayout opaque{TPngKind::Rgb, {}};
    const TPngLayout grey{TPngKind::Grey, {}};
    const TPngLayout palette{TPngKind::Palette, {kRed}};
    for (const TPngLayout& layout : {opaque, grey, palette}) {
        EXPECT_THROW(Encode(map, layout), EPngEncodeError) << static_cast<int>(layout.Kind);
    }
    EXPECT_THROW(Encode(TPixmap(), opaque), EPngEncodeError);
    EXPECT_THROW(Encode(TPixmap(3), opaque), EPngEncodeError);  // three rows of no pixels
}

TEST(PngWriter, WhatTheSinkRaisesReachesTheCaller) {
    const TPixmap map = {{kRed}};
    const auto full = [](const std::uint8_t*, std::size_t) {
        throw EInOutError("out.png: No space left on device");
    };
    try {
        WritePng(PictureOf(map), ChoosePngLayout(PictureOf(map), {}), full);
        ADD_FAILURE() << "written to a full disk";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "out.png: No space left on device");
    }
}

}  // namespace
}  // namespace tintora
