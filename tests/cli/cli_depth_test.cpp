// --depth 16: 16-bit PNG and TIFF samples counted as stored in every
// output shape, 8-bit pictures on the same scale (x 257), merged sets and
// saved results of one depth, and the note an 8-bit count gives when it
// merges a 16-bit picture's values.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <nlohmann/json.hpp>

#include "tests/cli/bmp_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/test_colours.h"
#include "tests/core/png_pixel_builder.h"
#include "tests/formats/format_fixtures.h"

namespace tintora::cli_test {
namespace {

using fixtures::TBytes;

std::string Text(const TBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Instance ids 1 apart (26001, 26002) and 257 apart (26001, 26258): the
// first two are one 8-bit level, 101; the third is 102.
const std::vector<std::uint16_t> kIds = {26001, 26002, 26258, 26001, 26001, 26258};

std::string GreyPng16(const std::vector<std::uint16_t>& values) {
    pngtest::PixelPng png;
    png.Width = static_cast<std::uint32_t>(values.size());
    png.Height = 1;
    png.Depth = 16;
    png.ColourType = 0;
    png.Samples = {values};
    return png.File();
}

std::string GreyTiff16(const std::vector<std::uint16_t>& values, bool bigEndian) {
    fixtures::TTiffPage page;
    page.Width = static_cast<std::uint32_t>(values.size());
    page.Height = 1;
    page.BitsPerSample = 16;
    page.SamplesPerPixel = 1;
    page.Photometric = PHOTOMETRIC_MINISBLACK;
    page.Samples.assign(values.begin(), values.end());
    return Text(fixtures::TiffBytes({page}, bigEndian));
}

const char kIdListing[] =
    "Numer of distinct colours: 3\n\n"
    "(26001, 26001, 26001): 3\n(26002, 26002, 26002): 1\n(26258, 26258, 26258): 2\n";
const char kReducedListing[] =
    "Numer of distinct colours: 2\n\n(101, 101, 101): 4\n(102, 102, 102): 2\n";

TEST(CliDepth, SixteenBitLabelsAreCountedExactlyAndAnEightBitCountSaysWhatItMerged) {
    TScratchDir dir;
    const struct {
        const char* Name;
        std::string Bytes;
    } pictures[] = {
        {"ids.png", GreyPng16(kIds)},
        {"ids-le.tif", GreyTiff16(kIds, false)},
        {"ids-be.tif", GreyTiff16(kIds, true)},
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.Name);
        const std::string file = dir.Write(p.Name, p.Bytes);
        const TCliRun deep = RunCli({"analyze", "--depth", "16", file});
        EXPECT_EQ(deep.ExitStatus, 0);
        EXPECT_EQ(deep.Out, kIdListing);
        EXPECT_EQ(deep.Err, "");
        const TCliRun eight = RunCli({"analyze", file});
        EXPECT_EQ(eight.ExitStatus, 0);
        EXPECT_EQ(eight.Out, kReducedListing);
        EXPECT_EQ(eight.Err, "tintora-cli: " + file +
                                 ": note: 16-bit samples reduced to 8 bits: 3 distinct values "
                                 "became 2; --depth 16 counts them as stored\n");
        // A count alone, and a set, say it too.
        EXPECT_EQ(RunCli({"analyze", "--top", "0", file}).Err, eight.Err);
        EXPECT_EQ(RunCli({"analyze", "--merge", file}).Err, eight.Err);
    }
    // Values that reduce without a loss (multiples of 257) give no note.
    const std::string exact = dir.Write("exact.png", GreyPng16({257, 514, 65535}));
    const TCliRun run = RunCli({"analyze", exact});
    EXPECT_EQ(run.Out, "Numer of distinct colours: 3\n\n(1, 1, 1): 1\n(2, 2, 2): 1\n(255, 255, 255): 1\n");
    EXPECT_EQ(run.Err, "");
}

// palette has no --depth: it chooses from the 8-bit colours, as from an
// 8-bit picture of the reduced values, and gives no note that points to
// --depth 16.
TEST(CliDepth, APaletteOfSixteenBitSamplesIsChosenFromTheirEightBitColours) {
    TScratchDir dir;
    const std::string wide = dir.Write("ids.png", GreyPng16(kIds));
    pngtest::PixelPng reduced;
    reduced.Width = static_cast<std::uint32_t>(kIds.size());
    reduced.Height = 1;
    reduced.ColourType = 0;
    reduced.Samples = {{101, 101, 102, 101, 101, 102}};
    const std::string narrow = dir.Write("reduced.png", reduced.File());
    for (const char* colours : {"1", "2"}) {
        SCOPED_TRACE(colours);
        const TCliRun run = RunCli({"palette", "-k", colours, wide});
        EXPECT_EQ(run.ExitStatus, 0);
        EXPECT_EQ(run.Out, RunCli({"palette", "-k", colours, narrow}).Out);
        EXPECT_EQ(run.Err, "");
    }
}

TEST(CliDepth, MachineFormatsCarrySixteenBitNumbersAndSayTheirDepth) {
    TScratchDir dir;
    const std::string file = dir.Write("ids.png", GreyPng16(kIds));
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--format", "csv", file}).Out,
              "red,green,blue,hex,count\n26001,26001,26001,#659165916591,3\n"
              "26002,26002,26002,#659265926592,1\n26258,26258,26258,#669266926692,2\n");
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--format", "json", "--sort", "count", "--top",
                      "1", file})
                  .Out,
              "{\"file\": \"" + file +
                  "\", \"depth\": 16, \"distinct_colours\": 3, \"colours\": [\n"
                  "{\"red\": 26001, \"green\": 26001, \"blue\": 26001, \"hex\": "
                  "\"#659165916591\", \"count\": 3}\n]}\n");
    const TCliRun svg = RunCli({"analyze", "--depth", "16", "--format", "svg", file});
    EXPECT_NE(svg.Out.find("#659165916591: 3 pixels, 50.00 %"), std::string::npos) << svg.Out;
    EXPECT_NE(svg.Out.find("fill=\"#656565\""), std::string::npos) << "drawn in 8 bits";
    // A palette holds 8-bit colours: refused before any file is read.
    const TCliRun gpl = RunCli({"analyze", "--depth", "16", "--format", "gpl", file});
    EXPECT_EQ(gpl.ExitStatus, 2);
    EXPECT_NE(gpl.Err.find("GIMP palette, whose colours are 8-bit"), std::string::npos) << gpl.Err;
    EXPECT_EQ(RunCli({"analyze", "--depth", "12", file}).ExitStatus, 2);
}

