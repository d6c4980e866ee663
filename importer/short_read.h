#pragma once
// What a file that ends too early could not deliver. The readers go on with
// what they have (missing pixels stay zero, as the window shows them); this
// record only says that it happened and how much is missing, for an owner
// that wants to tell the user. It is no question and changes nothing else.
#include <cstdint>

namespace tintora {

enum class TShortReadUnit : std::uint8_t {
    BitmapRows,    // stored pixel lines of a bitmap that lie whole in the file
    XbmDataBytes,  // byte values in an X bitmap's data, against what its size needs
    PngEndBytes,   // bytes of the IEND chunk's data and CRC after its header
};

struct TShortRead {
    TShortReadUnit Unit = TShortReadUnit::BitmapRows;
    std::uint64_t Delivered = 0;  // always below Expected
    std::uint64_t Expected = 0;
};

}  // namespace tintora
