// The X bitmap reader on the public bitmaps of the corpus: every file loads
// with its sides and hot spot, the colour tally counts as many black pixels
// as the file has set bits inside the picture, and a few small ones match
// their pixels drawn by hand.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analysis/colour_tally.h"
#include "common/pixmap.h"
#include "importer/image_importer.h"
#include "xbm_test_support.h"

namespace tintora {
namespace {

using xbm_test::DefinitionParams;
using xbm_test::Picture;

const std::filesystem::path kCorpus = std::filesystem::path(TINTORA_SUITES_DIR) / "xbm";

// The hot spot stays text because "-" would make std::stoi throw. The two bit counts leave out the
// padding at the end of a row: the corpus test wants them equal to the black and white pixel
// counts, so they must add up to width * height.
struct ManifestRow {
    std::string file;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string xHot;  // "-" when the file has no hot spot
    std::string yHot;
    std::uint32_t setBits = 0;
    std::uint32_t clearBits = 0;
};

// Takes columns 0, 4 to 7, 10 and 11 of the tab-separated list, counted from 0. A list that cannot
// be opened adds a failure but does not stop the function, since a fatal assertion needs a void
// return; the caller then gets no rows and its size check ends the test.
std::vector<ManifestRow> ReadManifest() {
    std::ifstream in(kCorpus / "MANIFEST.tsv");
    if (!in) ADD_FAILURE() << "cannot read " << (kCorpus / "MANIFEST.tsv").string();
    std::vector<ManifestRow> rows;
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        // A line with fewer than 12 fields, such as a blank one, is passed over, so the reads up
        // to fields[11] stay in range. std::getline gives no field after a closing tab, so an
        // empty last column shortens the count by one.
        if (fields.size() < 12) continue;
        ManifestRow row;
        row.file = fields[0];
        row.width = std::stoi(fields[4]);
        row.height = std::stoi(fields[5]);
        row.xHot = fields[6];
        row.yHot = fields[7];
        row.setBits = static_cast<std::uint32_t>(std::stoul(fields[10]));
        row.clearBits = static_cast<std::uint32_t>(std::stoul(fields[11]));
        rows.push_back(row);
    }
    return rows;
}

// Set bits inside the picture, counted straight from the file's text: the
// values after the opening brace, (width + 7) / 8 of them a row.
std::uint32_t CountSetBits(const std::filesystem::path& file, std::int32_t width,
                           std::int32_t height) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int> values;
    // The search starts at the brace, so a hexadecimal number in the defines before it is not
    // taken for data; without a brace the start is npos and no value is found. Two characters are
    // read after 0x, and std::stoi stops at the first that is not a hex digit: "0x1," gives 1.
    for (std::size_t at = text.find("0x", text.find('{')); at != std::string::npos;
         at = text.find("0x", at + 2)) {
        values.push_back(std::stoi(text.substr(at + 2, 2), nullptr, 16));
    }
    const int bytesPerRow = (width + 7) / 8;
    std::uint32_t count = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For width 10 a row takes (10 + 7) / 8 = 2 bytes, so the pixel x = 9, y = 1 is bit 1
            // of value 3. A pixel whose value is absent counts as clear.
            const std::size_t index = static_cast<std::size_t>(y * bytesPerRow + x / 8);
            if (index < values.size() && (values[index] >> (x % 8)) & 1) ++count;
        }
    }
    return count;
}

