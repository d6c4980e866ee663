// Writes the pictures that bench/compare times, into the folder named on
// the command line: plasma-millions.bmp (4000 x 3000, 24-bit, about 2.5
// million colours), photo-thousands.bmp (the same size, 24-bit, about 4000
// colours) and palette-256.bmp (4000 x 3000, 8-bit palette, the plasma
// posterised to at most 216 colours).
// Built and run by bench/compare; not part of the CMake build.
#include <cstdio>
#include <string>

#include "bench/test_images.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_test_images FOLDER\n");
        return 2;
    }
    using namespace tintora::bench;
    const std::string folder = argv[1];
    struct {
        const char* name;
        tintora::TPixmap (*make)();
        bool palette;
    } const images[] = {
        {"plasma-millions.bmp", [] { return PlasmaMap(4000, 3000, 1, 0.69f); }, false},
        {"photo-thousands.bmp", [] { return PlasmaMap(4000, 3000, 1, 0.6f, 28); }, false},
        {"palette-256.bmp", [] { return PlasmaMap(4000, 3000, 1, 0.6f, 6); }, true},
    };
    for (const auto& image : images) {
        const std::string path = folder + "/" + image.name;
        const tintora::TPixmap map = image.make();
        const bool written = image.palette ? WriteBmp8(path, map) : WriteBmp24(path, map);
        if (!written) {
            std::fprintf(stderr, "make_test_images: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
