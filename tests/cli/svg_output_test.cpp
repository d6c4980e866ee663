// The SVG writer's parts without Qt, so that they also run under the
// sanitizers: XML text from hostile bytes, percentages, the text colour on a
// swatch, the choice of swatches, the size bound and 64-bit totals.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "cli/commands/svg_file_set.h"
#include "cli/output/svg_output.h"
#include "cli/text/xml_text.h"
#include "tests/cli/xml_check.h"

namespace tintora::cli {
namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

std::string Svg(const std::string& title, const std::vector<TColourCount>& tally,
                std::uint64_t swatches) {
    std::string out;
    WriteAnalysisSvg(title, tally.size(), TotalPixels(tally.data(), tally.size()), tally.data(),
                     tally.size(), swatches,
                     [&out](const char* data, std::size_t size) { out.append(data, size); });
    EXPECT_TRUE(cli_test::IsWellFormedXml(out)) << title;
    return out;
}

// The labels on the plates, top to bottom.
std::vector<std::string> Labels(const std::string& svg) {
    std::vector<std::string> labels;
    const std::string open = "<text x=\"28\"";
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        const std::size_t start = svg.find('>', at) + 1;
        labels.push_back(svg.substr(start, svg.find("</text>", start) - start));
    }
    return labels;
}

TEST(SvgXmlText, BytesBecomeCleanEscapedUtf8) {
    struct {
        std::string bytes;
        std::string expected;
    } const cases[] = {
        {"plain.bmp", "plain.bmp"},
        {"<a & b> \"c\" 'd'.bmp", "&lt;a &amp; b&gt; &quot;c&quot; &apos;d&apos;.bmp"},
        {"]]>&amp;", "]]&gt;&amp;amp;"},
        // Valid characters of every length pass unchanged.
        {"Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80",
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80"},
        {"\xFF", kFFFD},
        {"a\xE2\x82", "a" + kFFFD},                           // cut off by the end
        {"\xE2\x82z", kFFFD + "z"},                           // cut off by a plain byte
        {"\xC0\xAF", kFFFD + kFFFD},                          // overlong: C0 starts nothing
        {"\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},              // overlong three-byte form
        {"\xED\xA0\x80", kFFFD + kFFFD + kFFFD},              // a surrogate
        {"\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},  // beyond U+10FFFF
        {"\xF0\x9F\x98", kFFFD},                      // one broken character, one replacement
        {"\xEF\xBF\xBF\xEF\xBF\xBE", kFFFD + kFFFD},  // U+FFFF, U+FFFE
        {"\x01\t\n\r\x1B[31m\x7F", kFFFD + kFFFD + kFFFD + kFFFD + kFFFD + "[31m" + kFFFD},
        {"\xC2\x85", kFFFD},  // a C1 control
        {std::string("a\0b", 3), "a" + kFFFD + "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(XmlText(c.bytes), c.expected) << c.bytes;
}

// Random bytes, checked by the C library's own UTF-8 decoder: whatever the
// name, the text is valid UTF-8 with no control character and no markup.
TEST(SvgXmlText, RandomBytesGiveValidTextWithoutMarkup) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    std::mt19937 random(20261216);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(random() % 24, '\0');
        for (char& b : bytes) {
            // Mostly high bytes, where the decoding rules are.
            b = static_cast<char>(random() % 4 == 0 ? random() % 0x80 : 0x80 + random() % 0x80);
        }
        const std::string text = XmlText(bytes);
        std::mbstate_t state{};
        for (std::size_t i = 0; i < text.size();) {
            wchar_t c = 0;
            const std::size_t used = std::mbrtowc(&c, text.data() + i, text.size() - i, &state);
            ASSERT_TRUE(used != 0 && used <= 4)
                << "invalid UTF-8 from " << testing::PrintToString(bytes);
            EXPECT_TRUE(c >= 0x20 && (c < 0x7F || c > 0x9F) && c != 0xFFFE && c != 0xFFFF);
            EXPECT_TRUE(c != L'<' && c != L'>' && c != L'"' && c != L'\'');
            i += used;
        }
    }
    std::setlocale(LC_CTYPE, "C");
}

TEST(SvgXmlText, FitTextCutsWholeCharactersAndEndsWithAnEllipsis) {
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string cjk = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";  // three wide characters
    struct {
        std::string text;
        std::size_t width;
        std::string expected;
    } const cases[] = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 5, "abcd" + ellipsis},
        {"ab", 1, ellipsis},
        {"ab", 0, ""},
        {"", 0, ""},
        {cjk, 6, cjk},
        {cjk, 5, cjk.substr(0, 6) + ellipsis},
        {cjk, 4, cjk.substr(0, 3) + ellipsis},                   // a wide character never half fits
        {"\xC3\xBC\xC3\xBC\xC3\xBC", 2, "\xC3\xBC" + ellipsis},  // narrow, two bytes each
    };
    for (const auto& c : cases) EXPECT_EQ(FitText(c.text, c.width), c.expected) << c.text;
}

TEST(SvgShares, TwoDecimalsNeverClaimNothingOrAll) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct {
        std::uint64_t part, total;
        const char* expected;
    } const cases[] = {
        {1, 3, "33.33 %"},
        {2, 3, "66.67 %"},
        {1, 8, "12.50 %"},
        {1, 1, "100.00 %"},
        {1, 20000, "0.01 %"},        // 0.005 rounds up
        {1, 20001, "<0.01 %"},       // not nothing, though it rounds to 0.00
        {19999, 20000, ">99.99 %"},  // not all, though it rounds to 100.00
        {0, 5, "0.00 %"},
        {0, 0, "0.00 %"},
        // Sums of merged sets: no overflow near the top of 64 bits.
        {kMax / 2, kMax, "50.00 %"},
        {kMax, kMax, "100.00 %"},
        {std::uint64_t{1} << 40, std::uint64_t{3} << 40, "33.33 %"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShareText(c.part, c.total), c.expected) << c.part << " of " << c.total;
    }
}

