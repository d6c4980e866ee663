// The X bitmap reader on small files written by the tests: pixels, the
// name and definitions, the array declaration, the data collection, the log
// and the parameter list.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "platform/exceptions.h"
#include "xbm_test_support.h"

namespace tintora {
namespace {

using xbm_test::ByteRow;
using xbm_test::DefinitionParams;
using xbm_test::Lines;
using xbm_test::LoggingImporter;
using xbm_test::LogLine;
using xbm_test::Picture;
using xbm_test::TempFolder;
using xbm_test::XbmText;
using Params = std::vector<std::pair<std::string, std::int32_t>>;

TEST(XbmReader, SixteenByTwoGivesBitZeroLeftmostAndParametersInOrder) {
    TempFolder folder;
    // Sixteen pixels take two bytes, so 0xff and 0x00 fill the first row. In the second, 0x01 sets
    // bit 0, the leftmost pixel, and 0x80 sets bit 7 of the second byte, which is pixel 15.
    const std::string text = XbmText("pic", 16, 2, {"   0xff, 0x00, 0x01, 0x80};"});
    const std::string path = folder.Write("pic.xbm", text);

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{
                                            "########........",
                                            "#..............#",
                                        }));
    const TImageParamData& params = importer.ParamData;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_EQ(params[0].Key, "File Size");
    EXPECT_EQ(params[0].Kind, vkReal);
    EXPECT_EQ(params[0].RealVal, static_cast<double>(text.size()));
    EXPECT_EQ(params[1].Key, "File Size 2");
    EXPECT_EQ(params[1].Kind, vkInteger);
    EXPECT_EQ(params[1].IntVal, static_cast<std::int32_t>(text.size()));
    EXPECT_EQ(DefinitionParams(params), (Params{{"Width", 16}, {"Height", 2}}));
    for (std::size_t i = 1; i < params.size(); ++i) EXPECT_EQ(params[i].Kind, vkInteger);
}

TEST(XbmReader, EachRowStartsOnAFreshByte) {
    // Width 10: two bytes a row, of the second only bits 0 and 1 count.
    TempFolder folder;
    // Row 0 is 0x01, one black pixel at the left, and the low two bits of 0xff, "##". Row 1 is
    // 0xfe, one white and seven black, and 0x02, ".#". The six high bits of 0xff are skipped; a
    // reader that ran on would begin row 1 with them.
    const std::string path =
        folder.Write("ten.xbm", XbmText("ten", 10, 2, {"0x01, 0xff, 0xfe, 0x02};"}));

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{
                                            "#.......##",
                                            ".#######.#",
                                        }));
}

// The cases fit one rule: join the data lines without a break, take out each 0x in either case,
// then make a byte wherever two hex digits stand side by side. "0x123" becomes "123", and the
// pairs 12 and 23 share the 2. In "0x1, 0x02" the comma leaves the 1 without a partner, so 02 is
// the one byte.
TEST(XbmReader, AdjacentHexDigitsOfTheJoinedDataMakeOverlappingBytes) {
    const struct {
        const char* what;
        std::vector<std::string> data;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"two-digit values", {"0x12, 0x34};"}, {0x12, 0x34}},
        {"three digits give two pairs", {"0x123};"}, {0x12, 0x23}},
        {"a single digit gives nothing", {"0x1, 0x02};"}, {0x02}},
        {"values without a separator", {"0xff0x01};"}, {0xff, 0xf0, 0x01}},
        {"upper case digits and an upper case X", {"0XAB, 0xCd};"}, {0xab, 0xcd}},
        {"a pair split over two lines", {"0x1", "2, 0x34};"}, {0x12, 0x34}},
        {"removing 0x joins the digits around it", {"00x5f};"}, {0x05, 0x5f}},
        {"decimal values are read as hex pairs", {"12, 34};"}, {0x12, 0x34}},
        {"the brace line and the closing line are data", {"0x0f", "};", "aa"}, {0x0f, 0xaa}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        // At width 8 a byte fills a row, so a surplus byte would land in the spare row. Unless it
        // is 0xff it would change that row from black, the colour of rows that no data reaches.
        const int height = static_cast<int>(c.bytes.size()) + 1;  // one row left untouched
        const std::string path = folder.Write("d.xbm", XbmText("d", 8, height, c.data));

        TSelvaneImageImporter importer;
        importer.LoadImage(path);

        std::vector<std::string> expected;
        for (const std::uint8_t byte : c.bytes) expected.push_back(ByteRow(byte));
        expected.push_back("########");
        EXPECT_EQ(Picture(*importer.Image), expected);
    }
}

