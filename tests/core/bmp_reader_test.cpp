// The bitmap reader's protocol: header log, questions and notices with their
// code positions, what a refusal leaves behind, and the parameter list.
#include <gtest/gtest.h>

#include "platform/exceptions.h"
#include "tests/core/bmp_test_support.h"

namespace tintora {
namespace {

using namespace bmptest;

// A 2 x 2 24-bit picture, resolutions 2835 and 5670 pixels per metre.
BmpRecipe Small24() {
    // Each stored line is 8 bytes: two 3-byte pixels, then two filler bytes to reach a multiple of
    // four. The pixel bytes run 1 to 12 without repeats, so a wrong line, channel order or step
    // shows up in the decoded value. With a positive height the second stored line, 7 to 12,
    // becomes the top row.
    BmpRecipe recipe;
    recipe.Width = 2;
    recipe.Height = 2;
    recipe.BitCount = 24;
    recipe.Pixels = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
    return recipe;
}

// The numbers follow from the recipe. The file has 54 header bytes plus 16 pixel bytes, so Size is
// 70 and the size error is 70 - 54 - 16 = 0. A ClrUsed of 0 at 24 bits is logged as a palette
// length of 2^24 = 16777216. The line width is 16 / 2 = 8, and it is the one entry with emphasis.
TEST(BmpReader, LogsTheTwentyHeaderLinesWithoutEmphasis) {
    BmpRecipe recipe = Small24();
    recipe.XPels = 2835;
    recipe.YPels = 5670;
    // No colour table goes with this value; the reader is expected to log it just as it is stored.
    recipe.ClrImportant = 7;
    Recorder r;
    r.Load(BuildBmp(recipe));
    const std::vector<std::pair<std::string, bool>> expected = {
        {"Type: 19778; chrs->BM", false},
        {"Size: 70", false},
        {"OffBits: 54", false},
        {"", false},
        {"Size: 40", false},
        {"Width: 2", false},
        {"Height: 2", false},
        {"-> Sign indicating a bottom-up DIB", false},
        {"Planes: 1", false},
        {"BitCount: 24", false},
        {"Compression: 0", false},
        {"SizeImage: 16", false},
        {"-> File Size Error: 0", false},
        {"XPels: 2835", false},
        {"-> Pixels per inch: 72", false},
        {"YPels: 5670", false},
        {"-> Pixels per inch: 144", false},
        {"ClrUsed: 0", false},
        {"-> Palette Length: 16777216", false},
        {"ClrImportant: 7", false},
        {"-> Line width: 8", true},
    };
    // Comparing the whole vectors fixes order, text and emphasis together. Other tests pick log
    // lines by index, such as 7, 12, 14 and 16, so inserting a line means changing those too.
    EXPECT_EQ(r.LogLines, expected);
}

// The conversion is pixels per metre times 0.0254, cut toward zero: 2835 gives 72.009 and so 72.
// Done exactly, 5000 would give 127, yet 126 is expected, and -5000 mirrors it as -126 rather than
// -127.
TEST(BmpReader, PixelsPerInchTruncateTheExtendedProduct) {
    // 5000 and 10000 land just below a whole number in extended precision;
    // a double product would round them up to it before the truncation.
    const struct {
        std::int32_t PerMetre;
        const char* Line;
    } cases[] = {
        {2835, "-> Pixels per inch: 72"},   {5000, "-> Pixels per inch: 126"},
        {10000, "-> Pixels per inch: 253"}, {-5000, "-> Pixels per inch: -126"},
        {0, "-> Pixels per inch: 0"},
    };
    for (const auto& c : cases) {
        BmpRecipe recipe = Small24();
        // Both axes get the same value, which checks the two conversions with one expected line
        // and keeps the resolutions from differing.
        recipe.XPels = c.PerMetre;
        recipe.YPels = c.PerMetre;
        Recorder r;
        r.Load(BuildBmp(recipe));
        // The assertion stops the test before index 16 is read from a log that is too short.
        ASSERT_GE(r.LogLines.size(), 17u) << c.PerMetre;
        EXPECT_EQ(r.LogLines[14].first, c.Line) << "horizontal, " << c.PerMetre;
        EXPECT_EQ(r.LogLines[16].first, c.Line) << "vertical, " << c.PerMetre;
    }
}

// The size error is unsigned 32-bit: 70 - 54 - 100 = -84, which wraps to 4294967296 - 84 =
// 4294967212. The log shows the height with its sign, while the "Height" parameter holds the
// absolute value and "DIB Type" carries the direction.
TEST(BmpReader, LogsTopDownSignAndWrappedSizeError) {
    BmpRecipe recipe = Small24();
    recipe.Height = -2;
    recipe.SizeImage = 100;  // more than the file holds: the difference wraps
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_GE(r.LogLines.size(), 13u);
    EXPECT_EQ(r.LogLines[6].first, "Height: -2");
    EXPECT_EQ(r.LogLines[7].first, "-> Sign indicating a top-down DIB");
    EXPECT_EQ(r.LogLines[12].first, "-> File Size Error: 4294967212");
    EXPECT_EQ(r.Param("DIB Type")->StrVal, "top-down");
    EXPECT_EQ(r.Param("Height")->IntVal, 2);
}

// Recorder's constructor switches logging on and installs a receiver, so the flag has to be
// cleared afterwards. The receiver stays in place, which means that only DoLog can be keeping the
// lines back; the picture must still be decoded.
TEST(BmpReader, NothingIsLoggedWhileDoLogIsFalse) {
    Recorder r;
    r.Importer.DoLog = false;
    r.Load(BuildBmp(Small24()));
    EXPECT_TRUE(r.LogLines.empty());
    EXPECT_EQ(r.Image().size(), 2u);
}

// An 8-bit file brings in the "Palette type" entry, which the 24-bit files in this suite do not
// produce. Both resolutions keep the recipe's default of 2835, so no question about scaling
// interrupts the load.
TEST(BmpReader, CompleteLoadListsParametersInOrderWithTheirKinds) {
    BmpRecipe recipe;
    recipe.Width = 3;
    recipe.Height = 1;
    recipe.BitCount = 8;
    recipe.ClrUsed = 2;
    recipe.ClrImportant = 1;
    recipe.Palette = QuadPalette({0xFF0000, 0x00FF00});
    // Three one-byte palette indexes and one filler byte make up the single 4-byte line.
    recipe.Pixels = {0, 1, 0, 0};
    Recorder r;
    r.Load(BuildBmp(recipe));
    EXPECT_TRUE(r.Questions.empty());
    // A row gives a value only in the field that matches its Kind. The other two stay empty or
    // zero, and the loop checks them as well, so a value stored in the wrong field is caught.
    struct Expected {
        const char* Key;
        TValueKind Kind;
        std::string Str;
        std::int32_t Int;
        double Real;
    };
    const Expected expected[] = {
        {"Header", vkString, "BITMAPINFOHEADER", 0, 0},
        {"Palette type", vkString, "RGBQuad", 0, 0},
        {"File Size", vkReal, "", 0, 14 + 40 + 8 + 4},
        {"Image Size", vkReal, "", 0, 4},
        {"Width", vkInteger, "", 3, 0},
        {"Height", vkInteger, "", 1, 0},
        {"DIB Type", vkString, "bottom-up", 0, 0},
        {"Bits per pixel", vkInteger, "", 8, 0},
        {"Compression", vkReal, "", 0, 0},
        {"Decompression Algorithm", vkString, "Uncompressed", 0, 0},
        {"Horizontal resolution", vkReal, "", 0, 2835 * 0.0254},
        {"Vertical resolution", vkReal, "", 0, 2835 * 0.0254},
        {"Palette Length", vkReal, "", 0, 2},
        {"Important Colours", vkReal, "", 0, 1},
    };
    // This has to be fatal, since the loop below indexes ParamData by the length of the expected
    // table.
    ASSERT_EQ(r.Importer.ParamData.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TKeyValSIR& p = r.Importer.ParamData[i];
        SCOPED_TRACE(expected[i].Key);
        EXPECT_EQ(p.Key, expected[i].Key);
        EXPECT_EQ(p.Kind, expected[i].Kind);
        EXPECT_EQ(p.StrVal, expected[i].Str);
        EXPECT_EQ(p.IntVal, expected[i].Int);
        // The resolutions are products such as 2835 * 0.0254, so they are compared with a
        // tolerance of a few units in the last place instead of bit for bit.
        EXPECT_DOUBLE_EQ(p.RealVal, expected[i].Real);
    }
    // Indexes 0, 1, 0 pick red, green, red from the table, each with the alpha byte set to 255.
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFFFF0000, 0xFF00FF00, 0xFFFF0000}));
}

