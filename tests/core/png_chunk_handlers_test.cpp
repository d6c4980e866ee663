// The PNG chunk handlers: what each reads, asks, logs, stores and adds, and
// where each leaves the file for the next chunk.
#include "importer/png_chunk_handlers.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "png_test_support.h"

namespace tintora {
namespace {

using pngtest::Be32;
using pngtest::Bytes;
using pngtest::ChunkPos;
using pngtest::Outcome;
using pngtest::PngBuilder;
using pngtest::PngRun;
using namespace std::string_literals;

const char* const ColourTypeQuestion =
    "Filen uppger att den använder en okänd färgtyp. Vill du ändå försöka läsa den?";
const char* const BitDepthQuestion =
    "Filens bitdjup är inte kompatibelt med filens färgtyp. Vill du ändå försöka läsa den?";
const char* const CompressionQuestion =
    "Filens uppger att den använder en okänd kompressionsmetod. Vill du ändå försöka läsa den?";
const char* const FilterQuestion =
    "Filens uppger att den använder en okänd filtermetod. Vill du ändå försöka läsa den?";
const char* const PaletteQuestion =
    "Filens palett är till storleken inte en multipel av tre. Vill du ändå försöka läsa den?";
const char* const TrnsSizeQuestion =
    "Filens tRNS-data är till storleken inte kompatibel med bitdjupet. Vill du ändå försöka läsa "
    "filen?";
const char* const TrnsNoPaletteQuestion =
    "Filens tRNS-data refererar till en palett som (ännu) inte lästs in. Vill du ändå försöka "
    "läsa filen?";
const char* const TrnsEntriesQuestion =
    "Filens tRNS-data innehåller fler dataposter än färger i paletten. Vill du ändå försöka läsa "
    "filen?";
const char* const TrnsColourTypeQuestion =
    "Filen innehåller tRNS-data som inte kan tolkas på grund av felaktig färgtyp. Vill du ändå "
    "försöka läsa filen?";
const char* const IntentQuestion =
    "Filens sRGB-block uppger en okänd Rendering Intent. Vill du ändå försöka läsa filen?";
const char* const EmptyKeywordQuestion =
    "Ett tEXt-område använder en tom nyckelordssträng. Vill du ändå försöka läsa filen?";

std::string SizeQuestion(const std::string& type) {
    return "Filens " + type + "-block uppger en okänd storlek. Vill du ändå försöka läsa filen?";
}

// A file with an IHDR of the colour type, the chunks given, a gAMA that shows
// whether the walk found its way after them, and IEND.
std::string FileWith(int colourType, const std::vector<std::pair<std::string, std::string>>& chunks,
                     int depth = 8) {
    PngBuilder b;
    b.Ihdr(2, 3, depth, colourType);
    for (const auto& [type, data] : chunks) b.Chunk(type, data);
    return b.Chunk("gAMA", Be32(77777)).End().Str();
}

// The walk went on past the chunks under test to the closing gAMA and IEND.
void ExpectWalkedToTheEnd(const PngRun& run) {
    ASSERT_NE(run.Param("Gamma"), nullptr);
    EXPECT_EQ(run.Param("Gamma")->RealVal, 77777);
    EXPECT_TRUE(run.Logged("-> Recognized As: Image trailer"));
}

TEST(PngBitDepth, CompatibilityFollowsTheStandardsTable) {
    const std::set<std::pair<int, int>> allowed = {
        {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
        {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16},
    };
    for (int type = 0; type < 256; ++type) {
        for (int depth = 0; depth < 256; ++depth) {
            TPNGHeader header{};
            header.ColourType = static_cast<std::uint8_t>(type);
            header.BitDepth = static_cast<std::uint8_t>(depth);
            EXPECT_EQ(IsBitDepthCompatible(header), allowed.count({type, depth}) == 1)
                << type << "/" << depth;
        }
    }
}

TEST(PngNames, ColourTypesAndRenderingIntentsHaveANameForEveryValue) {
    const char* const colourTypes[] = {"Greyscale",
                                       "Unknown",
                                       "Truecolour",
                                       "Indexed Colour",
                                       "Greyscale with Alpha Channel",
                                       "Unknown",
                                       "Truecolour with Alpha Channel"};
    for (int t = 0; t < 7; ++t) EXPECT_EQ(ColourTypeName(t), colourTypes[t]);
    for (int t = 7; t < 256; ++t) EXPECT_EQ(ColourTypeName(t), "Unknown") << t;
    const char* const intents[] = {"Perceptual", "Relative colorimetric", "Saturation", "Absolute"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(RenderingIntentName(i), intents[i]);
    for (int i = 4; i < 256; ++i) EXPECT_EQ(RenderingIntentName(i), "Unknown") << i;
}

TEST(PngIhdr, FieldsLogsAndParametersInOrder) {
    PngRun run;
    const auto file = PngBuilder().Ihdr(0xFFFFFFFF, 600, 16, 6, 0, 0, 1).End();
    ASSERT_EQ(run.Load(file.Str()), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());  // interlace 1 is not tested
    const auto& h = run.importer.PNGHeader;
    EXPECT_EQ(h.Width, 0xFFFFFFFFu);
    EXPECT_EQ(h.Height, 600u);
    EXPECT_EQ(h.InterlaceMethod, 1);
    EXPECT_TRUE(run.Logged("PNG Width: 4294967295"));
    EXPECT_TRUE(run.Logged("PNG Height: 600"));
    EXPECT_TRUE(run.Logged("PNG Interlace Method: 1"));

    const auto& p = run.importer.ParamData;
    const std::vector<std::pair<std::string, TValueKind>> expected = {
        {"Width", vkReal},
        {"Height", vkReal},
        {"Bit Depth", vkInteger},
        {"Colour Type", vkInteger},
        {"Colour Type Name", vkString},
        {"Compression Method", vkInteger},
        {"Filter Method", vkInteger},
        {"Interlace Method", vkInteger}};
    ASSERT_EQ(p.size(), expected.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].Key, expected[i].first);
        EXPECT_EQ(p[i].Kind, expected[i].second) << p[i].Key;
    }
    EXPECT_EQ(p[0].RealVal, 4294967295.0);
    EXPECT_EQ(p[1].RealVal, 600);
    EXPECT_EQ(p[2].IntVal, 16);
    EXPECT_EQ(p[3].IntVal, 6);
    EXPECT_EQ(p[4].StrVal, "Truecolour with Alpha Channel");
    EXPECT_EQ(p[7].IntVal, 1);
}

TEST(PngIhdr, QuestionsInOrderWithTheParametersAlreadyAdded) {
    const struct {
        int depth, type, compression, filter;
        const char* compatible;
        std::vector<std::string> questions;
    } cases[] = {
        {16, 3, 0, 0, "False", {BitDepthQuestion}},
        {8, 5, 0, 0, "False", {ColourTypeQuestion, BitDepthQuestion}},
        {8, 1, 0, 0, "False", {ColourTypeQuestion, BitDepthQuestion}},
        {8, 9, 0, 0, "False", {ColourTypeQuestion, BitDepthQuestion}},
        {0, 2, 0, 0, "False", {BitDepthQuestion}},
        {3, 2, 0, 0, "False", {BitDepthQuestion}},
        {1, 0, 1, 2, "True", {CompressionQuestion, FilterQuestion}},
        {16, 4, 0, 0, "True", {}},
    };
    for (const auto& c : cases) {
        PngRun run;
        const auto file = PngBuilder().Ihdr(1, 1, c.depth, c.type, c.compression, c.filter).End();
        ASSERT_EQ(run.Load(file.Str()), Outcome::Complete);
        EXPECT_EQ(run.QuestionTexts(), c.questions) << c.depth << "/" << c.type;
        EXPECT_TRUE(run.Logged(std::string(" -> BD-CT Compatibility: ") + c.compatible));
        for (const auto& q : run.questions) {
            EXPECT_EQ(q.CodePos, ChunkPos);
            EXPECT_TRUE(q.CanProceed);
        }
    }

    // A no at each question keeps what was added before it.
    PngRun run;
    run.answer = [](const pngtest::Question&) { return false; };
    ASSERT_EQ(run.Load(PngBuilder().Ihdr(1, 1, 8, 5).End().Str()), Outcome::Aborted);
    EXPECT_EQ(run.ParamKeys().size(), 5u);
    EXPECT_EQ(run.Param("Colour Type Name")->StrVal, "Unknown");
    ASSERT_EQ(run.Load(PngBuilder().Ihdr(1, 1, 8, 0, 0, 7).End().Str()), Outcome::Aborted);
    EXPECT_EQ(run.ParamKeys().back(), "Filter Method");
    EXPECT_EQ(run.Param("Filter Method")->IntVal, 7);
}

TEST(PngFixedLayout, ASizeQuestionThenTheFixedReadDecidesWhereTheNextHeaderStarts) {
    // IHDR declared 14: 13 bytes are read and 4 skipped, so the next header
    // starts one byte early, at the last byte of the 14-byte data.
    PngRun run;
    const std::string data = Be32(1) + Be32(1) + Bytes({8, 0, 0, 0, 0, 0});
    const auto file = PngBuilder().ChunkDeclaring(14, "IHDR", data).End();
    EXPECT_EQ(run.Load(file.Str()), Outcome::Aborted);
    ASSERT_FALSE(run.questions.empty());
    EXPECT_EQ(run.questions[0].Message, SizeQuestion("IHDR"));
    // Header bytes: 00 (last data byte), 00 00 00 (CRC) = length 0, then
    // 00 (CRC) and "IEN" as the type.
    EXPECT_TRUE(run.Logged("Chunk Type (Hex): 0 73 69 78"));

    // Every fixed-layout type asks its own sentence; a no aborts.
    for (const char* type : {"IHDR", "cHRM", "gAMA", "sRGB", "pHYs", "tIME"}) {
        PngRun refusing;
        refusing.answer = [](const pngtest::Question&) { return false; };
        const auto wrong = PngBuilder().Chunk(type, std::string(50, '\0')).End();
        EXPECT_EQ(refusing.Load(wrong.Str()), Outcome::Aborted) << type;
        EXPECT_EQ(refusing.QuestionTexts(), std::vector<std::string>{SizeQuestion(type)});
        EXPECT_TRUE(refusing.importer.ParamData.empty()) << type;
    }
}

TEST(PngPlte, PaletteLengthAndStoredEntries) {
    const struct {
        std::size_t bytes;
        double paletteLength;
        bool asks;
    } cases[] = {{9, 3, false},
                 {10, 3, true},
                 {0, 0, false},
                 {768, 256, false},
                 // Longer than the 256 entries the table holds: the surplus is
                 // passed over and the count still reports the chunk.
                 {900, 300, false},
                 {1000, 333, true}};
    for (const auto& c : cases) {
        PngRun run;
        std::string palette;
        for (std::size_t i = 0; i < c.bytes; ++i) palette.push_back(static_cast<char>(i % 251));
        ASSERT_EQ(run.Load(FileWith(3, {{"PLTE", palette}})), Outcome::Complete) << c.bytes;
        EXPECT_EQ(run.QuestionTexts(),
                  c.asks ? std::vector<std::string>{PaletteQuestion} : std::vector<std::string>{});
        ASSERT_NE(run.Param("Palette Length"), nullptr);
        EXPECT_EQ(run.Param("Palette Length")->Kind, vkReal);
        EXPECT_EQ(run.Param("Palette Length")->RealVal, c.paletteLength);
        EXPECT_EQ(run.importer.BmpPaletteLength, static_cast<std::int64_t>(c.paletteLength));
        EXPECT_TRUE(run.importer.PNGPaletteLoaded);
        const std::size_t stored = std::min<std::size_t>(c.bytes, 768);
        const auto* table = reinterpret_cast<const std::uint8_t*>(run.importer.PNGPalette);
        for (std::size_t i = 0; i < stored; ++i) ASSERT_EQ(table[i], i % 251) << i;
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngTrns, GreyAndTruecolourSamplesBecomeByteParameters) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, {{"tRNS", Bytes({0x12, 0x34})}})), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    EXPECT_TRUE(run.importer.PNGTransparencyLoaded);
    EXPECT_EQ(run.ParamKeys()[8], "Transparency Grey 1");
    EXPECT_EQ(run.Param("Transparency Grey 1")->IntVal, 0x12);
    EXPECT_EQ(run.Param("Transparency Grey 2")->IntVal, 0x34);

