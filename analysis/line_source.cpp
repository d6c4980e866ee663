/*
 * Two sources write a range of lines on demand: one cuts it out of a text it holds, the other
 * formats it from a shared tally.
 */
#include "analysis/line_source.h"

#include <algorithm>

#include "analysis/analysis_text.h"

namespace tintora {

// The index is built from text_, not from the moved-from parameter, so text_ must stay declared
// before index_.
TTextLines::TTextLines(std::string utf8) : text_(std::move(utf8)), index_(text_) {}

void TTextLines::Append(std::size_t first, std::size_t last, std::string& utf8) const {
    const std::size_t start = index_.Start(text_, first);
    utf8.append(text_, start, index_.End(text_, last) - start);
}

TListingLines::TListingLines(std::shared_ptr<const std::vector<TColourCount>> tally)
    : tally_(std::move(tally)) {}

void TListingLines::Append(std::size_t first, std::size_t last, std::string& utf8) const {
    // Each line with its line end, then the last line end taken off again.
    if (first == 0) utf8 += AnalysisHeading(tally_->size()) + "\n";
    if (first <= 1 && last >= 1) utf8 += "\n";
    if (last >= kLinesBeforeEntries) {
        const std::size_t from = std::max(first, kLinesBeforeEntries) - kLinesBeforeEntries;
        const std::size_t to = last - kLinesBeforeEntries + 1;
        WriteColourLines(tally_->data() + from, to - from,
                         [&utf8](const char* data, std::size_t size) { utf8.append(data, size); });
    }
    utf8.pop_back();
}

}  // namespace tintora
