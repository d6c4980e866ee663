// The command-line tool on JPEG, GIF, WebP and TIFF files, and the options
// they bring: content decides the reader, --frames, --skip-transparent,
// --alpha and --format gpl, in every output shape.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <map>
#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

using fixtures::TBytes;

// Builds small pictures in memory with the fixture helpers, writes them to a scratch directory,
// runs the tool on their paths and compares exit status, standard output and standard error with
// what the pixels must give. Text turns the fixtures' byte vectors into the strings that the
// directory's Write is given; Bmp24's result goes there as it is. Each test makes its own
// directory, so the tests share no files and can run in any order. Expected listings are written
// out by hand, except for the many-frames test, which replays its frames pixel by pixel to get
// them.
std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Two frames of 2 x 1: red red, then blue over the right one.
TBytes TwoFrameGif() {
    fixtures::TGifFrame a;
    a.Width = 2;
    a.Height = 1;
    a.Indices = {0, 0};
    fixtures::TGifFrame b;
    // Left moves the one-pixel frame to column 1, so the second screen is red blue. Summed over
    // both screens that is 3 red and 1 blue, although only 2 + 1 pixels are drawn.
    b.Left = 1;
    b.Width = 1;
    b.Height = 1;
    b.Indices = {2};
    return fixtures::GifBytes(2, 1, {kRed, kGreen, kBlue}, {a, b});
}

TEST(CliFormats, EachFormatIsListedByItsContentWhateverItsName) {
    TScratchDir dir;
    fixtures::TTiffPage page;
    page.Width = 2;
    page.Height = 1;
    page.Photometric = PHOTOMETRIC_RGB;
    // Three samples per pixel, in red, green, blue order: one red pixel, then one blue.
    page.Samples = {255, 0, 0, 0, 0, 255};
    const std::string redBlue = "Numer of distinct colours: 2\n\n(255, 0, 0): 1\n(0, 0, 255): 1\n";
    // Several names contradict their bytes, so a reader picked by extension would fail here. The
    // JPEG is a flat grey of 128, the middle of the sample range, which lossy coding gives back
    // exactly; sharp colours might come back slightly changed.
    const struct {
        std::string Name;
        std::string Bytes;
        std::string Listing;
    } cases[] = {
        // The transparent index keeps its own colour (blue), apart from black.
        {"a.gif", Text(fixtures::TransparentIndexGif()),
         "Numer of distinct colours: 3\n\n(255, 0, 0): 2\n(0, 255, 0): 2\n(0, 0, 255): 2\n"},
        {"gif.png", Text(fixtures::TransparentIndexGif()),
         "Numer of distinct colours: 3\n\n(255, 0, 0): 2\n(0, 255, 0): 2\n(0, 0, 255): 2\n"},
        {"b.webp", Text(fixtures::WebpLossless({{kRed, kBlue}})), redBlue},
        {"c.tif", Text(fixtures::TiffBytes({page})), redBlue},
        {"tiff.bmp", Text(fixtures::TiffBytes({page})), redBlue},
        {"d.jpg", Text(fixtures::JpegBytes({{0xFF808080, 0xFF808080}}, 1)),
         "Numer of distinct colours: 1\n\n(128, 128, 128): 2\n"},
        // A bitmap named as a JPEG is a bitmap.
        {"bitmap.jpg", Bmp24({{kRed, kBlue}}), redBlue},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli({"analyze", dir.Write(c.Name, c.Bytes)});
        EXPECT_EQ(run.ExitStatus, 0) << c.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Listing) << c.Name;
    }
}