// The picture tells the two outcomes apart: opened data gives one black pixel a row, at the left
// from 0x01 and at the right from 0x80, while a declaration that is not accepted leaves both rows
// black. Case does not matter, but a const, a size in the brackets or a leading space is enough to
// make the match fail.
TEST(XbmReader, OnlyThePlainArrayDeclarationsOfTheNameOpenTheData) {
    const std::vector<std::string> collected = {"#.......", ".......#"};
    const std::vector<std::string> untouched = {"########", "########"};
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> picture;
    } cases[] = {
        {"static char, brace on the line", {"static char k_bits[] = {", "0x01, 0x80};"}, collected},
        {"static unsigned char", {"static unsigned char k_bits[] = {", "0x01, 0x80};"}, collected},
        {"declaration in capitals", {"STATIC CHAR K_BITS[] = {", "0x01, 0x80};"}, collected},
        {"brace on the next line, values with it",
         {"static char k_bits[] =", "{0x01, 0x80};"},
         collected},
        {"lines before the brace are not data",
         {"static char k_bits[] =", "0x7f, 0x7f,", "{ 0x01, 0x80};"},
         collected},
        {"values on the declaration line are not read",
         {"static char k_bits[] = { 0x01, 0x80 };"},
         untouched},
        {"const qualifier", {"static const char k_bits[] = {", "0x01, 0x80};"}, untouched},
        {"array of shorts", {"static short k_bits[] = {", "0x01, 0x80};"}, untouched},
        {"size between the brackets", {"static char k_bits[2] = {", "0x01, 0x80};"}, untouched},
        {"indented declaration", {" static char k_bits[] = {", "0x01, 0x80};"}, untouched},
        {"another name", {"static char other_bits[] = {", "0x01, 0x80};"}, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The two defines stay outside the table, so the picture is 8 by 2 in each case and its
        // pixels depend on the declaration alone.
        std::vector<std::string> lines = {"#define k_width 8", "#define k_height 2"};
        lines.insert(lines.end(), c.lines.begin(), c.lines.end());
        TempFolder folder;
        const std::string path = folder.Write("k.xbm", Lines(lines));

        TSelvaneImageImporter importer;
        importer.LoadImage(path);

        EXPECT_EQ(Picture(*importer.Image), c.picture);
    }
}

