#pragma once
// Shared by the formats layer's fuzz targets: hands arbitrary bytes to one
// adapter, every frame wanted, under the fuzzers' size ceiling. Exceptions
// of the project's own family are defined outcomes (a file refused with its
// reason); anything else escapes and is a finding.
#include <cstddef>
#include <cstdint>

#include "formats/format_decoder.h"
#include "fuzz/fuzz_support.h"

namespace tintora::fuzz {

inline int FuzzFormat(const std::uint8_t* data, std::size_t size, formats::TContentFormat format) {
    SetPixmapLimits({kFuzzMaxBytes});
    formats::TFileBytes file{"fuzz", {data, size}};
    for (const bool allFrames : {false, true}) {
        formats::TDecodeRequest request;
        request.AllFrames = allFrames;
        formats::TFormatReport report;
        std::uint64_t sum = 0;
        try {
            formats::DecodeBytes(format, file, request, report,
                                 [&sum](const TPixmap& frame, const TFrameArea&) {
                                     // Every pixel read, so that a frame left
                                     // partly unwritten shows under the sanitizers.
                                     for (const auto row : frame) {
                                         for (const TPixel p : row) sum += p;
                                     }
                                 });
        } catch (const Exception&) {
        }
        if (sum == 1) std::abort();  // keeps the reads from being optimised away
    }
    return 0;
}

}  // namespace tintora::fuzz
