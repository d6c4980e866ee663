#include "analysis/line_source.h"

#include <algorithm>

namespace tintora {

void TLineSource::Append(std::size_t first, std::size_t last, std::string& utf8) const {
    Write(first, last, [&utf8](const char* data, std::size_t size) { utf8.append(data, size); });
}

std::size_t TLineSource::Size(std::size_t first, std::size_t last) const {
    std::size_t size = 0;
    Write(first, last, [&size](const char*, std::size_t bytes) { size += bytes; });
    return size;
}

std::string TLineSource::Line(std::size_t line) const {
    std::string utf8;
    Append(line, line, utf8);
    return utf8;
}

// The index is built from text_, not from the moved-from parameter, so text_ must stay declared
// before index_.
TTextLines::TTextLines(std::string utf8) : text_(std::move(utf8)), index_(text_) {}

void TTextLines::Write(std::size_t first, std::size_t last, const TTextSink& sink) const {
    const std::size_t start = index_.Start(text_, first);
    const std::size_t end = index_.End(text_, last);
    if (end > start) sink(text_.data() + start, end - start);
}

std::size_t TTextLines::Size(std::size_t first, std::size_t last) const {
    return index_.End(text_, last) - index_.Start(text_, first);
}

TListingLines::TListingLines(std::shared_ptr<const std::vector<TColourCount>> tally)
    : tally_(std::move(tally)) {}

std::size_t TListingLines::Size(std::size_t first, std::size_t last) const {
    // As Write writes them: the lines, and a line end after each but the
    // last asked for; the colour lines are counted with their ends.
    const std::size_t entries = tally_->size();
    std::size_t size = last - first;  // the line ends between the lines
    if (first == 0) size += AnalysisHeading(entries).size();
    if (entries == 0 || last < kLinesBeforeEntries || first > kLinesBeforeEntries + entries - 1) {
        return size;
    }
    const std::size_t from = std::max(first, kLinesBeforeEntries) - kLinesBeforeEntries;
    const std::size_t to = std::min(last - kLinesBeforeEntries + 1, entries);
    // Each colour line's own end is one of those between the lines.
    return size + ColourLinesSize(tally_->data() + from, to - from) - (to - from);
}

void TListingLines::Write(std::size_t first, std::size_t last, const TTextSink& sink) const {
    // Line by line, each line end written before the next line rather than
    // after its own, so that the range ends without one.
    const std::size_t entries = tally_->size();
    const std::size_t lastEntryLine = kLinesBeforeEntries + entries - 1;
    if (first == 0) {
        const std::string heading = AnalysisHeading(entries);
        sink(heading.data(), heading.size());
    }
    // The line ends after the heading and after the empty line.
    for (std::size_t end = first; end < kLinesBeforeEntries; ++end) {
        if (end < last) sink("\n", 1);
    }
    if (entries == 0 || last < kLinesBeforeEntries || first > lastEntryLine) return;
    const std::size_t from = std::max(first, kLinesBeforeEntries) - kLinesBeforeEntries;
    // The colour lines come with their line ends; the last one asked for
    // loses its own unless the empty line after it is asked for too.
    if (last > lastEntryLine) {
        WriteColourLines(tally_->data() + from, entries - from, sink);
        return;
    }
    const std::size_t to = last - kLinesBeforeEntries;
    WriteColourLines(tally_->data() + from, to - from, sink);
    std::string line;
    WriteColourLines(tally_->data() + to, 1,
                     [&line](const char* data, std::size_t size) { line.append(data, size); });
    sink(line.data(), line.size() - 1);
}

}  // namespace tintora
