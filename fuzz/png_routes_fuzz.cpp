// Differential: arbitrary bytes decoded as a PNG by our own decoding and by
// libspng alone must give the same map, or both be refused. Any difference
// aborts, and is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "importer/png_fast_decode.h"
#include "importer/png_pixels.h"

namespace {

// "" for a map (its pixels in *map), else the kind of refusal.
std::string Decode(const std::string& path, tintora::TPngRoute route, unsigned threads,
                   tintora::TPixmapRef* map) {
    try {
        tintora::TByteFile file(path);
        *map = tintora::DecodePngFile(file, route, threads);
        return "";
    } catch (const tintora::EPngDecodeError&) {
        return "decode error";
    } catch (const tintora::EOutOfMemory&) {
        return "out of memory";
    } catch (const tintora::Exception&) {
        return "other error";
    }
}

bool SameMap(const tintora::TPixmap& a, const tintora::TPixmap& b) {
    if (a.size() != b.size() || a.width() != b.width()) return false;
    return a.size() == 0 ||
           std::memcmp(a.data(), b.data(), a.size() * a.width() * sizeof(tintora::TPixel)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tintora::SetPixmapLimits({tintora::fuzz::kFuzzMaxBytes});
    tintora::fuzz::MemoryFile file(data, size);
    // Bands of a few rows, so that the two-thread pipeline is reached and
    // its ring wraps on pictures the size ceiling allows.
    tintora::PngBands = {64, 0};
    tintora::TPixmapRef reference;
    const std::string referenceOutcome =
        Decode(file.Path(), tintora::TPngRoute::Reference, 1, &reference);
    for (const unsigned threads : {1u, 2u}) {
        tintora::TPixmapRef fast;
        const std::string fastOutcome =
            Decode(file.Path(), tintora::TPngRoute::Fastest, threads, &fast);
        if (fastOutcome != referenceOutcome ||
            (fastOutcome.empty() && !SameMap(*fast, *reference))) {
            std::fprintf(stderr, "routes differ (%u threads): ours '%s', libspng's '%s'\n", threads,
                         fastOutcome.c_str(), referenceOutcome.c_str());
            std::abort();
        }
    }
    return 0;
}