TEST(CliFormats, TransparencyOptionsInEveryShape) {
    TScratchDir dir;
    const std::string gif = dir.Write("t.gif", Text(fixtures::TransparentIndexGif()));
    // The fixture has three colours of two pixels each, the blue one fully transparent. Skipping
    // it leaves 2 colours, while --alpha keeps it as (0, 0, 255, 0). With --top 1 only red is
    // listed, yet distinct_colours stays 3: the limit shortens the list, not the total.
    const struct {
        std::vector<std::string> Args;
        std::string Out;
    } cases[] = {
        {{"--skip-transparent"},
         "Numer of distinct colours: 2\n\n(255, 0, 0): 2\n(0, 255, 0): 2\n"},
        {{"--alpha"},
         "Numer of distinct colours: 3\n\n(255, 0, 0, 255): 2\n(0, 255, 0, 255): 2\n"
         "(0, 0, 255, 0): 2\n"},
        {{"--alpha", "--skip-transparent", "--format", "csv"},
         "red,green,blue,alpha,hex,count\n255,0,0,255,#FF0000,2\n0,255,0,255,#00FF00,2\n"},
        {{"--alpha", "--top", "1", "--format", "json"},
         "{\"file\": \"" + gif +
             "\", \"distinct_colours\": 3, \"colours\": [\n{\"red\": 255, \"green\": 0, "
             "\"blue\": 0, \"alpha\": 255, \"hex\": \"#FF0000\", \"count\": 2}\n]}\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"analyze"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        args.push_back(gif);
        const TCliRun run = RunCli(args);
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out) << c.Args[0];
    }
    // In the drawing the hexadecimal label carries the alpha as its last two digits, so
    // transparent blue reads #0000FF00. Its swatch has opacity zero and must therefore lie over
    // the checker pattern to be seen.
    const TCliRun svg = RunCli({"analyze", "--alpha", "--format", "svg", gif});
    EXPECT_NE(svg.Out.find("#0000FF00: 2 pixels"), std::string::npos) << svg.Out;
    EXPECT_NE(svg.Out.find("fill=\"url(#checker)\""), std::string::npos);
    EXPECT_NE(svg.Out.find("fill-opacity=\"0.000\""), std::string::npos);
}

// BMP, XBM and JPEG pixels are all opaque, whatever their pixel words hold:
// an X bitmap's set bits are the word 0.
TEST(CliFormats, FormatsWithoutTransparencyAreOpaque) {
    TScratchDir dir;
    // An X bitmap stores its leftmost pixel in the lowest bit, so 0x01 at width 2 is one set
    // pixel, black, followed by one clear pixel, white.
    const std::string xbm = dir.Write(
        "x.xbm", "#define x_width 2\n#define x_height 1\nstatic char x_bits[] = {\n0x01 };\n");
    const std::string plain = RunCli({"analyze", xbm}).Out;
    EXPECT_EQ(plain, "Numer of distinct colours: 2\n\n(0, 0, 0): 1\n(255, 255, 255): 1\n");
    // If the top byte of the word 0 were taken as an alpha, black would count as transparent and
    // vanish here. The output must match the plain run exactly.
    EXPECT_EQ(RunCli({"analyze", "--skip-transparent", xbm}).Out, plain);
    EXPECT_EQ(RunCli({"analyze", "--alpha", xbm}).Out,
              "Numer of distinct colours: 2\n\n(0, 0, 0, 255): 1\n(255, 255, 255, 255): 1\n");
}

TEST(CliFormats, AllFramesCountAsOneSetAndSayHowMany) {
    TScratchDir dir;
    const std::string gif = dir.Write("two.gif", Text(TwoFrameGif()));
    EXPECT_EQ(RunCli({"analyze", gif}).Out, "Numer of distinct colours: 1\n\n(255, 0, 0): 2\n");
    // Whole screens are counted, not the drawn rectangles: red red and then red blue make 4
    // pixels, 3 of them red. Without the option, only the first screen's 2 red pixels are counted.
    EXPECT_EQ(RunCli({"analyze", "--frames", "all", gif}).Out,
              "Numer of distinct colours: 2 (4 pixels in 2 frames)\n\n(255, 0, 0): 3\n"
              "(0, 0, 255): 1\n");
    const auto json =
        nlohmann::json::parse(RunCli({"analyze", "--frames", "all", "--format", "json", gif}).Out);
    EXPECT_EQ(json["frames"], 2);
    EXPECT_EQ(json["pixels"], 4);
    const TCliRun svg = RunCli({"analyze", "--frames", "all", "--format", "svg", gif});
    EXPECT_NE(svg.Out.find("2 distinct colours, 4 pixels in 2 frames"), std::string::npos);
    // A merged set sums the frames of its files.
    const auto merged = nlohmann::json::parse(
        RunCli({"analyze", "--merge", "--frames", "all", "--format", "json", gif, gif}).Out);
    EXPECT_EQ(merged["frames"], 4);
    // The same file given twice is counted twice: 3 + 3 red pixels, and 2 + 2 frames.
    EXPECT_EQ(merged["colours"][0]["count"], 6);
}

