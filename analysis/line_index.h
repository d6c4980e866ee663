#pragma once
// Where the lines of a text start, for the long-listing view. A listing of
// millions of lines is tens of megabytes: it is scanned once, sixteen bytes
// at a time, and the start of only every 64th line is kept, so that the
// index stays small; any other line is found from the nearest kept one by
// passing over fewer than 64 line ends.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tintora {

class TLineIndex {
public:
    // The index of the empty text: one empty line.
    TLineIndex() = default;
    // Lines are separated by '\n'; a text ending in '\n' ends with an empty line.
    explicit TLineIndex(std::string_view text);

    std::size_t Count() const { return count_; }
    // The offset of the line's first character, and of the '\n' ending it
    // (the text's size for the last line), in the text the index was made
    // of; line < Count().
    std::size_t Start(std::string_view text, std::size_t line) const;
    std::size_t End(std::string_view text, std::size_t line) const;

private:
    static constexpr std::size_t kKeptEvery = 64;
    std::size_t count_ = 1;
    std::vector<std::size_t> kept_{0};  // the starts of lines 0, 64, 128, ...
};

}  // namespace tintora