    ASSERT_EQ(run.Load(FileWith(2, {{"tRNS", Bytes({1, 2, 3, 4, 5, 6})}})), Outcome::Complete);
    const auto allKeys = run.ParamKeys();
    const std::vector<std::string> keys(allKeys.begin() + 8, allKeys.begin() + 14);
    EXPECT_EQ(keys, (std::vector<std::string>{"Transparency Red 1", "Transparency Red 2",
                                              "Transparency Green 1", "Transparency Green 2",
                                              "Transparency Blue 1", "Transparency Blue 2"}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(run.importer.ParamData[8 + i].IntVal, i + 1);
    EXPECT_EQ(run.importer.PNGTransRGB.Blue.Bytes[1], 6);
    ExpectWalkedToTheEnd(run);

    // A wrong size asks; the fixed read then sets where the next chunk starts.
    run.Load(FileWith(0, {{"tRNS", Bytes({9, 9})}, {"tRNS", Bytes({1, 2, 3})}}));
    ASSERT_FALSE(run.questions.empty());
    EXPECT_EQ(run.questions[0].Message, TrnsSizeQuestion);
}

TEST(PngTrns, PaletteAlphasAreCheckedAgainstThePalette) {
    const std::string palette4(12, '\x7f');
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> chunks;
        std::vector<std::string> questions;
        std::size_t alphas;
    } cases[] = {
        {"before PLTE", {{"tRNS", "\x01\x02"}}, {TrnsNoPaletteQuestion, TrnsEntriesQuestion}, 2},
        {"as many as entries", {{"PLTE", palette4}, {"tRNS", "\x01\x02\x03\x04"}}, {}, 4},
        {"one more",
         {{"PLTE", palette4}, {"tRNS", "\x01\x02\x03\x04\x05"}},
         {TrnsEntriesQuestion},
         5},
        // More than the 256 alphas the table holds: 256 kept, the rest passed.
        {"300 after 300 entries",
         {{"PLTE", std::string(900, 'p')}, {"tRNS", std::string(300, 'a')}},
         {},
         256},
        {"1000 after 4 entries",
         {{"PLTE", palette4}, {"tRNS", std::string(1000, 'a')}},
         {TrnsEntriesQuestion},
         256},
    };
    for (const auto& c : cases) {
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(3, c.chunks)), Outcome::Complete) << c.what;
        EXPECT_EQ(run.QuestionTexts(), c.questions) << c.what;
        EXPECT_TRUE(run.importer.PNGTransparencyLoaded);
        EXPECT_EQ(run.importer.PNGTransAlpha[c.alphas - 1],
                  static_cast<std::uint8_t>(c.chunks.back().second[c.alphas - 1]))
            << c.what;
        // No parameters from a palette tRNS.
        for (const auto& key : run.ParamKeys())
            EXPECT_EQ(key.find("Transparency"), std::string::npos);
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngTrns, OtherColourTypesAskAndSkipTheData) {
    for (const int type : {1, 4, 5, 6, 7, 200}) {
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(type, {{"tRNS", std::string(7, 'x')}})), Outcome::Complete);
        EXPECT_EQ(run.questions.back().Message, TrnsColourTypeQuestion) << type;
        EXPECT_FALSE(run.importer.PNGTransparencyLoaded);
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngState, ColourTypeAndPaletteLengthCarryOverFromTheLastRead) {
    PngRun run;
    ASSERT_EQ(
        run.Load(PngBuilder().Ihdr(1, 1, 8, 3).Chunk("PLTE", std::string(6, 'p')).End().Str()),
        Outcome::Complete);
    // This file has no IHDR: tRNS takes colour type 3 from the last read, and
    // the palette is not "loaded" in this read though its length stays 2.
    ASSERT_EQ(run.Load(PngBuilder().Chunk("tRNS", "\x01\x02\x03").End().Str()), Outcome::Complete);
    EXPECT_EQ(run.QuestionTexts(),
              (std::vector<std::string>{TrnsNoPaletteQuestion, TrnsEntriesQuestion}));
    // The per-read flags start again each read.
    ASSERT_EQ(run.Load(PngBuilder().End().Str()), Outcome::Complete);
    EXPECT_FALSE(run.importer.PNGPaletteLoaded);
    EXPECT_FALSE(run.importer.PNGTransparencyLoaded);
    EXPECT_EQ(run.importer.PNGRenderingIntent, 255);
    EXPECT_EQ(run.importer.PNGTextCount, 0);
    EXPECT_EQ(run.importer.PNGHeader.ColourType, 3);
}