// Frames that each change one pixel of a 2048 x 2048 screen: counted by what
// they change, summed in 64 bits (red alone passes 2^32 pixels), and equal
// to counting every frame whole: the same as the frames saved one by one
// and merged. Frame 1 fills the screen red; each later frame paints one
// pixel green, then one blue disposed back to the background.
TEST(CliFormats, ManySmallFramesAreSummedInSixtyFourBits) {
    constexpr int kSide = 2048;
    constexpr std::uint64_t kScreen = std::uint64_t{kSide} * kSide;
    // The screen has 2^22 pixels, so 1024 screens hold 2^32. The 1101 frames here hold 4617928704,
    // and the few dots take far too little from red to bring it under 2^32. Lowering this number
    // much would stop the test from reaching past 32 bits.
    constexpr int kLater = 1100;
    fixtures::TGifFrame fill;
    fill.Width = kSide;
    fill.Height = kSide;
    fill.Indices.assign(kScreen, 0);
    std::vector<fixtures::TGifFrame> frames{fill};
    for (int i = 0; i < kLater; ++i) {
        fixtures::TGifFrame dot;
        // Since 7 and 5 share no factor, the dots walk over 35 different places and then start
        // again. As 35 is odd, a place that had a green dot gets a blue one on the next round, so
        // overdrawing and disposal are both exercised.
        dot.Left = i % 7;
        dot.Top = i % 5;
        dot.Width = 1;
        dot.Height = 1;
        dot.Indices = {static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 2)};
        dot.Control = true;
        // In a GIF, disposal 1 leaves the frame in place and 2 clears its area to the background
        // before the next frame. Green dots therefore stay and blue ones show for a single frame.
        // The replay below must follow the same rule.
        dot.Disposal = i % 2 == 0 ? 1 : 2;
        frames.push_back(dot);
    }
    TScratchDir dir;
    const std::string gif = dir.Write(
        "dots.gif", Text(fixtures::GifBytes(kSide, kSide, {kRed, kGreen, kBlue}, frames)));
    const TCliRun run = RunCli({"analyze", "--frames", "all", "--alpha", "--format", "json", gif});
    ASSERT_EQ(run.ExitStatus, 0) << run.Err;
    const auto json = nlohmann::json::parse(run.Out);

    // Replayed here pixel by pixel: the screen after each frame, summed.
    std::vector<TPixel> screen(kScreen, kRed);
    std::map<TPixel, std::uint64_t> expected;
    std::vector<TPixel> order{kRed};
    expected[kRed] = kScreen;
    // The colour counts of the current screen alone, kept up to date as dots change. Adding them
    // to the totals after each frame spares a walk over four million pixels per frame.
    std::map<TPixel, std::uint64_t> onShow{{kRed, kScreen}};
    for (int i = 0; i < kLater; ++i) {
        const std::size_t at =
            static_cast<std::size_t>(i % 5) * kSide + static_cast<std::size_t>(i % 7);
        // The previous frame's disposal: odd frames (blue) go back to the
        // transparent background before this one is drawn.
        if (i > 0 && (i - 1) % 2 == 1) {
            const std::size_t before = static_cast<std::size_t>((i - 1) % 5) * kSide +
                                       static_cast<std::size_t>((i - 1) % 7);
            // The old colour's count must drop before the pixel is overwritten, because the pixel
            // is what says which count to lower. For i = 2 the place is that of dot 1, row 1 and
            // column 1, at index 2049.
            --onShow[screen[before]];
            screen[before] = 0x00000000;
            ++onShow[screen[before]];
        }
        const TPixel colour = i % 2 == 0 ? kGreen : kBlue;
        --onShow[screen[at]];
        screen[at] = colour;
        ++onShow[colour];
        for (const auto& [c, n] : onShow) {
            // The lookup has to come before the addition below, which creates the entry and would
            // make each colour look already known. Colours with a count of zero are not on this
            // screen, so they must not enter the order.
            if (n != 0 && expected.find(c) == expected.end()) order.push_back(c);
            expected[c] += n;
        }
    }
    std::uint64_t pixels = 0;
    // The loop indexes the report by position, so a differing size has to stop the test here.
    // Entries are expected in the order in which the colours first appeared on a screen.
    ASSERT_EQ(json["colours"].size(), order.size()) << run.Out;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const auto& colour = json["colours"][k];
        const TPixel c = order[k];
        EXPECT_EQ(colour["alpha"], PixelAlpha(c)) << k;
        EXPECT_EQ(colour["count"], expected[c]) << k;
        pixels += expected[c];
    }
    // Checks the test's own premise: without this, a smaller screen or fewer frames could pass and
    // no longer prove anything about 64-bit sums.
    EXPECT_GT(expected[kRed], std::uint64_t{1} << 32);
    EXPECT_EQ(json["frames"], kLater + 1);
    EXPECT_EQ(json["pixels"], pixels);
}

