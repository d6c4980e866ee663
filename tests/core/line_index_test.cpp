// The line index against a plain scan of the text: line ends at every place
// of the sixteen-byte blocks the scan reads (and in the bytes left after the
// last block), runs of empty lines, and more than one kept line's worth.
#include "analysis/line_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tintora {
namespace {

// Each line's start and end, found one byte at a time.
std::vector<std::pair<std::size_t, std::size_t>> PlainLines(const std::string& text) {
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            lines.push_back({start, i});
            start = i + 1;
        }
    }
    lines.push_back({start, text.size()});
    return lines;
}

void ExpectSameLines(const std::string& text) {
    const TLineIndex index(text);
    const auto lines = PlainLines(text);
    ASSERT_EQ(index.Count(), lines.size());
    for (std::size_t line = 0; line < lines.size(); ++line) {
        EXPECT_EQ(index.Start(text, line), lines[line].first) << "line " << line;
        EXPECT_EQ(index.End(text, line), lines[line].second) << "line " << line;
    }
}

TEST(LineIndex, EveryLineEndIsFoundWhereverItFallsInTheScannedBlocks) {
    ExpectSameLines("");
    ExpectSameLines("\n");
    for (std::size_t size = 1; size <= 40; ++size) {
        for (std::size_t at = 0; at < size; ++at) {
            SCOPED_TRACE("size " + std::to_string(size) + ", line end at " + std::to_string(at));
            std::string text(size, 'x');
            text[at] = '\n';
            ExpectSameLines(text);
        }
    }
}

TEST(LineIndex, ManyLinesOfEveryLengthIncludingEmptyOnes) {
    std::string text;
    for (int line = 0; line < 700; ++line) {
        text += std::string(static_cast<std::size_t>(line * 7 % 37), 'a' + line % 26);
        text += '\n';
        if (line % 5 == 0) text += '\n';  // an empty line
    }
    text += "no line end at the last line";
    ExpectSameLines(text);
    ExpectSameLines(std::string(300, '\n'));
}

}  // namespace
}  // namespace tintora