// One question per row: a file that provokes it, the exact text and code
// position, and what a refusal leaves in ParamData.
struct QuestionCase {
    // Becomes the last part of the generated test name, so it must be unique in the suite and hold
    // only letters, digits and underscores.
    const char* Name;
    // Changes the Small24 recipe before the file is built. Sizes and offsets left unset are worked
    // out afterwards and so fit the changed recipe.
    std::function<void(BmpRecipe&)> Mutate;
    std::string Message;
    std::string CodePos;
    // The full list in order, not a subset: a key recorded earlier or later than expected fails
    // the case.
    std::vector<std::string> KeysAfterRefusal;
};

class BmpQuestion : public ::testing::TestWithParam<QuestionCase> {};

// The same bytes are loaded three times: with every question accepted, with only the question
// under test refused, and with no handler at all. The first run checks text and position, the
// second what is left behind, the third that the load aborts.
TEST_P(BmpQuestion, IsAskedVerbatimAndRefusalStopsTheLoad) {
    const QuestionCase& c = GetParam();
    BmpRecipe recipe = Small24();
    c.Mutate(recipe);
    const Bytes bytes = BuildBmp(recipe);

    Recorder yes;
    yes.Load(bytes);
    ASSERT_FALSE(yes.Questions.empty());
    // Looks the question up by its text because consenting lets the load go on, and one file may
    // raise several questions.
    const auto asked = std::find_if(yes.Questions.begin(), yes.Questions.end(),
                                    [&](const Question& q) { return q.Message == c.Message; });
    ASSERT_NE(asked, yes.Questions.end()) << "first question: " << yes.Questions[0].Message;
    EXPECT_EQ(asked->CodePos, c.CodePos);
    EXPECT_TRUE(asked->CanTryProceed);

    Recorder no;
    // Accepts every question but the one under test, so the load gets as far as that one before it
    // is refused.
    no.Answer = [&](const Question& q) { return q.Message != c.Message; };
    no.Load(bytes);
    // Questions are recorded in the order asked, so the refused one being last proves that the
    // load stopped there.
    EXPECT_EQ(no.Questions.back().Message, c.Message) << "nothing may be asked after a refusal";
    EXPECT_EQ(no.ParamKeys(), c.KeysAfterRefusal);
    if (c.CodePos == "SelvaneImageImporter.ReadBMP") {
        // The default masks come after the map is sized: its zero rows stay.
        ASSERT_EQ(no.Image().size(), 2u);
        // The rows already have their full width of 2, with all pixels still zero.
        EXPECT_EQ(no.Image()[0], TPixelRow(2, 0));
    } else if (c.CodePos != "SelvaneImageImporter.LoadBMP") {
        // Refusals inside ReadBMP come before the map is sized, so no rows exist yet. The
        // resolution question, at the LoadBMP position, is left out of this check because it comes
        // after all parameters have been recorded.
        EXPECT_TRUE(no.Image().empty());
    }

    // With no handler the first question ends the whole load silently.
    TSelvaneImageImporter silent;
    // OnError is unset here, so there is nobody to consent. The load leaves through EAbort instead
    // of returning as it does after a refusal.
    EXPECT_THROW(silent.LoadImage(WriteTempFile(bytes), iftBMP), EAbort);
}

