// Round trip: a picture made from arbitrary bytes (its size, how many
// colours, grey or not, alpha or not, the palette wished first) is written
// as a PNG by our writer in the layout it chooses, and read back by our own
// decoding and by libspng alone: every pixel word as it was, or abort. The
// layout must be the one promised: grey when wished and all grey, else a
// palette for at most 256 words (the wished colours first when opaque and
// they fit), else RGB; alpha forms only when some alpha is below 255.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "formats/png/png_pixels.h"
#include "formats/png/png_writer.h"
#include "fuzz/fuzz_support.h"

namespace {

using namespace tintora;

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads the input as a stream of bytes, zeros past its end.
class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    TPixel Word() {
        TPixel word = 0;
        for (int i = 0; i < 4; ++i) word = (word << 8) | Next();
        return word;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

TPixel Shaped(TPixel word, bool grey, bool opaque) {
    if (grey) word = (word & 0xFF0000FFu) | ((word & 0xFFu) << 8) | ((word & 0xFFu) << 16);
    if (opaque) word |= 0xFF000000u;
    return word;
}

void CheckLayout(const TPixmap& map, const TPngLayoutWishes& wishes, const TPngLayout& layout) {
    bool grey = true, alpha = false;
    std::vector<TPixel> seen;
    std::unordered_set<TPixel> known;
    for (const auto row : map) {
        for (const TPixel p : row) {
            grey = grey && PixelRed(p) == PixelGreen(p) && PixelGreen(p) == PixelBlue(p);
            alpha = alpha || PixelAlpha(p) != 255;
            if (known.insert(p).second) seen.push_back(p);
        }
    }
    TPngKind kind = alpha ? TPngKind::Rgba : TPngKind::Rgb;
    if (grey && wishes.GreyWhenAllGrey) {
        kind = alpha ? TPngKind::GreyAlpha : TPngKind::Grey;
    } else if (seen.size() <= 256) {
        kind = TPngKind::Palette;
    }
    if (layout.Kind != kind) Finding("the layout chosen is not the one promised");
    if (kind != TPngKind::Palette) return;
    std::vector<TPixel> wished;
    if (!alpha) {
        std::unordered_set<TPixel> listed;
        for (const TPixel colour : wishes.PaletteFirst) {
            if (listed.insert(colour | 0xFF000000u).second) wished.push_back(colour | 0xFF000000u);
        }
        for (const TPixel p : seen) {
            if (listed.insert(p).second) wished.push_back(p);
        }
    }
    const std::vector<TPixel>& palette = !alpha && wished.size() <= 256 ? wished : seen;
    if (layout.Palette != palette) Finding("the palette is not in the order promised");
}

bool SameWords(const TPixmap& a, const TPixmap& b) {
    return a.size() == b.size() && a.width() == b.width() &&
           std::memcmp(a.data(), b.data(), a.size() * a.width() * sizeof(TPixel)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetPixmapLimits({fuzz::kFuzzMaxBytes});
    TBytes bytes(data, size);
    const std::size_t width = 1 + bytes.Next() % 48;
    const std::size_t height = 1 + bytes.Next() % 48;
    const std::uint8_t shape = bytes.Next();
    const bool grey = shape & 1, opaque = shape & 2;
    TPngLayoutWishes wishes;
    wishes.GreyWhenAllGrey = shape & 4;
    // Few colours (a mask), or as many as there are pixels.
    const std::size_t colours = shape & 8 ? 1 + bytes.Next() % 8 : 1 + bytes.Next() * 2;
    std::vector<TPixel> table(colours);
    for (TPixel& colour : table) colour = Shaped(bytes.Word(), grey, opaque);
    for (std::size_t n = bytes.Next() % 12; n > 0; --n) {
        wishes.PaletteFirst.push_back(Shaped(bytes.Word(), grey, false));
    }
    TPixmap map(height, TPixelRow(width));
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) map[y][x] = table[bytes.Next() % colours];
    }
    const TPngPicture picture = PictureOf(map);
    const TPngLayout layout = ChoosePngLayout(picture, wishes);
    CheckLayout(map, wishes, layout);
    std::string file;
    WritePng(picture, layout, [&file](const std::uint8_t* piece, std::size_t count) {
        file.append(reinterpret_cast<const char*>(piece), count);
    });
    fuzz::MemoryFile written(reinterpret_cast<const std::uint8_t*>(file.data()), file.size());
    for (const TPngRoute route : {TPngRoute::Fastest, TPngRoute::Reference}) {
        TByteFile readBack(written.Path());
        const TPixmapRef back = DecodePngFile(readBack, route);
        if (!back || !SameWords(*back, map)) Finding("the PNG written reads back otherwise");
    }
    return 0;
}