TEST(PngChrmGamaSrgb, ValuesAreLoggedAndAddedAsStored) {
    std::string chrm;
    const std::uint32_t values[] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
    for (const auto v : values) chrm += Be32(v);
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(2, {{"cHRM", chrm}, {"sRGB", "\0"s}})), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    const char* const labels[] = {"WhiteX", "WhiteY", "RedX",  "RedY",
                                  "GreenX", "GreenY", "BlueX", "BlueY"};
    const char* const keys[] = {"White X", "White Y", "Red X",  "Red Y",
                                "Green X", "Green Y", "Blue X", "Blue Y"};
    for (int i = 0; i < 8; ++i) {
        const std::string line =
            std::string("  -> chrm") + labels[i] + ": " + std::to_string(values[i]);
        EXPECT_TRUE(run.EmOf(line)) << line;
        ASSERT_NE(run.Param(keys[i]), nullptr);
        EXPECT_EQ(run.Param(keys[i])->Kind, vkReal);
        EXPECT_EQ(run.Param(keys[i])->RealVal, values[i]);
    }
    EXPECT_EQ(run.importer.PNGChromaticities.BlueY, 6000u);

    EXPECT_TRUE(run.EmOf("  -> Gamma: 77777"));
    EXPECT_EQ(run.importer.PNGGamma, 77777u);

    EXPECT_TRUE(run.EmOf("  -> sRGB Rendering intent: 0 (Perceptual)"));
    EXPECT_EQ(run.Param("sRGB Rendering Intent")->IntVal, 0);
    EXPECT_EQ(run.Param("sRGB Rendering Intent Name")->StrVal, "Perceptual");
    EXPECT_EQ(run.importer.PNGRenderingIntent, 0);
}

