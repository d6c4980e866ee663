/*
 * Fills the importer's palette and channel masks from the file's current position, with the
 * header's biSize, which must already be set, choosing the layout.
 */
#include "importer/bmp_colour_table.h"

#include <algorithm>
#include <iterator>

#include "importer/image_importer.h"

namespace tintora {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

}  // namespace

const char* ReadBmpColourTable(TSelvaneImageImporter& importer, TByteFile& file,
                               std::int64_t entryCount) {
    // A negative count reads nothing; 300 reads 256 entries and leaves the other 44 unread in the
    // file.
    const std::size_t count =
        static_cast<std::size_t>(std::clamp<std::int64_t>(entryCount, 0, 256));
    if (importer.BmpInfoHeader.biSize == kCoreHeaderSize) {
        for (std::size_t i = 0; i < count; ++i) {
            TRGBQuad& entry = importer.BmpPalette[i];
            file.BlockRead(&entry, 3);
            // Set even when the file ended early, so an entry that kept its old colour still turns
            // opaque.
            entry.rgbReserved = 255;
        }
        return "RGBTriple";
    }
    // Here the fourth byte comes from the file as stored, not forced to 255.
    file.BlockRead(importer.BmpPalette, count * sizeof(TRGBQuad));
    return "RGBQuad";
}

void LoadBmpMasks(TSelvaneImageImporter& importer, TByteFile& file) {
    const TBitmapInfoHeader& info = importer.BmpInfoHeader;
    // A 108-byte header leaves the file position alone; a 40-byte one moves it past the masks.
    if (info.biSize > kInfoHeaderSize) {
        importer.BmpRedMask = info.biRedMask;
        importer.BmpGreenMask = info.biGreenMask;
        importer.BmpBlueMask = info.biBlueMask;
        importer.BmpAlphaMask = info.biAlphaMask;
        return;
    }
    // Three masks in a row, each kept as it was if the file ends first.
    std::uint32_t* const masks[] = {&importer.BmpRedMask, &importer.BmpGreenMask,
                                    &importer.BmpBlueMask};
    for (std::uint32_t* mask : masks) file.BlockRead(mask, sizeof(*mask));
}

}  // namespace tintora