// The thirteen keys of a 24-bit load that ran to its last parameter. "Palette type" is absent,
// unlike in the 8-bit list above.
const std::vector<std::string> kAllKeys = {"Header",
                                           "File Size",
                                           "Image Size",
                                           "Width",
                                           "Height",
                                           "DIB Type",
                                           "Bits per pixel",
                                           "Compression",
                                           "Decompression Algorithm",
                                           "Horizontal resolution",
                                           "Vertical resolution",
                                           "Palette Length",
                                           "Important Colours"};

// Each row changes as little as needed to raise its question. 0x4142 appears in decimal as 16706,
// and an image size of 15 cannot be shared evenly by two lines. The texts, including their odd
// spacing and the mix of Swedish and English, are compared exactly, so any change of wording in
// the importer has to be made here too.
INSTANTIATE_TEST_SUITE_P(
    Questions, BmpQuestion,
    ::testing::Values(
        QuestionCase{"FileType",
                     [](BmpRecipe& s) { s.Type = 0x4142; },
                     "Filen identifierar sig inte om en bitmappsbild (utan som typen 16706) . "
                     "Vill du ändå försöka läsa den?",
                     "ReadBMP",
                     {}},
        QuestionCase{"HeaderSize",
                     [](BmpRecipe& s) { s.HeaderSize = 56; },
                     "Filen uppger implicit att den inte använder BITMAPINFOHEADER, "
                     "BITMAPV4HEADER eller BITMAPV5HEADER, när filhuvudets storlek anges (56). "
                     "Vill du ändå försöka läsa den?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"MissingImageSize",
                     [](BmpRecipe& s) { s.SizeImage = 0; },
                     "Filen verkar sakna information om pixelmatrisens storlek (satt till 0). "
                     "Denna information kan emellertid återskapas. Vill du fortsätta att läsa "
                     "filen?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"BitDepth",
                     [](BmpRecipe& s) { s.BitCount = 2; },
                     "Filen uppger att den använder ett färgdjup (2) som inte stöds. Vill du "
                     "ändå försöka läsa den?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"Compression",
                     [](BmpRecipe& s) { s.Compression = 4; },
                     "Filen uppger att den använder en kompressionsmetod (4) som inte stöds. "
                     "Vill du ändå försöka läsa den?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"PaletteLength",
                     [](BmpRecipe& s) {
                         // A palette limit needs a palette depth. Eight bits allow 2^8 = 256
                         // entries, and 300 is over that.
                         s.BitCount = 8;
                         s.ClrUsed = 300;
                         // 300 entries of 4 bytes each, so the table really is as long as ClrUsed
                         // says and the pixel offset becomes 54 + 1200 = 1254.
                         s.Palette = Bytes(1200, 0);
                     },
                     "Palettens längd (300) är större än högsta tillåtna storlek på 256 B. Vill "
                     "du ändå försöka läsa den?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"RaggedImageSize",
                     [](BmpRecipe& s) { s.SizeImage = 15; },
                     "Det gick inte att säkert avgöra en bildlinjes storlek. Vill du ändå "
                     "försöka läsa filen?",
                     "ReadBMP",
                     {"Header"}},
        QuestionCase{"DefaultMasks",
                     [](BmpRecipe& s) { s.BitCount = 16; },
                     "The image has a bitdepth of 16, and thus needs a bitfield mask per colour "
                     "channel, but none was found. Do you want to try to use the default, and "
                     "most probable, masks?",
                     "SelvaneImageImporter.ReadBMP",
                     {"Header"}},
        QuestionCase{"Resolution", [](BmpRecipe& s) { s.YPels = 5670; },
                     "The horizontal and vertical resolutions of the picture differ. Do you want "
                     "to apply a linear scaling transformation to simulate this difference?",
                     "SelvaneImageImporter.LoadBMP", kAllKeys}),
    [](const ::testing::TestParamInfo<QuestionCase>& info) { return info.param.Name; });