// The first define whose suffix fits sets the name, and from then on definitions are matched
// against it without regard to case. In the second case FOO_WIDTH 8 comes before there is a name
// and is lost; foo_height sets the name foo, so the later FOO_WIDTH 16 counts. Expected parameters
// are in file order, and a repeated one is listed twice while the picture takes the last value.
TEST(XbmReader, NameComesFromTheFirstFittingDefineAndDefinitionsFollowIt) {
    const struct {
        const char* what;
        std::vector<std::string> lines;
        Params params;
        std::int32_t height;
        std::int32_t width;
    } cases[] = {
        {"hot spot reported in file order",
         {"#define s_x_hot 3", "#define s_width 8", "#define s_height 1", "#define s_y_hot -2"},
         {{"X Hot Spot", 3}, {"Width", 8}, {"Height", 1}, {"Y Hot Spot", -2}},
         1,
         8},
        {"an upper-case suffix gives no name, but a known name matches in any case",
         {"#define FOO_WIDTH 8", "#define foo_height 1", "#define FOO_WIDTH 16"},
         {{"Height", 1}, {"Width", 16}},
         1,
         16},
        {"a define without a suffix leaves the name to a later line",
         {"#define VERSION 3", "#define v_width 4", "#define v_height 2"},
         {{"Width", 4}, {"Height", 2}},
         2,
         4},
        {"definitions of another name are ignored",
         {"#define foo_width 8", "#define bar_height 4", "#define foo_height 1"},
         {{"Width", 8}, {"Height", 1}},
         1,
         8},
        {"a repeated definition is reported twice and the later one counts",
         {"#define r_width 8", "#define r_height 1", "#define r_width 3"},
         {{"Width", 8}, {"Height", 1}, {"Width", 3}},
         1,
         3},
        {"spaces, sign and hexadecimal values",
         {"#define h_width    $10", "#define h_height 0x2", "#define h_x_hot +1",
          "#define h_y_hot -0x1"},
         {{"Width", 16}, {"Height", 2}, {"X Hot Spot", 1}, {"Y Hot Spot", -1}},
         2,
         16},
        {"a name of Latin-1 letters counts one character a byte",
         {"#define bl\xE5\xE4_width 5", "#define bl\xE5\xE4_height 1"},
         {{"Width", 5}, {"Height", 1}},
         1,
         5},
        {"a define that is not at the start of the line is no definition",
         {" #define i_width 8", "#define i_width 2", "#define i_height 1"},
         {{"Width", 2}, {"Height", 1}},
         1,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("n.xbm", Lines(c.lines));

        TSelvaneImageImporter importer;
        importer.LoadImage(path);

        EXPECT_EQ(DefinitionParams(importer.ParamData), c.params);
        std::int32_t height = -1, width = -1;
        GetPixmapSize(*importer.Image, height, width);
        EXPECT_EQ(height, c.height);
        if (c.height > 0) {
            EXPECT_EQ(width, c.width);
        }
    }
}

TEST(XbmReader, DefinitionsInsideTheDataStillCountAndAreCollected) {
    // The late width wins; "#define" is collected too, its "de" and "ef"
    // making bytes that land after the first row and are dropped.
    TempFolder folder;
    const std::string path = folder.Write(
        "late.xbm", Lines({"#define q_width 8", "#define q_height 1", "static char q_bits[] = {",
                           "0x01,", "#define q_width 4", "};"}));

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(DefinitionParams(importer.ParamData),
              (Params{{"Width", 8}, {"Height", 1}, {"Width", 4}}));
    // The collected bytes are 01, de and ef. The one row takes the 01, and the late width 4 keeps
    // its low four bits, giving "#...". A width found after the data has begun therefore still
    // shapes the picture.
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{"#..."}));
}

TEST(XbmReader, ANonAsciiNameOpensItsOwnDeclaration) {
    TempFolder folder;
    // The escape \xC5 ends at the s, which is no hex digit. A name going on with a letter from a
    // to f would be drawn into the escape, and the literal would have to be split there.
    const std::string path =
        folder.Write("latin.xbm", Lines({"#define \xC5sa_width 8", "#define \xC5sa_height 1",
                                         "static char \xC5sa_bits[] = {", "0x81};"}));

    LoggingImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{"#......#"}));
    ASSERT_FALSE(importer.log.empty());
    EXPECT_EQ(importer.log[0].text, "#define \xC3\x85sa_width 8");  // UTF-8 Å
}

TEST(XbmReader, ValueThatDoesNotConvertStopsAtItsLineAndNamesIt) {
    const struct {
        const char* what;
        std::string line;
        std::string quoted;  // how the message shows the line (UTF-8)
    } cases[] = {
        {"tab before the value", "#define e_width\t8", "#define e_width\t8"},
        {"trailing space", "#define e_width 8 ", "#define e_width 8 "},
        {"no value", "#define e_width", "#define e_width"},
        {"a semicolon", "#define e_width 8;", "#define e_width 8;"},
        {"beyond 32 bits", "#define e_width 4294967296", "#define e_width 4294967296"},
        {"a longer name with the same start", "#define e_width_x 8", "#define e_width_x 8"},
        {"a Latin-1 degree sign", "#define e_width 8\xB0", "#define e_width 8\xC2\xB0"},
        {"old Mac line ends", "#define e_width 8\r#define e_x_hot 1", "#define e_width 8\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path =
            folder.Write("e.xbm", Lines({"#define e_height 2", c.line, "#define e_width 8"}));

        LoggingImporter importer;
        try {
            importer.LoadImage(path);
            ADD_FAILURE() << "no conversion error";
        } catch (const EConvertError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find("line 2"), std::string::npos) << message;
            EXPECT_NE(message.find(c.quoted), std::string::npos) << message;
            EXPECT_NE(message.find("is not a valid integer value"), std::string::npos) << message;
        }
        EXPECT_TRUE(importer.Image->empty());
        EXPECT_EQ(DefinitionParams(importer.ParamData), (Params{{"Height", 2}}));
        // The line that failed was still echoed, and nothing after it.
        ASSERT_EQ(importer.log.size(), 4u);
        // Two lines were echoed, with two entries each. Entry 3 is the empty line after the
        // failing one, so both entries come before the value is converted.
        EXPECT_EQ(importer.log[3], (LogLine{"", false}));
    }
}

