#include "load/png_pixels_after_walk.h"

namespace tintora::load {

void DecodePngPixelsAfterWalk(TSelvaneImageImporter& importer, unsigned threads,
                              TPixelRowSink* rows, bool* rowsHandedOn, TPngWideTarget* wide) {
    importer.OnPngWalked = [&importer, threads, rows, rowsHandedOn, wide](TByteFile& file) {
        if (TPixmapRef map = DecodePngFile(file, TPngRoute::Fastest, threads, rows, wide)) {
            importer.Image = std::move(map);
        } else if (rowsHandedOn != nullptr) {
            *rowsHandedOn = true;
        }
    };
}

}  // namespace tintora::load
