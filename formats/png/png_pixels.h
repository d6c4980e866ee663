#pragma once
// PNG pixel decoding (libspng), run after a chunk walk that reached IEND.
//
// The stored values are what a colour count wants, so nothing is corrected:
// no gamma, chromaticities, ICC profile or significant bits. Palette and
// tRNS are applied, alpha goes into the pixel word's alpha byte, grey is
// expanded to R = G = B, depths below 8 are scaled to 8 bits (a 2-bit 3
// becomes 255) and interlaced pictures come out de-interlaced.
//
// 16-bit samples become 8 bits by round(v / 257), computed exactly as
// (v * 255 + 32895) >> 16: the nearest 8-bit level, so 257 x b gives b.
// Asked for, they are kept as stored in a 16-bit map instead, or as well
// (TPngWideTarget).
#include <cstdint>
#include <string>

#include "common/index_row_sink.h"
#include "common/pixel_row_sink.h"
#include "common/pixmap.h"
#include "common/wide_pixmap.h"
#include "formats/budgeted_map.h"
#include "platform/byte_file.h"
#include "platform/exceptions.h"

namespace tintora {

// The PNG's pixel data cannot be decoded: cut short, bad compressed data, a
// bad filter type, a CRC mismatch in a critical chunk, more or fewer bytes
// than the picture needs. The message names the file and the fault.
class EPngDecodeError : public Exception {
public:
    using Exception::Exception;
};

// Largest ancillary chunk libspng may hold, and the total it may keep of
// them; no picture's pixels depend on more than a 256-entry tRNS.
inline constexpr std::size_t PngChunkSizeLimit = std::size_t{8} << 20;
inline constexpr std::size_t PngChunkCacheLimit = std::size_t{32} << 20;

// Where a 16-bit picture's samples go when they are kept (TWideSamples):
// Map is sized (charged to its budget) and filled, and Kept set. Pictures
// of fewer bits leave it alone.
struct TPngWideTarget {
    TWideSamples Samples = TWideSamples::Reduce;
    formats::TBudgetedWideMap* Map = nullptr;
    bool Kept = false;
};

// Fastest: our own decoding where it applies (8 bits, not interlaced),
// libspng for the rest. Reference: libspng for every picture, the yardstick
// the tests and the differential fuzz target hold our decoding to.
enum class TPngRoute { Fastest, Reference };

// Where a picture our own decoding takes may go in place of a map: a
// palette picture's indices (offered first), or any picture's pixel rows.
struct TPngHandOver {
    TPixelRowSink* Rows = nullptr;
    TIndexRowSink* Indices = nullptr;
    // Where a 16-bit picture's samples are kept, when they are asked for.
    TPngWideTarget* Wide = nullptr;
    enum class TWent { Map, Rows, Indices };
    TWent Went = TWent::Map;  // set by the decode
};

// Decodes the whole file from its start into a new map. The map's size is
// checked against the pixel ceiling (EOutOfMemory) before anything large is
// allocated; a file that does not decode raises EPngDecodeError; failures
// of the file access itself raise EInOutError.
// threads: how many our own decoding may use (two at most are used).
// handOver: the sinks offered the picture (the Fastest route only); when
// one takes it, it gets the picture, Went says which, and the answer is
// null. A palette picture's indices are checked against its palette as
// the map's are: the same files are refused. handOver.Wide: when given, a
// 16-bit picture's samples are kept as it says; with TWideSamples::Keep
// the answer is then an empty map.
TPixmapRef DecodePngFile(TByteFile& file, TPngRoute route, unsigned threads,
                         TPngHandOver& handOver);
// rows: as handOver.Rows.
TPixmapRef DecodePngFile(TByteFile& file, TPngRoute route = TPngRoute::Fastest,
                         unsigned threads = 1, TPixelRowSink* rows = nullptr);

}  // namespace tintora