// Alpha at 16 bits, colours of three samples, and pixels left out by their
// alpha.
TEST(CliDepth, SixteenBitColourAndAlphaTakeTheListingsOptions) {
    TScratchDir dir;
    pngtest::PixelPng rgba;
    rgba.Width = 3;
    rgba.Height = 1;
    rgba.Depth = 16;
    rgba.ColourType = 6;
    rgba.Samples = {{1, 2, 3, 65535, 1, 2, 3, 0, 65535, 0, 258, 1}};
    const std::string file = dir.Write("rgba.png", rgba.File());
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--alpha", file}).Out,
              "Numer of distinct colours: 3\n\n(1, 2, 3, 65535): 1\n(1, 2, 3, 0): 1\n"
              "(65535, 0, 258, 1): 1\n");
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--skip-transparent", file}).Out,
              "Numer of distinct colours: 2\n\n(1, 2, 3): 1\n(65535, 0, 258): 1\n");
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--alpha", "--format", "csv", file}).Out,
              "red,green,blue,alpha,hex,count\n1,2,3,65535,#000100020003,1\n"
              "1,2,3,0,#000100020003,1\n65535,0,258,1,#FFFF00000102,1\n");
}

// An 8-bit picture at --depth 16 is its values x 257, so that a set of 8-
// and 16-bit masks is counted on one scale; it costs nothing it did not.
TEST(CliDepth, EightBitPicturesComeInTimes257AndMergeWithSixteenBitOnes) {
    TScratchDir dir;
    const std::string bmp = dir.Write("a.bmp", Bmp24({{kRed, kRed, 0xFF656565}}));
    const std::string png = dir.Write("ids.png", GreyPng16(kIds));
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", bmp}).Out,
              "Numer of distinct colours: 2\n\n(65535, 0, 0): 2\n(25957, 25957, 25957): 1\n");
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--merge", png, bmp}).Out,
              "Numer of distinct colours: 5\n\n"
              "(26001, 26001, 26001): 3\n(26002, 26002, 26002): 1\n(26258, 26258, 26258): 2\n"
              "(65535, 0, 0): 2\n(25957, 25957, 25957): 1\n");
    // A palette picture, counted by its indices or by its pixels.
    pngtest::PixelPng palette;
    palette.Width = 3;
    palette.Height = 1;
    palette.Depth = 8;
    palette.ColourType = 3;
    palette.Plte = pngtest::Bytes({0x65, 0x65, 0x65, 255, 0, 0});
    palette.Samples = {{0, 1, 0}};
    const std::string mask = dir.Write("mask.png", palette.File());
    for (const char* indices : {"on", "off"}) {
        EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--palette-indices", indices, mask}).Out,
                  "Numer of distinct colours: 2\n\n(25957, 25957, 25957): 2\n(65535, 0, 0): 1\n")
            << indices;
    }
    const TCliRun many = RunCli({"analyze", "--depth", "16", "--format", "json", png, bmp});
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = many.Out.find("\"depth\": 16", at)) != std::string::npos; ++at) {
        ++lines;
    }
    EXPECT_EQ(lines, 2u) << many.Out;
}

