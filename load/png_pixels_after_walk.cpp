#include "load/png_pixels_after_walk.h"

namespace tintora::load {

void DecodePngPixelsAfterWalk(TSelvaneImageImporter& importer, unsigned threads,
                              TPixelRowSink* rows, TIndexRowSink* indices,
                              TPngPixelsHandedOn* handedOn, TPngWideTarget* wide) {
    importer.OnPngWalked = [&importer, threads, rows, indices, handedOn, wide](TByteFile& file) {
        TPngHandOver handOver;
        handOver.Rows = rows;
        handOver.Indices = indices;
        handOver.Wide = wide;
        if (TPixmapRef map = DecodePngFile(file, TPngRoute::Fastest, threads, handOver)) {
            importer.Image = std::move(map);
        } else if (handedOn != nullptr) {
            handedOn->Rows = handOver.Went == TPngHandOver::TWent::Rows;
            handedOn->Indices = handOver.Went == TPngHandOver::TWent::Indices;
        }
    };
}

}  // namespace tintora::load