TEST(PngSrgb, AnUnknownIntentAsksAndIsNamedUnknown) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(2, {{"sRGB", "\x03"}, {"sRGB", "\x04"}, {"sRGB", "\xff"}})),
              Outcome::Complete);
    EXPECT_EQ(run.QuestionTexts(), (std::vector<std::string>{IntentQuestion, IntentQuestion}));
    EXPECT_TRUE(run.Logged("  -> sRGB Rendering intent: 3 (Absolute)"));
    EXPECT_TRUE(run.Logged("  -> sRGB Rendering intent: 4 (Unknown)"));
    EXPECT_TRUE(run.Logged("  -> sRGB Rendering intent: 255 (Unknown)"));
    EXPECT_EQ(run.Param("sRGB Rendering Intent Name", 1)->StrVal, "Unknown");
    EXPECT_EQ(run.Param("sRGB Rendering Intent", 2)->IntVal, 255);
    ExpectWalkedToTheEnd(run);
}

std::string Text(const std::string& keyword, const std::string& text) {
    return keyword + std::string(1, '\0') + text;
}

TEST(PngText, KeywordAndTextBecomeAStoredEntryALineAndAParameter) {
    PngRun run;
    const std::string latin1Text = "Gr\xE5 h\xE4st";  // "Grå häst" in Latin-1
    ASSERT_EQ(run.Load(FileWith(0, {{"tEXt", Text("Title", "Hello")},
                                    {"tEXt", Text("K\xE9y", latin1Text)},
                                    {"tEXt", Text("Empty", "")}})),
              Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    EXPECT_TRUE(run.EmOf(" tEXt: Title: Hello"));
    EXPECT_TRUE(run.Logged(" tEXt: K?y: Grå häst"));
    EXPECT_TRUE(run.Logged(" tEXt: Empty: "));
    EXPECT_EQ(run.Param("Title")->StrVal, "Hello");
    EXPECT_EQ(run.Param("Title")->Kind, vkString);
    EXPECT_EQ(run.Param("K?y")->StrVal, "Grå häst");
    EXPECT_EQ(run.Param("Empty")->StrVal, "");
    // The entries keep the file's 8-bit text.
    EXPECT_EQ(run.importer.PNGTextCount, 3);
    EXPECT_EQ(run.importer.PNGTexts[0].Key, "Title");
    EXPECT_EQ(run.importer.PNGTexts[1].Key, "K?y");
    EXPECT_EQ(run.importer.PNGTexts[1].Value, latin1Text);
    ExpectWalkedToTheEnd(run);
}

TEST(PngText, LongTextsKeep255CharactersAndTheWalkGoesOn) {
    for (const std::size_t length : {255u, 256u, 300u, 32768u, 40000u, 100000u}) {
        std::string text;
        for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(0, {{"tEXt", Text("Long", text)}})), Outcome::Complete);
        EXPECT_EQ(run.Param("Long")->StrVal, text.substr(0, 255)) << length;
        EXPECT_EQ(run.importer.PNGTexts[0].Value.size(), 255u);
        ExpectWalkedToTheEnd(run);
    }
    EXPECT_EQ(TextBytesToString(reinterpret_cast<const std::uint8_t*>("ab\0c"), 4),
              std::string("ab\0c", 4));
}

