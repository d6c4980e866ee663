#include "formats/png/png_writer.h"

#include <spng.h>

#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace tintora {

namespace {

constexpr TPixel kOpaque = 0xFF000000u;

struct FreeContext {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using TSpngContext = std::unique_ptr<spng_ctx, FreeContext>;

// libspng writes through this; an exception must not cross its C frames, so
// the sink's is parked here and raised again afterwards.
struct TStreamTarget {
    const TPngByteSink& Sink;
    std::exception_ptr Failure;
};

int WriteToSink(spng_ctx*, void* user, void* source, std::size_t length) {
    auto& target = *static_cast<TStreamTarget*>(user);
    try {
        target.Sink(static_cast<const std::uint8_t*>(source), length);
        return 0;
    } catch (...) {
        target.Failure = std::current_exception();
        return SPNG_IO_ERROR;
    }
}

bool IsGrey(TPixel p) { return PixelRed(p) == PixelGreen(p) && PixelGreen(p) == PixelBlue(p); }

std::uint8_t ColourType(TPngKind kind) {
    switch (kind) {
        case TPngKind::Grey:
            return SPNG_COLOR_TYPE_GRAYSCALE;
        case TPngKind::GreyAlpha:
            return SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
        case TPngKind::Palette:
            return SPNG_COLOR_TYPE_INDEXED;
        case TPngKind::Rgba:
            return SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
        case TPngKind::Rgb:
            break;
    }
    return SPNG_COLOR_TYPE_TRUECOLOR;
}

std::size_t BytesPerPixel(TPngKind kind) {
    switch (kind) {
        case TPngKind::Grey:
        case TPngKind::Palette:
            return 1;
        case TPngKind::GreyAlpha:
            return 2;
        case TPngKind::Rgba:
            return 4;
        case TPngKind::Rgb:
            break;
    }
    return 3;
}

// The palette index of each pixel word, the last one kept at hand: masks
// come in runs.
class TPaletteIndex {
public:
    explicit TPaletteIndex(const std::vector<TPixel>& palette) {
        for (std::size_t i = 0; i < palette.size(); ++i) {
            index_.try_emplace(palette[i], static_cast<std::uint8_t>(i));
        }
    }
    std::uint8_t operator()(TPixel pixel) {
        if (pixel != last_ || !haveLast_) {
            const auto at = index_.find(pixel);
            if (at == index_.end()) {
                throw EPngEncodeError("a pixel's colour is not in the palette chosen for it");
            }
            last_ = pixel;
            lastIndex_ = at->second;
            haveLast_ = true;
        }
        return lastIndex_;
    }

private:
    std::unordered_map<TPixel, std::uint8_t> index_;
    TPixel last_ = 0;
    std::uint8_t lastIndex_ = 0;
    bool haveLast_ = false;
};

// One row of pixel words in the layout's bytes.
void PackRow(const TPixel* row, std::size_t width, TPngKind kind, TPaletteIndex* palette,
             std::uint8_t* out) {
    for (std::size_t x = 0; x < width; ++x) {
        const TPixel p = row[x];
        // A layout never drops what a pixel holds: a word it cannot keep is
        // an error, not a lossy file.
        if ((kind == TPngKind::Grey || kind == TPngKind::GreyAlpha) && !IsGrey(p)) {
            throw EPngEncodeError("a pixel is not grey in a grey layout");
        }
        if ((kind == TPngKind::Grey || kind == TPngKind::Rgb) && PixelAlpha(p) != 255) {
            throw EPngEncodeError("a pixel is not opaque in a layout without alpha");
        }
        switch (kind) {
            case TPngKind::Grey:
                *out++ = PixelRed(p);
                break;
            case TPngKind::GreyAlpha:
                *out++ = PixelRed(p);
                *out++ = PixelAlpha(p);
                break;
            case TPngKind::Palette:
                *out++ = (*palette)(p);
                break;
            case TPngKind::Rgba:
                *out++ = PixelRed(p);
                *out++ = PixelGreen(p);
                *out++ = PixelBlue(p);
                *out++ = PixelAlpha(p);
                break;
            case TPngKind::Rgb:
                *out++ = PixelRed(p);
                *out++ = PixelGreen(p);
                *out++ = PixelBlue(p);
                break;
        }
    }
}

void SetPalette(spng_ctx* ctx, const std::vector<TPixel>& palette,
                const std::function<void(int)>& check) {
    spng_plte plte{};
    plte.n_entries = static_cast<std::uint32_t>(palette.size());
    spng_trns trns{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        plte.entries[i] = {PixelRed(palette[i]), PixelGreen(palette[i]), PixelBlue(palette[i]), 0};
        trns.type3_alpha[i] = PixelAlpha(palette[i]);
        // tRNS runs up to the last entry below 255; the rest are opaque.
        if (PixelAlpha(palette[i]) != 255) trns.n_type3_entries = static_cast<std::uint32_t>(i + 1);
    }
    check(spng_set_plte(ctx, &plte));
    if (trns.n_type3_entries != 0) check(spng_set_trns(ctx, &trns));
}

}  // namespace

TPngPicture PictureOf(const TPixmap& map) {
    return {map.width(), map.size(), [&map](std::size_t y) { return map[y].data(); }};
}

TPngLayout ChoosePngLayout(const TPngPicture& picture, const TPngLayoutWishes& wishes) {
    bool alpha = false;
    bool grey = true;
    // Distinct words in order of first appearance, up to one past a palette.
    std::vector<TPixel> seen;
    std::unordered_set<TPixel> known;
    for (std::size_t y = 0; y < picture.Height; ++y) {
        const TPixel* row = picture.Rows(y);
        TPixel last = 0;
        for (std::size_t x = 0; x < picture.Width; ++x) {
            const TPixel p = row[x];
            if (x != 0 && p == last) continue;
            last = p;
            alpha = alpha || PixelAlpha(p) != 255;
            grey = grey && IsGrey(p);
            if (seen.size() <= 256 && known.insert(p).second) seen.push_back(p);
        }
    }
    TPngLayout layout;
    if (grey && wishes.GreyWhenAllGrey) {
        layout.Kind = alpha ? TPngKind::GreyAlpha : TPngKind::Grey;
        return layout;
    }
    if (seen.size() > 256) {
        layout.Kind = alpha ? TPngKind::Rgba : TPngKind::Rgb;
        return layout;
    }
    layout.Kind = TPngKind::Palette;
    if (!alpha && !wishes.PaletteFirst.empty()) {
        std::unordered_set<TPixel> listed;
        for (const TPixel colour : wishes.PaletteFirst) {
            if (listed.insert(colour | kOpaque).second) layout.Palette.push_back(colour | kOpaque);
        }
        for (const TPixel p : seen) {
            if (listed.insert(p).second) layout.Palette.push_back(p);
        }
        if (layout.Palette.size() <= 256) return layout;
    }
    layout.Palette = std::move(seen);
    return layout;
}

void WritePng(const TPngPicture& picture, const TPngLayout& layout, const TPngByteSink& sink) {
    constexpr std::size_t kMostPerSide = std::numeric_limits<std::int32_t>::max();
    if (picture.Width == 0 || picture.Height == 0) {
        throw EPngEncodeError("a picture of no pixels cannot be written as a PNG");
    }
    if (picture.Width > kMostPerSide || picture.Height > kMostPerSide) {
        throw EPngEncodeError("a PNG is at most 2,147,483,647 pixels a side");
    }
    if (layout.Kind == TPngKind::Palette &&
        (layout.Palette.empty() || layout.Palette.size() > 256)) {
        throw EPngEncodeError("a PNG palette holds 1 to 256 entries");
    }
    TSpngContext owner(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!owner) throw std::bad_alloc();
    spng_ctx* ctx = owner.get();
    TStreamTarget target{sink, nullptr};
    const auto check = [&target](int rc) {
        if (rc == 0) return;
        if (target.Failure) std::rethrow_exception(target.Failure);
        throw EPngEncodeError(std::string("cannot encode the PNG: ") + spng_strerror(rc));
    };
    check(spng_set_png_stream(ctx, WriteToSink, &target));
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(picture.Width);
    ihdr.height = static_cast<std::uint32_t>(picture.Height);
    ihdr.bit_depth = 8;
    ihdr.color_type = ColourType(layout.Kind);
    check(spng_set_ihdr(ctx, &ihdr));
    std::unique_ptr<TPaletteIndex> palette;
    if (layout.Kind == TPngKind::Palette) {
        SetPalette(ctx, layout.Palette, check);
        palette = std::make_unique<TPaletteIndex>(layout.Palette);
    }
    check(spng_encode_image(ctx, nullptr, 0, SPNG_FMT_PNG,
                            SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    std::vector<std::uint8_t> bytes(picture.Width * BytesPerPixel(layout.Kind));
    for (std::size_t y = 0; y < picture.Height; ++y) {
        PackRow(picture.Rows(y), picture.Width, layout.Kind, palette.get(), bytes.data());
        const int rc = spng_encode_row(ctx, bytes.data(), bytes.size());
        // The last row finishes the file (IEND written) and answers SPNG_EOI.
        if (rc == SPNG_EOI && y + 1 == picture.Height) return;
        check(rc == SPNG_EOI ? SPNG_EINTERNAL : rc);
    }
    throw EPngEncodeError("cannot encode the PNG: the encoder did not finish the file");
}

}  // namespace tintora
