#pragma once
// The colour table and the channel masks that follow a bitmap's header.
#include <cstdint>

#include "platform/byte_file.h"

namespace tintora {

class TSelvaneImageImporter;

// Reads entryCount (at most 256) entries from the current position into
// BmpPalette: 3-byte entries (alpha set to 255) after a core header, 4-byte
// entries otherwise. Entries not delivered keep their earlier contents.
// Answers the "Palette type" value: "RGBTriple" or "RGBQuad".
const char* ReadBmpColourTable(TSelvaneImageImporter& importer, TByteFile& file,
                               std::int64_t entryCount);

// Takes the red, green, blue and alpha masks from a header longer than 40
// bytes, or reads red, green and blue from the 12 bytes behind a shorter one
// (the alpha mask then keeps its value).
void LoadBmpMasks(TSelvaneImageImporter& importer, TByteFile& file);

}  // namespace tintora