TEST(PngText, LongKeywordsCostABoundedReadAndTheWalkGoesOn) {
    // A keyword is read like a text: 32 768 bytes at most, 255 characters
    // kept. A separator beyond that window is not looked for; the rest of
    // the chunk, text included, is passed over.
    const std::string a255(255, 'A');
    const struct {
        std::string Data;
        std::string Text;
    } cases[] = {
        {a255 + '\0' + "text", "text"},                     // kept whole, as ever
        {a255 + "BCD" + '\0' + "text", "text"},             // cut to 255, text still found
        {std::string(32767, 'A') + '\0' + "text", "text"},  // separator just inside
        {std::string(32768, 'A') + '\0' + "hidden", ""},    // separator just outside
        {std::string(4 << 20, 'A'), ""},                    // 4 MiB, no separator at all
    };
    for (const auto& c : cases) {
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(0, {{"tEXt", c.Data}, {"tEXt", Text("Next", "after")}})),
                  Outcome::Complete)
            << c.Data.size();
        EXPECT_TRUE(run.questions.empty());
        ASSERT_EQ(run.importer.PNGTextCount, 2) << c.Data.size();
        EXPECT_EQ(run.importer.PNGTexts[0].Key, a255) << c.Data.size();
        EXPECT_EQ(run.importer.PNGTexts[0].Value, c.Text) << c.Data.size();
        EXPECT_TRUE(run.Logged(" tEXt: " + a255 + ": " + c.Text)) << c.Data.size();
        EXPECT_EQ(run.Param(a255)->StrVal, c.Text);
        // The chunk after it is read from the right place.
        EXPECT_EQ(run.Param("Next")->StrVal, "after") << c.Data.size();
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngText, AKeywordWithoutSeparatorEndsWithTheData) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, {{"tEXt", "NoZeroHere"}, {"tEXt", "X"}})), Outcome::Complete);
    EXPECT_TRUE(run.questions.empty());
    EXPECT_EQ(run.Param("NoZeroHere")->StrVal, "");
    EXPECT_EQ(run.Param("X")->StrVal, "");
    EXPECT_TRUE(run.Logged(" tEXt: NoZeroHere: "));
    ExpectWalkedToTheEnd(run);

    // A chunk cut off by the end of the file stops the keyword there.
    PngRun cut;
    const auto file = PngBuilder().Ihdr(1, 1, 8, 0).ChunkDeclaring(5000, "tEXt", "Partial");
    EXPECT_EQ(cut.Load(file.Str()), Outcome::Aborted);
    ASSERT_EQ(cut.importer.PNGTextCount, 1);
    // The CRC's zero bytes were inside the declared data: the first ends
    // the keyword, the rest is text.
    EXPECT_EQ(cut.importer.PNGTexts[0].Key, "Partial");
    EXPECT_EQ(cut.importer.PNGTexts[0].Value, std::string(3, '\0'));
    EXPECT_FALSE(cut.questions.back().CanProceed);
}

