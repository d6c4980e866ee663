#pragma once
#include <cstdint>

namespace tintora {

// Milliseconds since an arbitrary fixed point, as a 32-bit count that wraps.
std::uint32_t GetTickCount();

}  // namespace tintora
