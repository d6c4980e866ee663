#pragma once
// A PNG's pixels decoded once the importer's chunk walk has reached IEND,
// by the decoder beside the other formats' (the importer's own reader only
// walks the chunks).
#include "common/index_row_sink.h"
#include "common/pixel_row_sink.h"
#include "formats/png/png_pixels.h"
#include "importer/image_importer.h"

namespace tintora::load {

// Where the pixels of the last PNG walked went, when not into the map.
struct TPngPixelsHandedOn {
    bool Rows = false;
    bool Indices = false;
};

// From now on, each PNG the importer walks to its IEND has its pixels
// decoded into the importer's Image. With rows or indices given, a picture
// our own decoder takes is handed to them instead (a palette picture's
// indices first), Image stays empty and *handedOn says which took it. With
// wide given, a 16-bit picture's samples are kept as it says (Image then
// stays empty when only they are kept). A file that does not decode raises
// EPngDecodeError from the load.
void DecodePngPixelsAfterWalk(TSelvaneImageImporter& importer, unsigned threads = 1,
                              TPixelRowSink* rows = nullptr, TIndexRowSink* indices = nullptr,
                              TPngPixelsHandedOn* handedOn = nullptr,
                              TPngWideTarget* wide = nullptr);

}  // namespace tintora::load