// The type is stored low byte first, so 0x4142 lies in the file as 0x42, 0x41 and is logged as
// "BA". The log line is written before the question, whereas the "Header" parameter comes after
// it; refusing therefore leaves a log but no parameters.
TEST(BmpReader, FileTypeRefusalLeavesEverythingEmptyAndLogsTheTypeLetters) {
    BmpRecipe recipe = Small24();
    recipe.Type = 0x4142;  // "BA"
    Recorder r;
    r.AnswerAll(false);
    r.Load(BuildBmp(recipe));
    EXPECT_EQ(r.LogLines.at(0).first, "Type: 16706; chrs->BA");
    EXPECT_TRUE(r.Importer.ParamData.empty());
    EXPECT_TRUE(r.Image().empty());
}

// The size is rebuilt as file size minus pixel offset, 70 - 54 = 16, once the question has been
// accepted. The parameter and the line width both use the rebuilt value: 16 / 2 = 8 puts the top
// row at the second stored line.
TEST(BmpReader, RecoveredImageSizeIsLoggedAndUsed) {
    BmpRecipe recipe = Small24();
    recipe.SizeImage = 0;
    Recorder r;
    r.Load(BuildBmp(recipe));
    const std::pair<std::string, bool> corrected{"! SizeImage Corrected Value: 16", true};
    EXPECT_NE(std::find(r.LogLines.begin(), r.LogLines.end(), corrected), r.LogLines.end());
    EXPECT_EQ(r.Param("Image Size")->RealVal, 16);
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFF090807, 0xFF0C0B0A}));
}