TEST(CliFormats, GimpPaletteOfTheMostFrequentColours) {
    TScratchDir dir;
    const std::string bmp = dir.Write("p.bmp", Bmp24({{kBlue, kRed, kRed, 0xFF0A0B0C}}));
    // Red comes first with 2 pixels; blue, first in the row, takes the second place although
    // another colour also has 1 pixel. Components are padded to three characters, and a tab
    // separates them from the entry's name.
    EXPECT_EQ(RunCli({"analyze", "--format", "gpl", "--top", "2", bmp}).Out,
              "GIMP Palette\nName: " + bmp +
                  "\nColumns: 16\n#\n255   0   0\t#FF0000 2\n  0   0 255\t#0000FF 1\n");
    // Two files without --merge are a usage error, and the message has to point to that option.
    // Merged, red's 2 + 2 pixels give 4.
    const TCliRun several = RunCli({"analyze", "--format", "gpl", bmp, bmp});
    EXPECT_EQ(several.ExitStatus, 2);
    EXPECT_NE(several.Err.find("--merge"), std::string::npos);
    const TCliRun merged = RunCli({"analyze", "--format", "gpl", "--merge", bmp, bmp});
    EXPECT_NE(merged.Out.find("255   0   0\t#FF0000 4\n"), std::string::npos) << merged.Out;
    // GIMP reads the palette as UTF-8: a name's broken bytes become U+FFFD,
    // its line breaks spaces.
    const std::string odd = dir.Write("odd\xff\nname.bmp", Bmp24({{kRed}}));
    const std::string named = RunCli({"analyze", "--format", "gpl", odd}).Out;
    const std::string dirName = dir.Path().string();
    EXPECT_EQ(named.substr(0, named.find("\nColumns")),
              "GIMP Palette\nName: " + dirName + "/odd\xEF\xBF\xBD name.bmp");
}