TEST(PngText, AnEmptyKeywordAsksAndAYesReadsTheTextAfterIt) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, {{"tEXt", Text("", "orphan")}, {"tEXt", ""}})),
              Outcome::Complete);
    EXPECT_EQ(run.QuestionTexts(),
              (std::vector<std::string>{EmptyKeywordQuestion, EmptyKeywordQuestion}));
    EXPECT_EQ(run.questions[0].CodePos, ChunkPos);
    EXPECT_TRUE(run.Logged(" tEXt: : orphan"));
    EXPECT_EQ(run.Param("")->StrVal, "orphan");
    EXPECT_EQ(run.Param("", 1)->StrVal, "");
    EXPECT_EQ(run.importer.PNGTextCount, 2);
    ExpectWalkedToTheEnd(run);

    PngRun refusing;
    refusing.answer = [](const pngtest::Question&) { return false; };
    EXPECT_EQ(refusing.Load(FileWith(0, {{"tEXt", Text("", "x")}})), Outcome::Aborted);
    EXPECT_EQ(refusing.importer.PNGTextCount, 0);
}

TEST(PngText, MoreThan128ChunksFillTheTableAndStillReachTheParameters) {
    std::vector<std::pair<std::string, std::string>> chunks;
    for (int i = 1; i <= 300; ++i) chunks.push_back({"tEXt", Text("K" + std::to_string(i), "v")});
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, chunks)), Outcome::Complete);
    EXPECT_EQ(run.importer.PNGTextCount, 128);
    EXPECT_EQ(run.importer.PNGTexts[127].Key, "K128");
    EXPECT_NE(run.Param("K300"), nullptr);
    EXPECT_TRUE(run.Logged(" tEXt: K300: v"));
    EXPECT_EQ(run.importer.ParamData.size(), 8u + 300u + 1u);
    ExpectWalkedToTheEnd(run);
}