// The size can be rebuilt only if the offset lies below the stated file size. Here both are 54, so
// the question is skipped and the size stays 0, giving a line distance of 0 / 2 = 0.
TEST(BmpReader, ImageSizeZeroWithOffsetPastFileSizeAsksNothingAndReadsOneLine) {
    BmpRecipe recipe = Small24();
    recipe.SizeImage = 0;
    recipe.FileSize = 54;  // bfOffBits is not below bfSize
    Recorder r;
    r.Load(BuildBmp(recipe));
    EXPECT_TRUE(r.Questions.empty());
    EXPECT_EQ(r.Param("Image Size")->RealVal, 0);
    // Line width 0: every row shows the first stored line.
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFF030201, 0xFF060504}));
    EXPECT_EQ(r.Image()[1], r.Image()[0]);
}

// A combination of depth and compression that the reader names but does not decode. Unlike a
// QuestionCase, it ends in a notice that cannot be answered with consent.
struct NoticeCase {
    const char* Name;
    std::uint16_t BitCount;
    std::uint32_t Compression;
    std::string Notice;
    const char* Algorithm;  // nullptr: the parameter is not added
};

// Adds nothing to the gtest base; it gives TEST_P a suite name tied to the NoticeCase parameter
// type.
class BmpNotice : public ::testing::TestWithParam<NoticeCase> {};

// Size, palette and resolutions are all consistent, so the compression field is the only thing
// left to complain about. Eight pixel bytes give two lines of 4 bytes, which suits 4 pixels at 8
// bits and also at 4 bits with filler.
TEST_P(BmpNotice, IsReportedAndTheLoadEndsWithItsParameters) {
    const NoticeCase& c = GetParam();
    BmpRecipe recipe;
    recipe.Width = 4;
    recipe.Height = 2;
    recipe.BitCount = c.BitCount;
    recipe.Compression = c.Compression;
    recipe.ClrUsed = 2;
    recipe.Palette = QuadPalette({0xFFFFFF, 0x123456});
    recipe.Pixels = Bytes(8, 0x11);
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Questions.size(), 2u);  // the compression question, then the notice
    EXPECT_EQ(r.Questions[1].Message, c.Notice);
    EXPECT_EQ(r.Questions[1].CodePos, "ReadBMP");
    // The recorder answers yes to this as well, but a notice only informs: the pixels stay zero
    // whatever the answer.
    EXPECT_FALSE(r.Questions[1].CanTryProceed);
    for (const TConstPixelRowRef row : r.Image()) EXPECT_EQ(row, TPixelRow(4, 0));
    // "Important Colours" is the last parameter of a full load, so finding it at the end shows
    // that the notice did not cut the load short.
    EXPECT_EQ(r.ParamKeys().back(), "Important Colours");
    const TKeyValSIR* algorithm = r.Param("Decompression Algorithm");
    if (c.Algorithm == nullptr) {
        EXPECT_EQ(algorithm, nullptr);
    } else {
        ASSERT_NE(algorithm, nullptr);
        EXPECT_EQ(algorithm->StrVal, c.Algorithm);
    }
}