TEST(XbmReader, ConversionErrorQuotesAHugeLineShortened) {
    TempFolder folder;
    const std::string path =
        folder.Write("long.xbm", Lines({"#define z_width 8" + std::string(100000, '9')}));

    TSelvaneImageImporter importer;
    try {
        importer.LoadImage(path);
        ADD_FAILURE() << "no conversion error";
    } catch (const EConvertError& error) {
        // The message carries the file's path as well as the quoted line, so the limit has to
        // leave room for both, against a value of 100001 digits.
        EXPECT_LT(std::string(error.what()).size(), 500u);
        EXPECT_NE(std::string(error.what()).find("line 1"), std::string::npos);
    }
}

TEST(XbmReader, EveryLineIsEchoedThenAnEmptyLine) {
    // CR LF and LF ends, a Latin-1 byte shown as UTF-8, an empty line, a last
    // line without an end; Ctrl-Z ends the file, whatever follows it.
    TempFolder folder;
    // Ctrl-Z stands right after the data line and ends both the line and the file. Behind it is a
    // width of "oops", which would raise a conversion error if it were read. The CR of the first
    // line goes with its LF and does not appear in the log.
    const std::string path = folder.Write(
        "log.xbm",
        "/* caf\xE9 */\r\n#define l_width 1\n\n#define l_height 1\nstatic char l_bits[] "
        "= {\n0x01};\x1A#define l_width oops\n");

    LoggingImporter importer;
    importer.LoadImage(path);

    const std::vector<std::string> lines = {
        "/* caf\xC3\xA9 */",  "#define l_width 1",        "",
        "#define l_height 1", "static char l_bits[] = {", "0x01};"};
    std::vector<LogLine> expected;
    for (const std::string& line : lines) {
        expected.push_back({line, true});
        expected.push_back({"", false});
    }
    EXPECT_EQ(importer.log, expected);
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{"#"}));
    EXPECT_EQ(importer.ParamData.size(), 4u);
}

TEST(XbmReader, NoLineReachesAnyoneWithoutDoLog) {
    TempFolder folder;
    const std::string path = folder.Write("quiet.xbm", XbmText("q", 8, 1, {"0x01};"}));

    LoggingImporter importer;
    // The receiver set by the constructor stays in place, so an empty log shows that the flag
    // alone keeps lines back.
    importer.DoLog = false;
    importer.LoadImage(path);

    EXPECT_TRUE(importer.log.empty());
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{ByteRow(0x01)}));
}

TEST(XbmReader, NeverAsksEvenWithoutAnErrorHandler) {
    // Odd data that other readers would question still loads silently.
    TempFolder folder;
    // The g breaks the pair after the 0 and zz has no hex digit, so the bytes are 07, 01, 02 and
    // 03. The single row takes 07, whose low three bits are set, and the other three bytes fall
    // beyond the picture.
    const std::string path =
        folder.Write("odd.xbm", XbmText("o", 3, 1, {"0x07, 0x0g, zz, 0x01, 0x02, 0x03};"}));

    TSelvaneImageImporter importer;  // no OnError: a question would be EAbort
    EXPECT_NO_THROW(importer.LoadImage(path));
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{"###"}));
}

TEST(XbmReader, FileThatCannotBeOpenedIsAnInputOutputError) {
    TempFolder folder;
    TSelvaneImageImporter importer;
    importer.AddParamInteger("Width", 1);
    // Write creates x.xbm and returns its path, so adding a suffix names a missing file in a
    // folder that exists. The parameter added beforehand must be gone afterwards: a load clears
    // the old list even if the file cannot be opened.
    EXPECT_THROW(importer.LoadImage(folder.Write("x.xbm", "") + ".missing.xbm"), EInOutError);
    EXPECT_TRUE(importer.ParamData.empty());
    EXPECT_TRUE(importer.Image->empty());
}

}  // namespace
}  // namespace tintora