// The tables of a set at 16 bits: ids 1 apart (26001, 26002) and 257 apart
// (26258) are classes of their own, in a PNG and a TIFF; an 8-bit picture
// comes in at x 257 (101 is 25957, no id); 40000 is met in the last file
// only.
class CliDepthTables : public testing::Test {
protected:
    void SetUp() override {
        files_ = {dir_.Write("ids.png", GreyPng16(kIds)),
                  dir_.Write("ids.tif", GreyTiff16({26002, 26002, 26001}, false)),
                  dir_.Write("a.bmp", Bmp24({{kRed, 0xFF656565}})),
                  dir_.Write("last.png", GreyPng16({26001, 40000}))};
    }
    std::vector<std::string> Args(std::vector<std::string> args) const {
        args.insert(args.end(), files_.begin(), files_.end());
        return args;
    }
    TScratchDir dir_;
    std::vector<std::string> files_;
};

TEST_F(CliDepthTables, TheMatrixHasAColumnPerSixteenBitColour) {
    const std::string expected =
        "file,#659165916591,#659265926592,#669266926692,#FFFF00000000,#656565656565,"
        "#9C409C409C40\n" +
        files_[0] + ",3,1,2,0,0,0\n" + files_[1] + ",1,2,0,0,0,0\n" + files_[2] + ",0,0,0,1,1,0\n" +
        files_[3] + ",1,0,0,0,0,1\n";
    for (const char* jobs : {"1", "2"}) {
        const TCliRun run =
            RunCli(Args({"analyze", "--depth", "16", "--format", "matrix", "-j", jobs}));
        EXPECT_EQ(run.ExitStatus, 0) << run.Err;
        EXPECT_EQ(run.Out, expected) << "-j " << jobs;
        EXPECT_EQ(run.Err, "") << "nothing is reduced, so nothing is noted";
    }
    // Alpha at 16 bits, written last, tells colours apart.
    pngtest::PixelPng rgba;
    rgba.Width = 3;
    rgba.Height = 1;
    rgba.Depth = 16;
    rgba.ColourType = 6;
    rgba.Samples = {{1, 2, 3, 65535, 1, 2, 3, 0x8000, 65535, 0, 258, 1}};
    const std::string file = dir_.Write("rgba.png", rgba.File());
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--alpha", "--format", "matrix", file}).Out,
              "file,#000100020003FFFF,#0001000200038000,#FFFF000001020001\n" + file + ",1,1,1\n");
    EXPECT_EQ(RunCli({"analyze", "--depth", "16", "--format", "matrix", file}).Out,
              "file,#000100020003,#FFFF00000102\n" + file + ",2,1\n");
}

