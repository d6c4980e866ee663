// Arbitrary bytes read as a PNG file: the signature check and the chunk
// walk, answered yes and then no.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return tintora::fuzz::FuzzOneInput(data, size, tintora::iftPNG);
}
