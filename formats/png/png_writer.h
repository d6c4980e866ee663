#pragma once
// Pictures written as lossless 8-bit PNG files by libspng, row by row from
// a source of pixel words, so that a picture made on the fly (a mask with
// its strays mended, an overlay) needs no map of its own.
//
// The layout is chosen from what the pixels hold, and every layout keeps
// every pixel word exactly (red, green, blue and alpha), read back by any
// PNG decoder:
//   grey (+ alpha)  every pixel grey, when the caller wishes it;
//   palette         at most 256 distinct pixel words: PLTE, and tRNS for
//                   entries below alpha 255;
//   RGB (+ alpha)   everything else.
// The alpha forms are taken only when some pixel's alpha is below 255.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "common/pixmap.h"
#include "platform/exceptions.h"

namespace tintora {

// libspng refused to encode (it gives its reason); a failure of the sink
// itself reaches the caller as what the sink raised.
class EPngEncodeError : public Exception {
public:
    using Exception::Exception;
};

enum class TPngKind { Grey, GreyAlpha, Palette, Rgb, Rgba };

struct TPngLayout {
    TPngKind Kind = TPngKind::Rgb;
    std::vector<TPixel> Palette;  // TPngKind::Palette: entry i is index i
};

// Row y (0 at the top) of width pixels, valid until the next call. Rows are
// asked for in order, 0 to height - 1, once per pass.
using TPngRowSource = std::function<const TPixel*(std::size_t y)>;
// Takes each piece of the file in order; raises to stop the writing.
using TPngByteSink = std::function<void(const std::uint8_t* bytes, std::size_t size)>;

struct TPngPicture {
    std::size_t Width = 0;
    std::size_t Height = 0;
    TPngRowSource Rows;
};

// A map's rows as they are.
TPngPicture PictureOf(const TPixmap& map);

struct TPngLayoutWishes {
    // Grey (or grey + alpha) when every pixel is grey: a picture of labels
    // stays one, read back as values rather than palette indices.
    bool GreyWhenAllGrey = false;
    // An opaque palette picture starts its palette with these colours (in
    // this order; alpha is taken as 255), then the others in order of first
    // appearance, so that a class has the same index in every file; when
    // the whole would pass 256 entries, first appearance alone.
    std::vector<TPixel> PaletteFirst;
};

// One pass over the rows.
TPngLayout ChoosePngLayout(const TPngPicture& picture, const TPngLayoutWishes& wishes);

// A second pass. Raises EPngEncodeError for a picture with no pixels (PNG
// has none) or over PNG's 2^31 - 1 per side, and for any pixel word the
// layout does not hold (a colour in a grey one, alpha in an opaque one, a
// word not in the palette): the file is lossless or not written.
void WritePng(const TPngPicture& picture, const TPngLayout& layout, const TPngByteSink& sink);

}  // namespace tintora