TEST(XbmCorpus, EveryFileLoadsWithItsSidesAndTalliesItsSetBitsAsBlack) {
    const std::vector<ManifestRow> manifest = ReadManifest();
    // Pins the number of files, so a lost row of the manifest fails here instead of making the
    // loop shorter.
    ASSERT_EQ(manifest.size(), 15u);
    for (const ManifestRow& row : manifest) {
        SCOPED_TRACE(row.file);
        const std::filesystem::path file = kCorpus / row.file;
        TSelvaneImageImporter importer;
        importer.LoadImage(file.string());

        const TImageParamData& params = importer.ParamData;
        ASSERT_GE(params.size(), 4u);
        EXPECT_EQ(params[0].Key, "File Size");
        EXPECT_EQ(params[0].RealVal, static_cast<double>(std::filesystem::file_size(file)));
        EXPECT_EQ(params[1].Key, "File Size 2");
        EXPECT_EQ(params[1].IntVal, static_cast<std::int32_t>(std::filesystem::file_size(file)));
        std::vector<std::pair<std::string, std::int32_t>> expected = {{"Width", row.width},
                                                                      {"Height", row.height}};
        if (row.xHot != "-") expected.emplace_back("X Hot Spot", std::stoi(row.xHot));
        if (row.yHot != "-") expected.emplace_back("Y Hot Spot", std::stoi(row.yHot));
        EXPECT_EQ(DefinitionParams(params), expected);

        std::int32_t height = 0, width = 0;
        GetPixmapSize(*importer.Image, height, width);
        EXPECT_EQ(height, row.height);
        EXPECT_EQ(width, row.width);

        const std::uint32_t setBits = CountSetBits(file, row.width, row.height);
        EXPECT_EQ(setBits, row.setBits);
        const auto tally = TallyColours(*importer.Image);
        std::uint32_t black = 0, white = 0;
        for (const TColourCount& entry : tally) {
            if (entry.Colour == 0x00000000u) black = entry.Count;
            if (entry.Colour == 0xFFFFFFFFu) white = entry.Count;
        }
        // A colour that does not occur has no entry, so a picture with both colours gives 1 + 1 =
        // 2 and an all-black one 1 + 0 = 1. A pixel of a third colour would raise the size.
        EXPECT_EQ(tally.size(), (row.setBits > 0 ? 1u : 0u) + (row.clearBits > 0 ? 1u : 0u));
        EXPECT_EQ(black, row.setBits);
        EXPECT_EQ(white, row.clearBits);
    }
}

TEST(XbmCorpus, SmallFilesMatchTheirPixelsDrawnByHand) {
    const struct {
        const char* file;
        std::vector<std::string> picture;
    } cases[] = {
        {"gray.xbm", {"#.", ".#"}},
        {"hlines2.xbm", {"#", "."}},
        {"vlines3.xbm", {".#."}},
        {"menu6.xbm",
         {
             "#####.",
             "#...##",
             "#.#.##",
             "#.#.##",
             "#...##",
             "######",
             ".####.",
         }},
        {"xlogo11.xbm",
         {
             "####......#",
             "####.....#.",
             ".####...#..",
             "..####..#..",
             "...###.#...",
             "...##.#....",
             "...#.###...",
             "..#..####..",
             "..#...####.",
             ".#....####.",
             "#......####",
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TSelvaneImageImporter importer;
        importer.LoadImage((kCorpus / c.file).string());
        EXPECT_EQ(Picture(*importer.Image), c.picture);
    }
}

TEST(XbmCorpus, EveryLineOfAFileWithALongCommentIsEchoed) {
    const std::filesystem::path file = kCorpus / "terminal.xbm";
    // A fatal assertion in a helper returns from the helper alone; the wrapper ends this test too,
    // before a missing file is compared as one with no lines.
    ASSERT_NO_FATAL_FAILURE(test_files::RequireFixture(file));
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);

    xbm_test::LoggingImporter importer;
    importer.LoadImage(file.string());

    // Line i gives entry 2 * i with the text and 2 * i + 1 as the empty line after it, so three
    // lines make six entries. The size must hold before the loop indexes the log.
    ASSERT_EQ(importer.log.size(), 2 * lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(importer.log[2 * i].text, lines[i]);
        EXPECT_TRUE(importer.log[2 * i].em);
        EXPECT_EQ(importer.log[2 * i + 1].text, "");
        EXPECT_FALSE(importer.log[2 * i + 1].em);
    }
}

}  // namespace
}  // namespace tintora
