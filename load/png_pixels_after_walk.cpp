#include "load/png_pixels_after_walk.h"

#include "formats/png/png_pixels.h"

namespace tintora::load {

void DecodePngPixelsAfterWalk(TSelvaneImageImporter& importer, unsigned threads,
                              TPixelRowSink* rows, bool* rowsHandedOn) {
    importer.OnPngWalked = [&importer, threads, rows, rowsHandedOn](TByteFile& file) {
        if (TPixmapRef map = DecodePngFile(file, TPngRoute::Fastest, threads, rows)) {
            importer.Image = std::move(map);
        } else if (rowsHandedOn != nullptr) {
            *rowsHandedOn = true;
        }
    };
}

}  // namespace tintora::load