TEST(CliFormats, InfoPrintsWhatTheLibraryReports) {
    TScratchDir dir;
    const std::string gif = dir.Write("two.gif", Text(TwoFrameGif()));
    const TCliRun run = RunCli({"info", gif});
    EXPECT_EQ(run.ExitStatus, 0) << run.Err;
    EXPECT_NE(run.Out.find("Frames: 2\n"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("Parameters:\nFormat\tstring\tGIF\n"), std::string::npos) << run.Out;
    const auto json = nlohmann::json::parse(RunCli({"info", "--json", gif}).Out);
    EXPECT_EQ(json["outcome"], "complete");
    // Parameters are checked by position, so adding one ahead of Width breaks this test even when
    // its value is right.
    EXPECT_EQ(json["params"][2],
              nlohmann::json::parse(R"({"key": "Width", "kind": "integer", "value": 2})"));
}

// Cut and corrupt files of each format: status 5, a message naming the
// file, and no listing; never a crash or a hang.
TEST(CliFormats, CutAndCorruptFilesEndWithStatusFive) {
    TScratchDir dir;
    fixtures::TTiffPage page;
    page.Width = 40;
    page.Height = 30;
    page.Photometric = PHOTOMETRIC_RGB;
    page.Compression = COMPRESSION_LZW;
    page.RowsPerStrip = 30;
    std::vector<std::vector<TPixel>> rows(30, std::vector<TPixel>(40));
    for (std::uint32_t i = 0; i < 40 * 30; ++i) {
        page.Samples.insert(page.Samples.end(), {i % 256, i / 7 % 256, i * 3 % 256});
        // The product wraps at 32 bits and its upper 24 bits become the colour, for example
        // 0xFF9E3779 for i = 1. Neighbouring pixels thus differ widely, and the alpha stays 255.
        rows[i / 40][i % 40] = 0xFF000000u | (i * 2654435761u >> 8);
    }
    const struct {
        const char* Name;
        TBytes Whole;
    } pictures[] = {
        {"jpeg", fixtures::JpegBytes(rows, 3)},
        {"jpeg-progressive", fixtures::JpegBytes(rows, 3, 90, true)},
        {"gif",
         fixtures::GifBytes(
             40, 30, {kRed, kGreen, kBlue},
             {fixtures::TGifFrame{
                 0, 0, 40, 30, std::vector<std::uint8_t>(1200, 1), {}, -1, 0, false, false}})},
        {"webp-lossless", fixtures::WebpLossless(rows)},
        {"webp-lossy", fixtures::WebpLossy(rows)},
        {"webp-animation", fixtures::WebpAnimation({rows, rows})},
        {"tiff", fixtures::TiffBytes({page})},
    };
    for (const auto& p : pictures) {
        // The whole file must load first; otherwise status 5 for its cut copies would say nothing
        // about the cut.
        ASSERT_EQ(RunCli({"analyze", dir.Write(std::string(p.Name) + ".whole", Text(p.Whole))})
                      .ExitStatus,
                  0)
            << p.Name;
        std::vector<std::pair<std::string, TBytes>> bad;
        // The cuts leave little more than a header, half of the file, and all but the last byte.
        // Even that single missing byte must be noticed.
        for (const std::size_t keep : {std::size_t{16}, p.Whole.size() / 2, p.Whole.size() - 1}) {
            bad.emplace_back("cut at " + std::to_string(keep),
                             TBytes(p.Whole.begin(), p.Whole.begin() + static_cast<long>(keep)));
        }
        for (const auto& [what, bytes] : bad) {
            const std::string file = dir.Write(std::string(p.Name) + "-bad", Text(bytes));
            // Damage counts even when only the first frame is asked for: the animation lacking its
            // last byte must fail in both runs.
            for (const bool all : {false, true}) {
                const TCliRun run =
                    all ? RunCli({"analyze", "--frames", "all", file}) : RunCli({"analyze", file});
                EXPECT_EQ(run.ExitStatus, 5) << p.Name << " " << what << ": " << run.Err;
                EXPECT_EQ(run.Out, "") << p.Name << " " << what;
                EXPECT_NE(run.Err.find("tintora-cli: " + file + ": "), std::string::npos)
                    << p.Name << " " << what << ": " << run.Err;
            }
        }
    }
}

// A few bytes that ask for a huge picture are refused by the size budget
// before anything is allocated.
TEST(CliFormats, DecompressionBombsAreRefusedByTheBudget) {
    TScratchDir dir;
    fixtures::TTiffPage page;
    page.Width = 1;
    page.Height = 1;
    page.Photometric = PHOTOMETRIC_MINISBLACK;
    page.SamplesPerPixel = 1;
    page.Samples = {0};
    TBytes tiff = fixtures::TiffBytes({page});
    // The width and height entries (tags 256 and 257, one SHORT or LONG
    // each) are set to 65535.
    const std::size_t directory =
        tiff[4] | tiff[5] << 8 | tiff[6] << 16 | std::size_t{tiff[7]} << 24;
    // A TIFF header holds the offset of its first directory in bytes 4 to 7. The directory begins
    // with a two-byte entry count, followed by entries of 12 bytes: tag, type, count and value.
    // The reads here take the low byte first, so they need a little-endian file.
    const std::size_t entries = tiff[directory] | tiff[directory + 1] << 8;
    for (std::size_t k = 0; k < entries; ++k) {
        const std::size_t at = directory + 2 + 12 * k;
        // Tag 256 is stored as 00 01 and tag 257 as 01 01. The value starts 8 bytes into the
        // entry; since it was 1, its upper bytes are zero and setting the lower two gives 65535
        // for either type.
        if (tiff[at + 1] == 0x01 && (tiff[at] == 0x00 || tiff[at] == 0x01)) {
            tiff[at + 8] = tiff[at + 9] = 0xFF;
        }
    }
    TBytes gif = fixtures::GifBytes(
        1, 1, {kRed, kGreen}, {fixtures::TGifFrame{0, 0, 1, 1, {0}, {}, -1, 0, false, false}});
    // The screen size follows the six-byte signature. The frame itself stays 1 x 1, so the limit
    // has to be applied to the screen.
    gif[6] = gif[7] = gif[8] = gif[9] = 0xFF;  // a screen of 65535 x 65535
    TBytes jpeg = fixtures::JpegBytes({{kRed}}, 3);
    // The bound keeps the furthest write, at i + 8, inside the file. JPEG stores the high byte
    // first, so FF DC reads as 65500.
    for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {  // SOF0: height, width at +5, +7
            jpeg[i + 5] = jpeg[i + 7] = 0xFF;          // 65500 x 65500, the most libjpeg takes
            jpeg[i + 6] = jpeg[i + 8] = 0xDC;
            break;
        }
    }
    for (const auto& [name, bytes] :
         {std::pair{"bomb.gif", gif}, std::pair{"bomb.jpg", jpeg}, std::pair{"bomb.tif", tiff}}) {
        const TCliRun run = RunCli({"analyze", dir.Write(name, Text(bytes))});
        EXPECT_EQ(run.ExitStatus, 5) << name << run.Err;
        EXPECT_NE(run.Err.find(name), std::string::npos) << run.Err;
        EXPECT_EQ(run.Out, "");
        // Status 5 alone would not be enough, since these files also hold far too little data for
        // their claimed size. The wording shows that the limit refused them.
        EXPECT_NE(run.Err.find("larger than the limit"), std::string::npos)
            << name << ": " << run.Err;
    }
}

}  // namespace
}  // namespace tintora::cli_test
