#pragma once
// One 32-bit word for each of the 2^24 colours (a position, a mark), zero
// at first: 64 MiB asked of the system with calloc, whose untouched zero
// pages cost nothing, so a tally of a few colours maps a few pages.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace tintora {

struct TFreeColourWords {
    void operator()(std::uint32_t* words) const { std::free(words); }
};
using TColourWords = std::unique_ptr<std::uint32_t[], TFreeColourWords>;

inline constexpr std::size_t kColourWordCount = std::size_t{1} << 24;

// Raises std::bad_alloc when the system has no room.
inline TColourWords MakeColourWords() {
    TColourWords words(
        static_cast<std::uint32_t*>(std::calloc(kColourWordCount, sizeof(std::uint32_t))));
    if (!words) throw std::bad_alloc();
    return words;
}

}  // namespace tintora