TEST(PngBkgd, SamplesAreStoredByColourTypeWithoutParameters) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(3, {{"bKGD", "\x05"}})), Outcome::Complete);
    EXPECT_EQ(run.importer.PNGBackIndex, 5);
    EXPECT_TRUE(run.importer.PNGBackgroundLoaded);
    EXPECT_EQ(run.ParamKeys().size(), 9u);  // IHDR's eight and the closing gamma

    ASSERT_EQ(run.Load(FileWith(4, {{"bKGD", "\xAB\xCD"}})), Outcome::Complete);
    EXPECT_EQ(run.importer.PNGBackGrey.Bytes[0], 0xAB);
    EXPECT_EQ(run.importer.PNGBackGrey.Bytes[1], 0xCD);

    ASSERT_EQ(run.Load(FileWith(6, {{"bKGD", "\x01\x02\x03\x04\x05\x06"}})), Outcome::Complete);
    EXPECT_EQ(run.importer.PNGBackRGB.Red.Bytes[0], 1);
    EXPECT_EQ(run.importer.PNGBackRGB.Blue.Bytes[1], 6);
    EXPECT_TRUE(run.questions.empty());
    ExpectWalkedToTheEnd(run);

    run.Load(FileWith(3, {{"bKGD", "\x01\x02"}}));
    ASSERT_FALSE(run.questions.empty());
    EXPECT_EQ(run.questions[0].Message, SizeQuestion("bKGD"));
}

