#pragma once
// The file as libspng is shown it when our own code decodes the pixels: the
// same chunks in the same order, but the header says 1 x 1 and the run of
// IDATs is one IDAT holding that single pixel. libspng so still rules on
// every chunk before and after the image data (order, CRCs, sizes, limits)
// exactly as it would for the whole file, at the cost of a few bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/byte_file.h"

namespace tintora {

class TPngChunkSplice {
public:
    // header: the 13 bytes of the file's IHDR data; firstIdat: the position
    // of the first IDAT chunk's header.
    TPngChunkSplice(const TByteFile& file, const std::uint8_t* header, std::int64_t firstIdat);

    // Where the chunks after the image data begin, once they are known;
    // until then the splice ends after its IDAT.
    void SetTail(std::int64_t afterIdats);

    // Reads on from where the last read ended; answers the bytes delivered.
    std::size_t Read(void* destination, std::size_t count);

private:
    struct TPiece {
        std::string Bytes;  // delivered from memory when From < 0
        std::int64_t From = -1;
        std::int64_t To = -1;
        std::uint64_t Size() const { return From < 0 ? Bytes.size() : std::uint64_t(To - From); }
    };
    const TByteFile& file_;
    std::vector<TPiece> pieces_;
    std::size_t piece_ = 0;
    std::uint64_t offset_ = 0;  // within pieces_[piece_]
};

}  // namespace tintora
