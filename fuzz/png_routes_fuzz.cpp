// Differential: arbitrary bytes decoded as a PNG by our own decoding (into a
// map, handed over row by row, or a palette picture's indices handed over
// and tallied) and by libspng alone must give the same pixels (the same
// tally), or all be refused. Any difference aborts, and is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "analysis/colour_tally.h"
#include "analysis/index_tally.h"
#include "formats/png/png_fast_decode.h"
#include "formats/png/png_pixels.h"
#include "fuzz/fuzz_support.h"

namespace {

// Takes every picture our own decoding reads; its rows, back to back.
class TRowRecorder final : public tintora::TPixelRowSink {
public:
    bool Takes(std::uint32_t, std::uint32_t) override { return true; }
    void TakeRow(const tintora::TPixel* pixels, std::size_t count) override {
        Pixels.insert(Pixels.end(), pixels, pixels + count);
    }
    std::vector<tintora::TPixel> Pixels;
};

// "" for a map (its pixels in *map, or null when handed to a sink), else
// the kind of refusal.
std::string Decode(const std::string& path, tintora::TPngRoute route, unsigned threads,
                   tintora::TPixmapRef* map, tintora::TPngHandOver& handOver) {
    try {
        tintora::TByteFile file(path);
        *map = tintora::DecodePngFile(file, route, threads, handOver);
        return "";
    } catch (const tintora::EPngDecodeError&) {
        return "decode error";
    } catch (const tintora::EOutOfMemory&) {
        return "out of memory";
    } catch (const tintora::Exception&) {
        return "other error";
    }
}

std::string Decode(const std::string& path, tintora::TPngRoute route, unsigned threads,
                   tintora::TPixmapRef* map, tintora::TPixelRowSink* rows = nullptr) {
    tintora::TPngHandOver handOver;
    handOver.Rows = rows;
    return Decode(path, route, threads, map, handOver);
}

// Calls take(at, length) for each whole chunk after the signature, at its
// length field, up to the first that runs past the end.
template <class Take>
void ForEachChunk(const std::uint8_t* data, std::size_t size, Take take) {
    for (std::size_t at = 8; at + 12 <= size;) {
        const std::uint32_t length = (std::uint32_t{data[at]} << 24) |
                                     (std::uint32_t{data[at + 1]} << 16) |
                                     (std::uint32_t{data[at + 2]} << 8) | data[at + 3];
        if (length > size - at - 12) break;
        take(at, length);
        at += 12 + std::size_t{length};
    }
}

// The input with every whole chunk's CRC made right, so that mutations of
// the image data reach the inflater and the unfilter instead of ending at
// the CRC check.
std::vector<std::uint8_t> WithCrcsRepaired(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    ForEachChunk(data, size, [&](std::size_t at, std::uint32_t length) {
        const std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4)));
        for (int i = 0; i < 4; ++i) {
            bytes[at + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        }
    });
    return bytes;
}

// Whether zlib refuses the image data for a Huffman code that does not
// fill its code space. RFC 1951 does not forbid such a code, and ISA-L,
// which inflates for our own decoding, takes it and refuses only a code
// the data then uses that was never given (or a code over-full); zlib, and
// so libspng, refuses the block at its header. Every byte ISA-L hands on
// is then fixed by the stream, so that difference alone is no finding.
bool ZlibRefusesAnIncompleteCode(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> stream;
    ForEachChunk(data, size, [&](std::size_t at, std::uint32_t length) {
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) {
            stream.insert(stream.end(), data + at + 8, data + at + 8 + length);
        }
    });
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    std::uint8_t out[1 << 14];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        rc = inflate(&z, Z_NO_FLUSH);
    }
    const std::string message = z.msg != nullptr ? z.msg : "";
    inflateEnd(&z);
    return rc == Z_DATA_ERROR &&
           (message == "invalid distances set" || message == "invalid literal/lengths set" ||
            message == "invalid code lengths set");
}

bool SameMap(const tintora::TPixmap& a, const tintora::TPixmap& b) {
    if (a.size() != b.size() || a.width() != b.width()) return false;
    return a.size() == 0 ||
           std::memcmp(a.data(), b.data(), a.size() * a.width() * sizeof(tintora::TPixel)) == 0;
}

// The map kept, or else the rows handed over, against libspng's map.
bool SameRows(const tintora::TPixmapRef& kept, const std::vector<tintora::TPixel>& handedOver,
              const tintora::TPixmap& reference) {
    if (kept) return SameMap(*kept, reference);
    return handedOver.size() == reference.size() * reference.width() &&
           (handedOver.empty() || std::memcmp(handedOver.data(), reference.data(),
                                              handedOver.size() * sizeof(tintora::TPixel)) == 0);
}

void CompareRoutes(const std::uint8_t* data, std::size_t size) {
    tintora::fuzz::MemoryFile file(data, size);
    // Bands of a few rows, so that the two-thread pipeline is reached and
    // its ring wraps on pictures the size ceiling allows.
    tintora::PngBands = {64, 0};
    tintora::TPixmapRef reference;
    const std::string referenceOutcome =
        Decode(file.Path(), tintora::TPngRoute::Reference, 1, &reference);
    if (referenceOutcome == "decode error" && ZlibRefusesAnIncompleteCode(data, size)) return;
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
        // The same rows when handed over one by one instead of kept.
        TRowRecorder recorder;
        tintora::TPixmapRef kept;
        const std::string rowsOutcome =
            Decode(file.Path(), tintora::TPngRoute::Fastest, threads, &kept, &recorder);
        if (rowsOutcome != referenceOutcome ||
            (rowsOutcome.empty() && !SameRows(kept, recorder.Pixels, *reference))) {
            std::fprintf(stderr, "rows differ (%u threads): ours '%s', libspng's '%s'\n", threads,
                         rowsOutcome.c_str(), referenceOutcome.c_str());
            std::abort();
        }
        // A palette picture's indices, tallied, against the tally of the map.
        tintora::TIndexTally tally;
        tintora::TPngHandOver byIndex;
        byIndex.Indices = &tally;
        tintora::TPixmapRef notByIndex;
        const std::string indexOutcome =
            Decode(file.Path(), tintora::TPngRoute::Fastest, threads, &notByIndex, byIndex);
        const bool handedOn = byIndex.Went == tintora::TPngHandOver::TWent::Indices;
        if (indexOutcome != referenceOutcome ||
            (indexOutcome.empty() &&
             (handedOn ? tally.Entries() != tintora::TallyColours(*reference, 1)
                       : !SameMap(*notByIndex, *reference)))) {
            std::fprintf(stderr, "indices differ (%u threads): ours '%s', libspng's '%s'\n",
                         threads, indexOutcome.c_str(), referenceOutcome.c_str());
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tintora::SetPixmapLimits({tintora::fuzz::kFuzzMaxBytes});
    CompareRoutes(data, size);
    const std::vector<std::uint8_t> repaired = WithCrcsRepaired(data, size);
    CompareRoutes(repaired.data(), repaired.size());
    return 0;
}
