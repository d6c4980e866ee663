#pragma once
// A PNG's pixels decoded once the importer's chunk walk has reached IEND,
// by the decoder beside the other formats' (the importer's own reader only
// walks the chunks).
#include "common/pixel_row_sink.h"
#include "formats/png/png_pixels.h"
#include "importer/image_importer.h"

namespace tintora::load {

// From now on, each PNG the importer walks to its IEND has its pixels
// decoded into the importer's Image. With rows given, a picture our own
// decoder takes is handed to them instead, Image stays empty and
// *rowsHandedOn is set. With wide given, a 16-bit picture's samples are
// kept as it says (Image then stays empty when only they are kept). A file
// that does not decode raises EPngDecodeError from the load.
void DecodePngPixelsAfterWalk(TSelvaneImageImporter& importer, unsigned threads = 1,
                              TPixelRowSink* rows = nullptr, bool* rowsHandedOn = nullptr,
                              TPngWideTarget* wide = nullptr);

}  // namespace tintora::load