// Every share at the edges, on a swatch and on the neutral bar, under a
// title full of XML's special characters: the document stays well-formed and
// the label reads as its share once the entities are read.
TEST(SvgShares, LabelsAtTheEdgesAreWellFormedXml) {
    struct {
        std::vector<TColourCount> tally;
        std::uint64_t swatches;
        const char* label;  // as written in the document
    } const cases[] = {
        {{{0xFF000000, 0}, {0xFFFFFFFF, 4}}, 2, "#000000: 0 pixels, 0.00 %"},
        {{{0xFFFF0000, 1}, {0xFFFFFFFF, 20200}}, 2, "#FF0000: 1 pixel, &lt;0.01 %"},
        {{{0xFFFFFFFF, 20200}, {0xFFFF0000, 1}}, 1, "1 other colour, &lt;0.01 %"},
        {{{0xFFFF0000, 3}, {0xFFFFFFFF, 3}}, 2, "#FF0000: 3 pixels, 50.00 %"},
        {{{0xFFFFFFFF, 20200}, {0xFFFF0000, 1}}, 1, "#FFFFFF: 20200 pixels, &gt;99.99 %"},
        {{{0xFFFF0000, 1}, {0xFFFFFFFF, 20200}}, 0, "2 other colours, 100.00 %"},
        {{{0xFF00FF00, 7}}, 1, "#00FF00: 7 pixels, 100.00 %"},
    };
    for (const auto& c : cases) {
        const std::string svg = Svg("<a> & \"b\" 'c' <0.01 %", c.tally, c.swatches);
        const std::vector<std::string> labels = Labels(svg);
        EXPECT_NE(std::find(labels.begin(), labels.end(), c.label), labels.end()) << c.label << "\n"
                                                                                  << svg;
    }
}

// Black or white, whichever contrasts more: over a sweep of the colour cube
// the label never falls below a contrast of 4.5 to 1.
TEST(SvgLabels, TextContrastsWithEverySwatch) {
    const auto luminance = [](TPixel p) {
        const auto linear = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(PixelRed(p)) + 0.7152 * linear(PixelGreen(p)) +
               0.0722 * linear(PixelBlue(p));
    };
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                const TPixel colour = MakePixel(r, g, b, 255);
                const double l = luminance(colour);
                const double contrast =
                    DarkTextReadsBetter(colour) ? (l + 0.05) / 0.05 : 1.05 / (l + 0.05);
                EXPECT_GE(contrast, 4.5) << r << "," << g << "," << b;
            }
        }
    }
    EXPECT_TRUE(DarkTextReadsBetter(0xFFFFFFFF));
    EXPECT_FALSE(DarkTextReadsBetter(0xFF000000));
    EXPECT_TRUE(DarkTextReadsBetter(0xFFFFFF00));
    EXPECT_FALSE(DarkTextReadsBetter(0xFF0000FF));
}

