// Arbitrary bytes read as a Windows bitmap, answered yes and then no.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tintora::fuzz::FuzzOneInput(data, size, tintora::iftBMP);
}
