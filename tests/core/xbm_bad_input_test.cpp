// The X bitmap reader on files that do not describe a sound picture: missing
// or negative sides, absurd sizes, data that does not fit, files without line
// ends, huge lines, bytes that are no text. Each ends in a defined outcome
// and nothing is written outside the map.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/colour_tally.h"
#include "common/pixmap.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"
#include "xbm_test_support.h"

namespace tintora {
namespace {

using xbm_test::ByteRow;
using xbm_test::DefinitionParams;
using xbm_test::Lines;
using xbm_test::LoggingImporter;
using xbm_test::Picture;
using xbm_test::TempFolder;
using xbm_test::XbmText;

TEST(XbmBadInput, MissingSidesCountAsZeroAndTheDataIsDropped) {
    const std::string declaration = "static char m_bits[] = {";
    const std::string data = "0xff, 0x01, 0x80, 0x55};";
    const struct {
        const char* what;
        std::vector<std::string> lines;
        std::int32_t rows;  // each of width 0 when there are any
    } cases[] = {
        {"no width", {"#define m_height 3", declaration, data}, 3},
        {"no height", {"#define m_width 8", declaration, data}, 0},
        {"no definitions at all", {"static char _bits[] = {", data}, 0},
        {"width 0", {"#define m_width 0", "#define m_height 2", declaration, data}, 2},
        {"height 0", {"#define m_width 8", "#define m_height 0", declaration, data}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("m.xbm", Lines(c.lines));

        TSelvaneImageImporter importer;
        EXPECT_NO_THROW(importer.LoadImage(path));

        ASSERT_EQ(PixmapHeight(*importer.Image), c.rows);
        for (const TConstPixelRowRef row : *importer.Image) EXPECT_TRUE(row.empty());
        EXPECT_TRUE(TallyColours(*importer.Image).empty());
    }
}

TEST(XbmBadInput, EmptyFileGivesAnEmptyPictureAndItsSizes) {
    TempFolder folder;
    const std::string path = folder.Write("empty.xbm", "");

    LoggingImporter importer;
    importer.LoadImage(path);

    EXPECT_TRUE(importer.Image->empty());
    EXPECT_TRUE(importer.log.empty());
    ASSERT_EQ(importer.ParamData.size(), 2u);
    EXPECT_EQ(importer.ParamData[0].Key, "File Size");
    EXPECT_EQ(importer.ParamData[0].RealVal, 0.0);
    EXPECT_EQ(importer.ParamData[1].Key, "File Size 2");
    EXPECT_EQ(importer.ParamData[1].IntVal, 0);
}

TEST(XbmBadInput, BytesPastTheLastRowAreDropped) {
    // Width 12 takes two bytes a row; the fifth byte and on would fall in
    // row 2 of a two-row picture.
    TempFolder folder;
    const std::string path = folder.Write(
        "over.xbm", XbmText("o", 12, 2, {"0x01, 0xf8, 0x80, 0x0f, 0xff, 0xff, 0xff,", "0xff};"}));

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{
                                            "#..........#",
                                            ".......#####",
                                        }));
}

TEST(XbmBadInput, FewerBytesThanThePictureLeaveTheRestBlack) {
    TempFolder folder;
    const std::string path = folder.Write("short.xbm", XbmText("s", 8, 3, {"0x00};"}));

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{
                                            "........",
                                            "########",
                                            "########",
                                        }));
}

TEST(XbmBadInput, NegativeSideIsARangeErrorThatSaysWhich) {
    const struct {
        std::int32_t width;
        std::int32_t height;
        const char* named;
    } cases[] = {
        {8, -1, "height -1"},
        {-8, 2, "width -8"},
        {-2147483647 - 1, 1, "width -2147483648"},
        {-3, 5000000, "width -3"},  // a huge height does not hide the sign
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        TempFolder folder;
        const std::string path =
            folder.Write("neg.xbm", XbmText("n", c.width, c.height, {"0xff};"}));

        TSelvaneImageImporter importer;
        try {
            importer.LoadImage(path);
            ADD_FAILURE() << "no range error";
        } catch (const ERangeError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_NE(message.find("negative"), std::string::npos) << message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
        }
        EXPECT_TRUE(importer.Image->empty());
        EXPECT_EQ(DefinitionParams(importer.ParamData).size(), 2u);
    }
}

TEST(XbmBadInput, SizesBeyondTheCeilingAreRefusedBeforeAllocating) {
    const struct {
        std::int32_t width;
        std::int32_t height;
    } cases[] = {
        {100000, 100000},          // too many pixels
        {1, 2147483647},           // rows of one pixel, far too many of them
        {0, 2147483647},           // rows of nothing, but too many of them
        {2147483647, 2147483647},  // the largest the definitions can say
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempFolder folder;
        const std::string path =
            folder.Write("big.xbm", XbmText("b", c.width, c.height, {"0xff};"}));

        TSelvaneImageImporter importer;
        EXPECT_THROW(importer.LoadImage(path), EOutOfMemory);
        EXPECT_TRUE(importer.Image->empty());
    }
}