TEST(SvgSwatches, MostFrequentFirstTiesInOrderOfAppearance) {
    // Counts 1, 2, 2, 3, 2 in order of first appearance.
    const std::vector<TColourCount> tally = {
        {0xFF000001, 1}, {0xFF000002, 2}, {0xFF000003, 2}, {0xFF000004, 3}, {0xFF000005, 2}};
    const std::string svg = Svg("t", tally, 3);
    EXPECT_EQ(Labels(svg),
              (std::vector<std::string>{"#000004: 3 pixels, 30.00 %", "#000002: 2 pixels, 20.00 %",
                                        "#000003: 2 pixels, 20.00 %", "2 other colours, 30.00 %"}));
    // Asking for more than there are shows them all and no neutral bar.
    EXPECT_EQ(Labels(Svg("t", tally, 99)).size(), 5u);
    EXPECT_EQ(Labels(Svg("t", tally, 0)), (std::vector<std::string>{"5 other colours, 100.00 %"}));
    EXPECT_EQ(Labels(Svg("t", {{0xFF102030, 1}, {0xFF405060, 1}}, 1)),
              (std::vector<std::string>{"#102030: 1 pixel, 50.00 %", "1 other colour, 50.00 %"}));
}

TEST(SvgSwatches, CountsOfASetBeyondThirtyTwoBits) {
    constexpr std::uint32_t kMost = 0xFFFFFFFF;
    const std::vector<TColourCount> tally = {
        {0xFFFF0000, kMost}, {0xFF00FF00, kMost}, {0xFF0000FF, kMost}};
    const std::string svg = Svg("set", tally, 2);
    EXPECT_NE(svg.find("3 distinct colours, 12884901885 pixels"), std::string::npos);
    EXPECT_EQ(Labels(svg), (std::vector<std::string>{"#FF0000: 4294967295 pixels, 33.33 %",
                                                     "#00FF00: 4294967295 pixels, 33.33 %",
                                                     "1 other colour, 33.33 %"}));
    EXPECT_NE(svg.find("width=\"150.00\""), std::string::npos);  // a third of the 450 track
}

// A picture of a hundred thousand colours is as long as one of a thousand:
// only the swatches shown cost text, never the entries behind them.
TEST(SvgSwatches, SizeGrowsWithTheSwatchesNotTheColours) {
    const auto tallyOf = [](std::uint32_t colours) {
        std::vector<TColourCount> tally;
        for (std::uint32_t i = 0; i < colours; ++i) tally.push_back({0xFF000000 | i, 1 + i % 7});
        return tally;
    };
    const std::size_t few = Svg("x", tallyOf(1000), 10).size();
    const std::size_t many = Svg("x", tallyOf(100000), 10).size();
    EXPECT_LT(many - few, 64u) << few << " vs " << many;
    EXPECT_LT(Svg("x", tallyOf(100000), 0).size(), 2000u);
}

TEST(SvgFileSet, SeveralFilesNeedMergeForOnePicture) {
    struct {
        TAnalysisFormat format;
        std::size_t files;
        bool merge;
        bool refused;
    } const cases[] = {
        {TAnalysisFormat::Svg, 1, false, false},  {TAnalysisFormat::Svg, 2, false, true},
        {TAnalysisFormat::Svg, 2, true, false},   {TAnalysisFormat::Svg, 1, true, false},
        {TAnalysisFormat::Text, 2, false, false}, {TAnalysisFormat::Json, 3, false, false},
    };
    for (const auto& c : cases) {
        const auto problem = SvgFileSetProblem(c.format, c.files, c.merge);
        EXPECT_EQ(problem.has_value(), c.refused) << c.files << (c.merge ? " merged" : "");
        if (problem) {
            EXPECT_NE(problem->find("--merge"), std::string::npos) << *problem;
        }
    }
}

}  // namespace
}  // namespace tintora::cli