// 13 pixels. 26001: 5 of the 11 pixels of its 3 files; 26002: 3 of 9;
// 26258: 2 of 6; the rest 1 of 2. The median frequency is (5/11 + 1/2) / 2
// = 21/44, so 26001 weighs 231/220, 26002 and 26258 63/44, the rest 21/22.
TEST_F(CliDepthTables, ClassesAreSixteenBitColoursInEachShape) {
    const TCliRun text = RunCli(Args({"classes", "--depth", "16"}));
    EXPECT_EQ(text.ExitStatus, 0) << text.Err;
    EXPECT_EQ(text.Out,
              "Classes: 6 colours in 4 files, 13 pixels\n"
              "(26001, 26001, 26001): 5 pixels, share 0.384615, in 3 files, weight 1.050000\n"
              "(26002, 26002, 26002): 3 pixels, share 0.230769, in 2 files, weight 1.431818\n"
              "(26258, 26258, 26258): 2 pixels, share 0.153846, in 1 file, weight 1.431818\n"
              "(65535, 0, 0): 1 pixel, share 0.076923, in 1 file, weight 0.954545\n"
              "(25957, 25957, 25957): 1 pixel, share 0.076923, in 1 file, weight 0.954545\n"
              "(40000, 40000, 40000): 1 pixel, share 0.076923, in 1 file, weight 0.954545\n");
    EXPECT_EQ(RunCli(Args({"classes", "--depth", "16", "--format", "csv", "--alpha", "--sort",
                           "count", "--top", "2"}))
                  .Out,
              "red,green,blue,alpha,hex,pixels,share,in_files,weight\n"
              "26001,26001,26001,65535,#659165916591,5,0.384615,3,1.050000\n"
              "26002,26002,26002,65535,#659265926592,3,0.230769,2,1.431818\n");
    const nlohmann::json json =
        nlohmann::json::parse(RunCli(Args({"classes", "--depth", "16", "--format", "json"})).Out);
    EXPECT_EQ(json["depth"], 16);
    EXPECT_EQ(json["file_count"], 4);
    EXPECT_EQ(json["pixels"], 13);
    EXPECT_EQ(json["distinct_colours"], 6);
    EXPECT_EQ(json["classes"][5],
              nlohmann::json::parse("{\"red\": 40000, \"green\": 40000, \"blue\": 40000, "
                                    "\"hex\": \"#9C409C409C40\", \"pixels\": 1, \"share\": "
                                    "0.076923, \"in_files\": 1, \"weight\": 0.954545}"));
    // At 8 bits 26001 and 26002 are one class, and the note says so.
    const TCliRun eight = RunCli(Args({"classes", "--format", "csv"}));
    EXPECT_EQ(eight.Out.substr(0, eight.Out.find('\n', 49) + 1),
              "red,green,blue,hex,pixels,share,in_files,weight\n"
              "101,101,101,#656565,9,0.692308,4,0.722222\n");
    EXPECT_NE(eight.Err.find(files_[0] + ": note: 16-bit samples reduced"), std::string::npos)
        << eight.Err;
}

// A TIFF's pages, of one depth or of both: every pixel of every page
// counted once, at either depth.
TEST(CliDepth, EveryPageOfATiffIsCountedOnceAtEitherDepth) {
    TScratchDir dir;
    fixtures::TTiffPage eight;
    eight.Width = 2;
    eight.Height = 1;
    eight.Photometric = PHOTOMETRIC_RGB;
    eight.Samples = {255, 0, 0, 255, 0, 0};
    fixtures::TTiffPage blue = eight;
    blue.Samples = {255, 0, 0, 0, 0, 255};
    fixtures::TTiffPage sixteen = eight;
    sixteen.BitsPerSample = 16;
    sixteen.Samples = {65535, 0, 0, 26001, 26001, 26001};
    const std::string pages = dir.Write("pages.tif", Text(fixtures::TiffBytes({eight, blue})));
    EXPECT_EQ(RunCli({"analyze", "--frames", "all", pages}).Out,
              "Numer of distinct colours: 2 (4 pixels in 2 frames)\n\n(255, 0, 0): 3\n(0, 0, 255): 1\n");
    const std::string mixed =
        dir.Write("mixed.tif", Text(fixtures::TiffBytes({eight, sixteen, blue})));
    EXPECT_EQ(RunCli({"analyze", "--frames", "all", "--depth", "16", mixed}).Out,
              "Numer of distinct colours: 3 (6 pixels in 3 frames)\n\n(65535, 0, 0): 4\n"
              "(26001, 26001, 26001): 1\n(0, 0, 65535): 1\n");
    const TCliRun reduced = RunCli({"analyze", "--frames", "all", mixed});
    EXPECT_EQ(reduced.Out,
              "Numer of distinct colours: 3 (6 pixels in 3 frames)\n\n(255, 0, 0): 4\n"
              "(101, 101, 101): 1\n(0, 0, 255): 1\n");
    EXPECT_EQ(reduced.Err, "") << "nothing merged";
}