// The algorithm name follows the compression number alone: compression 2 is listed as RLE4 even at
// 8 bits, where the notice calls the pair incompatible. Compression 5 has no name here, so the
// parameter is missing altogether.
INSTANTIATE_TEST_SUITE_P(
    Notices, BmpNotice,
    ::testing::Values(
        NoticeCase{"Rle8", 8, 1, "RLE8 not implemented", "RLE8"},
        NoticeCase{"Rle4", 4, 2, "RLE4 not implemented", "RLE4"},
        NoticeCase{"Compression2With8Bits", 8, 2,
                   "Filen uppger att den använder en kompressionsmetod (2) som inte är kompatibel "
                   "med bildens bitdjup (8). Bilden kan inte avkodas.",
                   "RLE4"},
        NoticeCase{"Compression5With4Bits", 4, 5,
                   "Filen uppger att den använder en kompressionsmetod (5) som inte är kompatibel "
                   "med bildens bitdjup (4). Bilden kan inte avkodas.",
                   nullptr}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return info.param.Name; });

// Differs from the notice cases in that the user hears nothing after consenting: one question, no
// notice, and a pixel left at 0 although the file holds the four bytes for it.
TEST(BmpReader, ThirtyTwoBitsWithOtherCompressionStaysZeroWithoutReport) {
    BmpRecipe recipe;
    recipe.BitCount = 32;
    recipe.Compression = 6;
    recipe.Pixels = {1, 2, 3, 4};
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Questions.size(), 1u);  // only the compression question
    EXPECT_EQ(r.Image()[0][0], 0u);
}

// Pixels packed half as densely along one axis are twice as large there, so that axis is doubled
// by repeating pixels. With 2835 across and 5670 down, 2 x 2 becomes 4 wide and 2 high; swapping
// the values gives 2 wide and 4 high.
TEST(BmpReader, ConsentToResolutionQuestionStretchesTheLowerResolutionAxis) {
    BmpRecipe recipe = Small24();
    recipe.YPels = 5670;
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Image().size(), 2u);
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFF090807, 0xFF090807, 0xFF0C0B0A, 0xFF0C0B0A}));
    // Scaling changes the pixels only; the parameter still reports the resolution stored in the
    // file.
    EXPECT_DOUBLE_EQ(r.Param("Horizontal resolution")->RealVal, 2835 * 0.0254);

    recipe.XPels = 5670;
    recipe.YPels = 2835;
    Recorder tall;
    tall.Load(BuildBmp(recipe));
    ASSERT_EQ(tall.Image().size(), 4u);
    EXPECT_EQ(tall.Image()[0].size(), 2u);
}

// The 12-byte header has no image size field, so even a well-formed file raises that question. The
// size is then rebuilt from the file: 14 + 12 + 6 = 32 bytes come before the pixels and the file
// is 36 long, leaving 4.
TEST(BmpReader, CoreHeaderReadsTripletsAndAsksForTheMissingImageSize) {
    BmpRecipe recipe;
    recipe.HeaderSize = 12;
    recipe.Width = 2;
    recipe.Height = 1;
    recipe.BitCount = 1;
    recipe.Palette = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60};  // two 3-byte entries
    // 0x40 is 01000000 in binary. Bits are read from the highest down, so the first pixel takes
    // entry 0 and the second entry 1.
    recipe.Pixels = {0x40, 0, 0, 0};
    Recorder r;
    r.Load(BuildBmp(recipe));
    ASSERT_EQ(r.Questions.size(), 1u);
    // The first 30 bytes are plain ASCII, so the cut cannot split a multi-byte Swedish letter.
    EXPECT_EQ(r.Questions[0].Message.substr(0, 30), "Filen verkar sakna information");
    EXPECT_EQ(r.ParamKeys()[0], "Header");
    EXPECT_EQ(r.Param("Header")->StrVal, "BITMAPCOREHEADER");
    EXPECT_EQ(r.Param("Palette type")->StrVal, "RGBTriple");
    EXPECT_EQ(r.Param("DIB Type")->StrVal, "bottom-up");
    EXPECT_EQ(r.Image()[0], (TPixelRow{0xFF302010, 0xFF605040}));
    // A triplet has no fourth byte; the reader fills it with 255, in line with the opaque alpha of
    // the decoded pixels.
    EXPECT_EQ(r.Importer.BmpPalette[0].rgbReserved, 255);
}

}  // namespace
}  // namespace tintora