TEST(PngBkgd, UndefinedColourTypesPassOverTheData) {
    for (const int type : {1, 5, 9}) {
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(type, {{"bKGD", "\x01\x02\x03\x04\x05\x06"}})),
                  Outcome::Complete);
        EXPECT_FALSE(run.importer.PNGBackgroundLoaded);
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngPhys, ResolutionAndAspectRatio) {
    const auto phys = [](std::uint32_t x, std::uint32_t y, int unit) {
        return Be32(x) + Be32(y) + Bytes({unit});
    };
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, {{"pHYs", phys(2835, 2835, 1)}})), Outcome::Complete);
    EXPECT_TRUE(run.EmOf("  Physical Resolution X: 72"));
    EXPECT_TRUE(run.EmOf("  Physical Resolution Y: 72"));
    EXPECT_NEAR(run.Param("Horizontal Resolution")->RealVal, 72.009, 1e-9);
    EXPECT_EQ(run.Param("Vertical Resolution")->Kind, vkReal);

    ASSERT_EQ(run.Load(FileWith(0, {{"pHYs", phys(1000, 4294967295u, 2)}})), Outcome::Complete);
    EXPECT_TRUE(run.Logged("  Physical Resolution X: 25"));
    EXPECT_TRUE(run.Logged("  Physical Resolution Y: 109092169"));
    EXPECT_EQ(run.Param("Aspect Ratio"), nullptr);

    ASSERT_EQ(run.Load(FileWith(0, {{"pHYs", phys(3, 2, 0)}})), Outcome::Complete);
    EXPECT_TRUE(run.EmOf("  Aspect Ratio w/h: 1.5"));
    EXPECT_EQ(run.Param("Aspect Ratio")->RealVal, 1.5);
    EXPECT_EQ(run.Param("Horizontal Resolution"), nullptr);

    ASSERT_EQ(run.Load(FileWith(0, {{"pHYs", phys(1, 3, 0)}})), Outcome::Complete);
    EXPECT_TRUE(run.Logged("  Aspect Ratio w/h: 0.333333333333333"));

    // No vertical count: no ratio is reported at all.
    for (const std::uint32_t x : {0u, 7u}) {
        ASSERT_EQ(run.Load(FileWith(0, {{"pHYs", phys(x, 0, 0)}})), Outcome::Complete);
        EXPECT_EQ(run.Param("Aspect Ratio"), nullptr);
        for (const auto& line : run.LogTexts()) EXPECT_EQ(line.find("Aspect"), std::string::npos);
        EXPECT_TRUE(run.questions.empty());
        ExpectWalkedToTheEnd(run);
    }
}

TEST(PngTime, DateAndTimeWithoutLeadingZeros) {
    PngRun run;
    ASSERT_EQ(run.Load(FileWith(0, {{"tIME", Bytes({7, 229, 3, 4, 5, 6, 7})}})), Outcome::Complete);
    EXPECT_TRUE(run.EmOf("  -> Last modified: 2021-3-4 5:6:7"));
    EXPECT_EQ(run.Param("Last Modified")->StrVal, "2021-3-4 5:6:7");
    EXPECT_EQ(run.importer.PNGModTime.Second, 7);
    ExpectWalkedToTheEnd(run);
}

TEST(PngSkipping, IgnoredChunksLogOneLineAndAreSkipped) {
    const struct {
        const char* type;
        const char* line;
    } cases[] = {
        {"iCCP", "  -> Embedded ICC profile recognized but ignored."},
        {"sBIT", "  -> Significant bits recognized but ignored."},
        {"zTXt", "  -> Compressed textual data recognized but ignored."},
        {"iTXt", "  -> International textual data recognized but ignored."},
        {"hIST", "  -> Histogram recognized but ignored."},
        {"sPLT", "  -> Suggested palette recognized but ignored."},
        {"IDAT", nullptr},
    };
    for (const auto& c : cases) {
        PngRun run;
        ASSERT_EQ(run.Load(FileWith(0, {{c.type, std::string(33, '\x01')}})), Outcome::Complete);
        const auto lines = run.LogTexts();
        const auto recognised =
            std::find(lines.begin(), lines.end(),
                      "-> Recognized As: " + ChunkKindName(ChunkTypeFromBytes(c.type)));
        ASSERT_NE(recognised, lines.end()) << c.type;
        if (c.line != nullptr) {
            EXPECT_EQ(*(recognised + 1), c.line);
            EXPECT_TRUE(run.EmOf(c.line));
        } else {
            EXPECT_EQ(*(recognised + 1), "");  // the next block begins
        }
        EXPECT_TRUE(run.questions.empty());
        ExpectWalkedToTheEnd(run);
    }
}

}  // namespace
}  // namespace tintora
