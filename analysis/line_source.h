#pragma once
// The lines the long-text memo shows: counted, and written out only for
// the lines that are drawn, edited or copied.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/colour_count.h"
#include "analysis/line_index.h"

namespace tintora {

// Lines that never change once made: the memo's text refers to runs of
// them, so any number of edits and copies share one source.
class TLineSource {
public:
    virtual ~TLineSource() = default;
    virtual std::size_t Count() const = 0;
    // Lines first to last (last < Count()) joined by '\n', handed to sink in
    // pieces.
    virtual void Write(std::size_t first, std::size_t last, const TTextSink& sink) const = 0;

    // The bytes Write writes for the same lines, counted without writing
    // where a source can; by writing them where not.
    virtual std::size_t Size(std::size_t first, std::size_t last) const;

    // The same appended to utf8; one line alone, without its line end.
    void Append(std::size_t first, std::size_t last, std::string& utf8) const;
    std::string Line(std::size_t line) const;
};

// A text held whole: lines separated by '\n'; a text ending in '\n' ends
// with an empty line, and the empty text is one empty line.
class TTextLines final : public TLineSource {
public:
    explicit TTextLines(std::string utf8 = {});
    std::size_t Count() const override { return index_.Count(); }
    void Write(std::size_t first, std::size_t last, const TTextSink& sink) const override;
    std::size_t Size(std::size_t first, std::size_t last) const override;

private:
    std::string text_;
    TLineIndex index_;
};

// An analysis as the memo lists it, the analysis text itself:
// "Numer of distinct colours: N", an empty line, a line per entry, each
// line with its line end, so that the last is followed by an empty line. A
// listing of millions of colours is never written out whole unless copied.
class TListingLines final : public TLineSource {
public:
    explicit TListingLines(std::shared_ptr<const std::vector<TColourCount>> tally);
    std::size_t Count() const override { return tally_->size() + kLinesBeforeEntries + 1; }
    void Write(std::size_t first, std::size_t last, const TTextSink& sink) const override;
    std::size_t Size(std::size_t first, std::size_t last) const override;

private:
    static constexpr std::size_t kLinesBeforeEntries = 2;
    std::shared_ptr<const std::vector<TColourCount>> tally_;
};

}  // namespace tintora
