// Arbitrary bytes read as a PNG file with its pixels decoded: the walk,
// then libspng, answered yes and then no. The pixel ceiling is kept low so
// that a header that promises a large picture costs little.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tintora::SetPixmapLimits({std::int64_t{1} << 16, 1 << 12});
    tintora::fuzz::MemoryFile file(data, size);
    for (const bool answer : {true, false}) {
        tintora::fuzz::LoadWithAnswer(
            file.Path(), tintora::iftPNG, answer,
            [](tintora::TSelvaneImageImporter& importer) { importer.DecodePngPixels = true; });
    }
    return 0;
}