// Saved 16-bit results merge into what analyze --merge --depth 16 writes,
// as JSON or .npz; results of the other depth are refused by name.
TEST(CliDepth, SavedResultsMergeAtTheirDepthAndNeverMixDepths) {
    TScratchDir dir;
    const std::string png = dir.Write("ids.png", GreyPng16(kIds));
    const std::string bmp = dir.Write("a.bmp", Bmp24({{kRed, 0xFF656565}}));
    const std::string whole =
        RunCli({"analyze", "--depth", "16", "--merge", "--format", "json", png, bmp}).Out;
    const std::string first =
        dir.Write("1.json", RunCli({"analyze", "--depth", "16", "--format", "json", png}).Out);
    const std::string second = dir.Write(
        "2.npz", RunCli({"analyze", "--depth", "16", "--merge", "--format", "npz", bmp}).Out);
    const TCliRun merged = RunCli({"merge", "--format", "json", first, second});
    EXPECT_EQ(merged.ExitStatus, 0) << merged.Err;
    EXPECT_EQ(merged.Out, whole);
    const std::string eightBit =
        dir.Write("8.json", RunCli({"analyze", "--format", "json", bmp}).Out);
    for (const auto& [files, refused] :
         {std::pair{std::vector<std::string>{"merge", first, eightBit}, eightBit},
          std::pair{std::vector<std::string>{"merge", eightBit, second}, second}}) {
        const TCliRun run = RunCli(files);
        EXPECT_EQ(run.ExitStatus, 5);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind("tintora-cli: " + refused + ": ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find("does not merge with the"), std::string::npos) << run.Err;
    }
    const TCliRun gpl = RunCli({"merge", "--format", "gpl", first});
    EXPECT_EQ(gpl.ExitStatus, 5);
    EXPECT_NE(gpl.Err.find("GIMP palette"), std::string::npos) << gpl.Err;
}

// A 16-bit result is held to the rules of its depth, by file and place.
TEST(CliDepth, BrokenSixteenBitResultsAreRefusedByTheirRule) {
    TScratchDir dir;
    const std::string good = dir.Write(
        "good.json",
        RunCli({"analyze", "--depth", "16", "--format", "json", dir.Write("a.png", GreyPng16(kIds))})
            .Out);
    const auto result = [](const std::string& members) {
        return "{\"file\": \"x\", " + members + "}\n";
    };
    const std::string colour =
        "{\"red\": 26001, \"green\": 1, \"blue\": 2, \"hex\": \"#659100010002\", \"count\": 5}";
    const struct {
        const char* Name;
        std::string Text;
        const char* Rule;
    } cases[] = {
        {"depth after colours", result("\"distinct_colours\": 0, \"colours\": [], \"depth\": 16"),
         "\"depth\" follows \"colours\""},
        {"depth 12", result("\"depth\": 12, \"distinct_colours\": 0, \"colours\": []"),
         "\"depth\" is 12, not 8 or 16"},
        {"8-bit hex", result("\"depth\": 16, \"distinct_colours\": 1, \"colours\": [" +
                             std::string(colour).replace(46, 13, "#650102") + "]"),
         "\"hex\" is not #RRRRGGGGBBBB"},
        {"red past 65535", result("\"depth\": 16, \"distinct_colours\": 1, \"colours\": [" +
                                  std::string(colour).replace(8, 5, "65536") + "]"),
         "\"red\" is 65536, not 0 to 65535"},
        {"colour twice", result("\"depth\": 16, \"distinct_colours\": 2, \"colours\": [" +
                                colour + ", " + colour + "]"),
         "a colour is listed twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string broken = dir.Write("broken.json", c.Text);
        const TCliRun run = RunCli({"merge", broken});
        EXPECT_EQ(run.ExitStatus, 5);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(run.Err.rfind("tintora-cli: " + broken + ": line 1, column ", 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(c.Rule), std::string::npos) << run.Err;
    }
    // The same colour, whole, is taken.
    const std::string whole =
        dir.Write("whole.json", result("\"depth\": 16, \"distinct_colours\": 1, \"colours\": [" +
                                       colour + "]"));
    EXPECT_EQ(RunCli({"merge", good, whole}).ExitStatus, 0);
}

// check --depth 16: allowed colours at 16 bits (#RRRRGGGGBBBB lines, 8-bit
// ones at x 257, a 16-bit result), strays reported with their 16-bit
// values, first pixel and box, and shown by an overlay; at 8 bits, a
// 16-bit line or result is refused by its rule.
TEST(CliDepth, CheckComparesSixteenBitLabelsWithSixteenBitPalettes) {
    TScratchDir dir;
    // 26002, one above the allowed 26001, in two opposite corners.
    pngtest::PixelPng labels;
    labels.Width = 4;
    labels.Height = 3;
    labels.Depth = 16;
    labels.ColourType = 0;
    labels.Samples = {{26002, 26001, 26001, 26258},
                      {26001, 26001, 26001, 26001},
                      {26001, 26001, 26001, 26002}};
    const std::string png = dir.Write("ids.png", labels.File());
    const std::string bmp = dir.Write("a.bmp", Bmp24({{kRed, 0xFF656565}}));
    const std::string palette = dir.Write("labels.txt", "#659165916591\n#669266926692\n#FF0000\n");
    const std::string overlays = (dir.Path() / "overlays").string();
    const TCliRun run =
        RunCli({"check", "--depth", "16", "--overlay", overlays, "--allowed", palette, png, bmp});
    EXPECT_EQ(run.ExitStatus, 1) << run.Err;
    EXPECT_EQ(run.Out, png +
                           ": #659265926592 (26002, 26002, 26002): 2 pixels, first at x 0, y 0, "
                           "in x 0..3, y 0..2\n" +
                           bmp +
                           ": #656565656565 (25957, 25957, 25957): 1 pixel, first at x 1, y 0, "
                           "in x 1..1, y 0..0\n");
    EXPECT_EQ(run.Err, "");
    // The strays found at 16 bits in the signal colour, the labels allowed
    // at 16 bits dimmed from their 8-bit levels (101 and 102: 64 + v / 4).
    EXPECT_EQ(RunCli({"analyze", overlays + "/ids.overlay.png"}).Out,
              "Numer of distinct colours: 2\n\n(255, 0, 255): 2\n(89, 89, 89): 10\n");
    EXPECT_EQ(RunCli({"check", "--depth", "16", "--format", "json", "--allowed", palette, png}).Out,
              "{\"file\": \"" + png +
                  "\", \"depth\": 16, \"stray_colours\": [{\"red\": 26002, \"green\": 26002, "
                  "\"blue\": 26002, \"hex\": \"#659265926592\", \"count\": 2, \"x\": 0, \"y\": 0, "
                  "\"x0\": 0, \"y0\": 0, \"x1\": 3, \"y1\": 2}]}\n");
    // The picture's own result allows every one of its labels.
    const std::string result =
        dir.Write("ids.json", RunCli({"analyze", "--depth", "16", "--format", "json", png}).Out);
    EXPECT_EQ(RunCli({"check", "--depth", "16", "--allowed", result, png}).ExitStatus, 0);
    // At 8 bits: 16-bit colours are no colours of the palette, and the
    // picture's reduction is noted.
    const TCliRun line = RunCli({"check", "--allowed", palette, png});
    EXPECT_EQ(line.ExitStatus, 5);
    EXPECT_EQ(line.Err, "tintora-cli: " + palette +
                            ": line 1: #RRRRGGGGBBBB is a 16-bit colour: check with --depth 16\n");
    const TCliRun fromResult = RunCli({"check", "--allowed", result, png});
    EXPECT_EQ(fromResult.ExitStatus, 5);
    EXPECT_NE(fromResult.Err.find("is taken only with --depth 16"), std::string::npos)
        << fromResult.Err;
    const TCliRun eight =
        RunCli({"check", "--allowed", dir.Write("eight.txt", "#656565\n#666666\n"), png});
    EXPECT_EQ(eight.ExitStatus, 0);
    EXPECT_EQ(eight.Out, "");
    EXPECT_NE(eight.Err.find(": note: 16-bit samples reduced to 8 bits: 3 distinct values became 2"),
              std::string::npos)
        << eight.Err;
}

TEST(CliDepth, InfoSaysWhenAPictureHoldsSixteenBitSamples) {
    TScratchDir dir;
    for (const std::string& file : {dir.Write("ids.png", GreyPng16(kIds)),
                                    dir.Write("ids.tif", GreyTiff16(kIds, false))}) {
        SCOPED_TRACE(file);
        const TCliRun run = RunCli({"info", file});
        EXPECT_EQ(run.ExitStatus, 0);
        EXPECT_NE(run.Out.find("\nSamples: 16-bit (counted as stored with --depth 16, reduced to "
                               "8 bits without it)\n"),
                  std::string::npos)
            << run.Out;
        EXPECT_NE(run.Out.find("\nSamples\tstring\t16-bit\n"), std::string::npos) << run.Out;
    }
    const TCliRun eight = RunCli({"info", dir.Write("a.bmp", Bmp24({{kRed}}))});
    EXPECT_EQ(eight.Out.find("Samples"), std::string::npos) << eight.Out;
}

}  // namespace
}  // namespace tintora::cli_test
