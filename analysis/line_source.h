#pragma once
// The lines the long-listing view shows, counted, and written out only for
// the lines that are drawn, selected or copied.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "analysis/colour_count.h"
#include "analysis/line_index.h"

namespace tintora {

class TLineSource {
public:
    virtual ~TLineSource() = default;
    virtual std::size_t Count() const = 0;
    // Lines first to last (last < Count()) joined by '\n', appended to utf8.
    virtual void Append(std::size_t first, std::size_t last, std::string& utf8) const = 0;
};

// A text held whole: lines separated by '\n'; a text ending in '\n' ends
// with an empty line, and the empty text is one empty line.
class TTextLines final : public TLineSource {
public:
    explicit TTextLines(std::string utf8 = {});
    std::size_t Count() const override { return index_.Count(); }
    void Append(std::size_t first, std::size_t last, std::string& utf8) const override;

private:
    std::string text_;
    TLineIndex index_;
};

// An analysis as the memo lists it: "Numer of distinct colours: N", an
// empty line, then a line per entry, without a line end after the last. A
// listing of millions of colours is never written out whole unless copied.
class TListingLines final : public TLineSource {
public:
    explicit TListingLines(std::shared_ptr<const std::vector<TColourCount>> tally);
    std::size_t Count() const override { return tally_->size() + kLinesBeforeEntries; }
    void Append(std::size_t first, std::size_t last, std::string& utf8) const override;

private:
    static constexpr std::size_t kLinesBeforeEntries = 2;
    std::shared_ptr<const std::vector<TColourCount>> tally_;
};

}  // namespace tintora
