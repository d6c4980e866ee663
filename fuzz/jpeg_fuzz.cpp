// Feeds arbitrary bytes to the JPEG adapter.
#include <cstddef>
#include <cstdint>

#include "fuzz/formats_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tintora::fuzz::FuzzFormat(data, size, tintora::formats::TContentFormat::Jpeg);
}
