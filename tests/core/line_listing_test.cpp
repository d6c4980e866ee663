// The memo's long text without a screen: where the line index finds a
// line, and what the two line sources write for any range of lines, from
// the first line to the last, across the index's kept lines and the
// listing's write-out blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/line_index.h"
#include "analysis/line_source.h"

namespace tintora {
namespace {

// The lines of text, split at every '\n' the plain way: a text ending in
// '\n' ends with an empty line, the empty text is one empty line.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines(1);
    for (const char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
    std::string joined;
    for (std::size_t line = first; line <= last; ++line) {
        if (line > first) joined += '\n';
        joined += lines[line];
    }
    return joined;
}

// Lines of every length from 0 to 40, so that line ends fall on every
// offset of the 16-byte blocks the index scans, with bytes above 0x7F and
// zero bytes among them.
std::string LinesOfEveryLength(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        std::string line(i * 7 % 41, static_cast<char>('a' + i % 26));
        if (i % 5 == 0 && !line.empty()) line[0] = '\xC3';
        if (i % 11 == 0 && line.size() > 1) line[1] = '\0';
        text += line;
    }
    return text;
}

TEST(LineIndex, FindsEveryLineOfTexts) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"one line", "Aborted"},
        {"one line end", "\n"},
        {"only line ends", std::string(200, '\n')},
        {"ending with a line end", "a\nbc\n"},
        {"a line longer than a block, none after", std::string(100, 'x')},
        {"line ends at a block's last and next first byte",
         std::string(15, 'x') + "\n\n" + std::string(14, 'y') + "\n"},
        {"lines around the kept ones", LinesOfEveryLength(64 * 3 + 2)},
        {"the same ending with a line end", LinesOfEveryLength(129) + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> expected = SplitLines(c.text);
        const TLineIndex index(c.text);
        ASSERT_EQ(index.Count(), expected.size());
        for (std::size_t line = 0; line < index.Count(); ++line) {
            const std::size_t start = index.Start(c.text, line);
            const std::size_t end = index.End(c.text, line);
            ASSERT_LE(start, end) << "line " << line;
            ASSERT_LE(end, c.text.size()) << "line " << line;
            ASSERT_EQ(c.text.substr(start, end - start), expected[line]) << "line " << line;
        }
    }
    const TLineIndex empty;
    EXPECT_EQ(empty.Count(), 1u);
    EXPECT_EQ(empty.Start("", 0), 0u);
    EXPECT_EQ(empty.End("", 0), 0u);
}

// Every range of lines, first to last, written after text already there,
// and its size counted without writing.
template <typename Source>
void ExpectEveryRange(const Source& source, const std::vector<std::string>& lines) {
    ASSERT_EQ(source.Count(), lines.size());
    for (std::size_t first = 0; first < lines.size(); ++first) {
        for (std::size_t last = first; last < lines.size(); ++last) {
            std::string written = "before|";
            source.Append(first, last, written);
            ASSERT_EQ(written, "before|" + JoinLines(lines, first, last))
                << "lines " << first << " to " << last;
            ASSERT_EQ(source.Size(first, last), written.size() - 7)
                << "size of lines " << first << " to " << last;
        }
    }
}

TEST(TextLines, EveryRangeIsTheTextsLines) {
    for (const std::string& text : {std::string(), std::string("\n"), std::string("one"),
                                    std::string("a\n\nb\n"), LinesOfEveryLength(70)}) {
        SCOPED_TRACE(text.size());
        ExpectEveryRange(TTextLines(text), SplitLines(text));
    }
}

std::shared_ptr<const std::vector<TColourCount>> Tally(std::size_t entries) {
    auto tally = std::make_shared<std::vector<TColourCount>>();
    for (std::size_t i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        // Counts of every width up to the largest.
        const std::uint32_t count = i % 3 == 0 ? 4294967295u : static_cast<std::uint32_t>(i + 1);
        tally->push_back({MakePixel(v, static_cast<std::uint8_t>(255 - v), 0, 0xFF), count});
    }
    return tally;
}

// The listing is the analysis text, its last line end included (so that
// an empty line follows the last colour), whatever range is asked for.
TEST(ListingLines, EveryRangeIsTheAnalysisTextsLines) {
    for (const std::size_t entries : {0, 1, 2, 9}) {
        SCOPED_TRACE(entries);
        const auto tally = Tally(entries);
        const std::string text = AnalysisText(*tally);
        const TListingLines listing(tally);
        ExpectEveryRange(listing, SplitLines(text));
        EXPECT_EQ(listing.Line(listing.Count() - 1), "");
    }
}

// A listing too long to be written out in one block: ranges ending at, or
// crossing, the blocks' edges, and the whole listing.
TEST(ListingLines, RangesAcrossWriteOutBlocksOfALongListing) {
    const auto tally = Tally(40000);
    const std::string text = AnalysisText(*tally);
    const std::vector<std::string> lines = SplitLines(text);
    const TListingLines listing(tally);
    ASSERT_EQ(listing.Count(), 40003u);
    const std::size_t last = listing.Count() - 1;
    const struct {
        std::size_t first, last;
    } ranges[] = {{0, last}, {1, last},    {2, last},        {last, last},         {0, 0},
                  {1, 1},    {3000, 9000}, {last - 1, last}, {last - 2, last - 1}, {0, last - 1}};
    for (const auto& range : ranges) {
        std::string written;
        listing.Append(range.first, range.last, written);
        EXPECT_EQ(written, JoinLines(lines, range.first, range.last))
            << "lines " << range.first << " to " << range.last;
        EXPECT_EQ(listing.Size(range.first, range.last), written.size());
    }
}

}  // namespace
}  // namespace tintora
