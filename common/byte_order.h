#pragma once
// Numbers stored most significant byte first, as PNG stores them.
#include <cstdint>

namespace tintora {

constexpr std::uint32_t LoadBigEndian32(const std::uint8_t* b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

}  // namespace tintora
