// Arbitrary bytes read as a PNG file with its pixels decoded: the walk,
// then libspng, answered yes and then no. The fuzzers' low size ceiling
// keeps a header that promises a large picture cheap.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "load/png_pixels_after_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tintora::SetPixmapLimits({tintora::fuzz::kFuzzMaxBytes});
    tintora::fuzz::MemoryFile file(data, size);
    const unsigned threads = tintora::fuzz::DecodeThreadsOf(data, size);
    for (const bool answer : {true, false}) {
        tintora::fuzz::LoadWithAnswer(
            file.Path(), tintora::iftPNG, answer,
            [](tintora::TSelvaneImageImporter& importer) {
                tintora::load::DecodePngPixelsAfterWalk(importer, importer.DecodeThreads);
            },
            threads);
    }
    return 0;
}
