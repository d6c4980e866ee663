/*
 * One pass over the text counts the lines and keeps the start of each 64th one. A query jumps to
 * the last kept start at or before its line, then passes the line ends in between. The index holds
 * offsets but no text.
 */
#include "analysis/line_index.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(TINTORA_NO_SIMD)
#include <emmintrin.h>
#endif

namespace tintora {

namespace {

constexpr char kLineEnd = '\n';

// Calls atLineEnd(offset) for each '\n', in order.
template <typename AtLineEnd>
void ForEachLineEnd(std::string_view text, AtLineEnd atLineEnd) {
    const char* const data = text.data();
    std::size_t i = 0;
#if defined(__SSE2__) && !defined(TINTORA_NO_SIMD)
    const __m128i lineEnds = _mm_set1_epi8(kLineEnd);
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        // Bit k is set when byte i + k is a line end; clearing the lowest set bit each time gives
        // the offsets in rising order.
        auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnds)));
        for (; found != 0; found &= found - 1) {
            atLineEnd(i + static_cast<std::size_t>(std::countr_zero(found)));
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (data[i] == kLineEnd) atLineEnd(i);
    }
}

}  // namespace

TLineIndex::TLineIndex(std::string_view text) {
    ForEachLineEnd(text, [this](std::size_t end) {
        if (count_ % kKeptEvery == 0) kept_.push_back(end + 1);
        ++count_;
    });
}

std::size_t TLineIndex::Start(std::string_view text, std::size_t line) const {
    std::size_t at = kept_[line / kKeptEvery];
    for (std::size_t passed = line % kKeptEvery; passed > 0; --passed) {
        at = static_cast<std::size_t>(
                 static_cast<const char*>(std::memchr(text.data() + at, kLineEnd, text.size() - at)) -
                 text.data()) +
             1;
    }
    return at;
}

std::size_t TLineIndex::End(std::string_view text, std::size_t line) const {
    return line + 1 < count_ ? Start(text, line + 1) - 1 : text.size();
}

}  // namespace tintora