// Strips a million pixels long either way are a few megabytes and load;
// the one data byte (all white) lands in the first row, and pixels that no
// byte reaches stay black.
TEST(XbmBadInput, StripPicturesLoadWhicheverWayTheyRun) {
    const struct {
        std::int32_t width;
        std::int32_t height;
    } cases[] = {{2000000, 1}, {1, 2000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TempFolder folder;
        const std::string path =
            folder.Write("strip.xbm", XbmText("s", c.width, c.height, {"0x00};"}));
        TSelvaneImageImporter importer;
        importer.LoadImage(path);
        const TPixmap& map = *importer.Image;
        ASSERT_EQ(PixmapHeight(map), c.height);
        ASSERT_EQ(PixmapWidth(map), c.width);
        EXPECT_EQ(map[0][0], 0xFFFFFFFFu);
        EXPECT_EQ(
            map[static_cast<std::size_t>(c.height - 1)][static_cast<std::size_t>(c.width - 1)], 0u);
    }
}

TEST(XbmBadInput, FileWithoutLineEnds) {
    const struct {
        const char* what;
        std::string bytes;
        std::size_t logged;
        std::int32_t rows;
    } cases[] = {
        {"a comment only", "/* nothing here */", 2, 0},
        {"the last line unended",
         "#define u_width 8\n#define u_height 1\nstatic char u_bits[] = {\n0x03};", 8, 1},
        {"everything on one line",
         "#define u_width 8 #define u_height 1 static char u_bits[] = {0x03};", 0,
         -1},  // the width's text runs to the end of the line: a conversion error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const std::string path = folder.Write("u.xbm", c.bytes);

        LoggingImporter importer;
        if (c.rows < 0) {
            EXPECT_THROW(importer.LoadImage(path), EConvertError);
            continue;
        }
        importer.LoadImage(path);
        EXPECT_EQ(importer.log.size(), c.logged);
        EXPECT_EQ(PixmapHeight(*importer.Image), c.rows);
    }
}

TEST(XbmBadInput, OneHugeDataLineDecodesEveryRow) {
    // 200,000 values on one line, one row each, in a repeating pattern.
    const int rows = 200000;
    std::string data;
    data.reserve(static_cast<std::size_t>(rows) * 6);
    for (int i = 0; i < rows; ++i) {
        static const char* const values[] = {"0x01,", "0x80,", "0xff,", "0x00,"};
        data += values[i % 4];
    }
    data += "};";
    TempFolder folder;
    const std::string path = folder.Write("huge.xbm", XbmText("h", 8, rows, {data}));

    LoggingImporter importer;
    importer.LoadImage(path);

    const TPixmap& map = *importer.Image;
    ASSERT_EQ(PixmapHeight(map), rows);
    EXPECT_EQ(
        Picture({map[0], map[1], map[2], map[3]}),
        (std::vector<std::string>{ByteRow(0x01), ByteRow(0x80), ByteRow(0xff), ByteRow(0x00)}));
    EXPECT_EQ(Picture({map[rows - 1]}), (std::vector<std::string>{ByteRow(0x00)}));
    // Per four rows: 1 + 1 + 8 + 0 black pixels of 32.
    const auto tally = TallyColours(map);
    ASSERT_EQ(tally.size(), 2u);
    EXPECT_EQ(tally[0].Colour, 0x00000000u);
    EXPECT_EQ(tally[0].Count, static_cast<std::uint32_t>(rows / 4 * 10));
    EXPECT_EQ(tally[1].Count, static_cast<std::uint32_t>(rows / 4 * 22));
    // The huge line is echoed whole.
    ASSERT_EQ(importer.log.size(), 2u * 4);
    EXPECT_EQ(importer.log[6].text, data);
}

TEST(XbmBadInput, AHugeNameDoesNotSlowEveryLaterLine) {
    // Each later line is compared with the name's patterns; were they built
    // anew per line, this file would take minutes instead of milliseconds.
    const std::string name(200000, 'n');
    std::vector<std::string> lines = {"#define " + name + "_width 8",
                                      "#define " + name + "_height 1"};
    for (int i = 0; i < 20000; ++i) {
        lines.push_back("#define N 1");
        lines.push_back("static char x_bits[] = {");
    }
    lines.push_back("static char " + name + "_bits[] = {");
    lines.push_back("0x81};");
    TempFolder folder;
    const std::string path = folder.Write("name.xbm", Lines(lines));

    TSelvaneImageImporter importer;
    importer.LoadImage(path);

    EXPECT_EQ(DefinitionParams(importer.ParamData),
              (std::vector<std::pair<std::string, std::int32_t>>{{"Width", 8}, {"Height", 1}}));
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{ByteRow(0x81)}));
}

TEST(XbmBadInput, BytesThatAreNoTextLoadWithoutAQuestion) {
    // NUL bytes, lone CRs, bytes above 127 and braces in odd places.
    std::string bytes =
        "#define \x01_width 8\n#define \x01_height 2\nstatic char \x01_bits[] = {\n";
    static const char kJunk[] =
        "\0\xff\r{0xf\0f\x80"
        "0\r\n1\xfe}\n";
    bytes += std::string(kJunk, sizeof kJunk - 1);
    TempFolder folder;
    const std::string path = folder.Write("bin.xbm", bytes);

    LoggingImporter importer;
    EXPECT_NO_THROW(importer.LoadImage(path));

    // "0xf", NUL, "f": no pair; the "0" that ends one line and the "1" that
    // starts the next make the only byte.
    EXPECT_EQ(Picture(*importer.Image), (std::vector<std::string>{ByteRow(0x01), "########"}));
    for (const auto& line : importer.log) {
        for (const char c : line.text) EXPECT_NE(c, '\xff');  // shown as UTF-8
    }
}

}  // namespace
}  // namespace tintora
