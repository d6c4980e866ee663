// The GIF adapter. giflib's DGifSlurp would allocate every frame's raster
// at the size the file states before reading a byte of it; here records
// are read one at a time instead, each frame's rows go straight onto the
// screen through one line buffer, and the screen, like the copy of the
// area a "restore previous" frame gives back, is charged to the load's
// budget before it is made. Frames after the ones wanted are still walked
// (their data skipped, not decoded), so the frame count is known and a
// file cut short anywhere is refused.
//
// The screen starts transparent black (0x00000000), and a disposal to the
// background clears to it: the background colour is not painted, as
// browsers do not. A transparent index keeps its palette colour with
// alpha 0 where nothing opaque lies under it (as a palette PNG's tRNS
// does), so that it stays apart from black; over an earlier frame's
// pixel it lets that pixel show.
//
// States: header (screen, global palette) -> records: extension (a
// graphics control block sets the next frame's disposal and transparent
// index) | image (descriptor, local palette, rows) | trailer -> done.
#include "formats/gif_adapter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "formats/budgeted_map.h"
#include "platform/exceptions.h"

namespace tintora::formats {

namespace {

struct TMemoryReader {
    const std::uint8_t* Data;
    std::size_t Size;
    std::size_t At;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<TMemoryReader*>(gif->UserData);
    const std::size_t take =
        std::min(static_cast<std::size_t>(std::max(wanted, 0)), reader->Size - reader->At);
    if (take == 0) return 0;  // an empty file has no bytes to point at
    std::memcpy(out, reader->Data + reader->At, take);
    reader->At += take;
    return static_cast<int>(take);
}

struct TGifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using TGifFile = std::unique_ptr<GifFileType, TGifCloser>;

[[noreturn]] void FailGif(int error) {
    const char* text = GifErrorString(error);
    FailDecode("GIF", text != nullptr ? text : "unknown giflib error");
}

// The rows of an interlaced frame arrive in four passes.
struct TInterlacePass {
    int Start;
    int Step;
};
constexpr TInterlacePass kInterlacePasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    for (const TInterlacePass& pass : kInterlacePasses) {
        for (int y = pass.Start; y < height; y += pass.Step) order.push_back(y);
    }
    return order;
}

struct TFrameControl {
    int Disposal = DISPOSAL_UNSPECIFIED;
    int TransparentIndex = NO_TRANSPARENT_COLOR;
};

class TGifComposer {
public:
    TGifComposer(GifFileType* gif, TMemoryBudget& budget)
        : gif_(gif), budget_(&budget), canvas_(budget) {}

    void Screen(std::int32_t width, std::int32_t height) {
        canvas_.Size(height, width);  // all transparent
    }

    // Reads the frame whose descriptor giflib has just read, onto the screen;
    // or, for the first frame, hands its indices and the screen around it
    // to indices instead, leaving the screen as it was.
    void DrawFrame(const TFrameControl& control, TIndexRowSink* indices = nullptr) {
        const GifImageDesc& desc = gif_->Image;
        const ColorMapObject* palette = desc.ColorMap != nullptr ? desc.ColorMap : gif_->SColorMap;
        if (palette == nullptr) FailDecode("GIF", "a frame has no palette, local or global");
        if (desc.Width <= 0 || desc.Height <= 0) {
            FailDecode("GIF", "a frame of " + std::to_string(desc.Width) + " x " +
                                  std::to_string(desc.Height) + " pixels");
        }
        CheckPixmapSize(1, desc.Width);
        TPixmap& canvas = canvas_.Map();
        const long screenWidth = static_cast<long>(canvas.width());
        const long screenHeight = static_cast<long>(canvas.size());
        // The part of the frame on the screen: what a disposal acts on.
        left_ = std::clamp<long>(desc.Left, 0, screenWidth);
        right_ = std::clamp<long>(static_cast<long>(desc.Left) + desc.Width, 0, screenWidth);
        top_ = std::clamp<long>(desc.Top, 0, screenHeight);
        bottom_ = std::clamp<long>(static_cast<long>(desc.Top) + desc.Height, 0, screenHeight);
        disposal_ = control.Disposal;
        std::vector<TPixel>().swap(saved_);
        savedCharge_.Reset();
        if (disposal_ == DISPOSE_PREVIOUS && right_ > left_ && bottom_ > top_) {
            const auto width = static_cast<std::size_t>(right_ - left_);
            const auto pixels = width * static_cast<std::size_t>(bottom_ - top_);
            // Charged for indices too, though no frame after the first is
            // drawn then: a load is refused whichever way it is counted.
            savedCharge_ =
                TBudgetCharge(*budget_, static_cast<std::int64_t>(pixels * sizeof(TPixel)),
                              "the copy of the area a frame restores");
            saved_.resize(indices != nullptr ? 0 : pixels);
            for (long y = top_; y < bottom_ && !saved_.empty(); ++y) {
                const TPixel* from = canvas[static_cast<std::size_t>(y)].data() + left_;
                std::copy(from, from + width,
                          saved_.begin() + static_cast<std::ptrdiff_t>(
                                               static_cast<std::size_t>(y - top_) * width));
            }
        }
        line_.resize(static_cast<std::size_t>(desc.Width));
        if (indices != nullptr) StartIndices(*palette, control, *indices);
        for (const int row : RowOrder(desc.Height, desc.Interlace)) {
            if (DGifGetLine(gif_, line_.data(), desc.Width) != GIF_OK) FailGif(gif_->Error);
            const long y = static_cast<long>(desc.Top) + row;
            if (y < 0 || y >= screenHeight) continue;
            if (indices != nullptr) {
                HandRow(y, *indices);
                continue;
            }
            TPixelRowRef target = canvas[static_cast<std::size_t>(y)];
            for (int x = 0; x < desc.Width; ++x) {
                const long screenX = static_cast<long>(desc.Left) + x;
                if (screenX < 0 || screenX >= screenWidth) continue;
                const int index = line_[static_cast<std::size_t>(x)];
                TPixel& pixel = target[static_cast<std::size_t>(screenX)];
                if (index != control.TransparentIndex) {
                    pixel = PaletteColour(*palette, index);
                } else if (PixelAlpha(pixel) == 0) {
                    pixel = PaletteColour(*palette, index) & 0x00FFFFFFu;
                }
            }
        }
        if (indices != nullptr && bottom_ < screenHeight) {
            indices->TakeBackground(
                static_cast<std::uint32_t>(bottom_), 0,
                static_cast<std::size_t>((screenHeight - bottom_) * screenWidth));
        }
    }

    // The area the last frame's disposal changes: none when it keeps the
    // frame, its area when it clears it or gives the earlier one back.
    TFrameArea DisposalArea() const {
        if (disposal_ != DISPOSE_BACKGROUND && disposal_ != DISPOSE_PREVIOUS) return {};
        return Area(left_, top_, right_, bottom_);
    }

    // The area on the screen of the frame whose descriptor giflib has just
    // read.
    TFrameArea NextFrameArea() const {
        const GifImageDesc& desc = gif_->Image;
        const TPixmap& canvas = canvas_.Map();
        const long screenWidth = static_cast<long>(canvas.width());
        const long screenHeight = static_cast<long>(canvas.size());
        const long left = std::clamp<long>(desc.Left, 0, screenWidth);
        const long right =
            std::clamp<long>(static_cast<long>(desc.Left) + desc.Width, left, screenWidth);
        const long top = std::clamp<long>(desc.Top, 0, screenHeight);
        const long bottom =
            std::clamp<long>(static_cast<long>(desc.Top) + desc.Height, top, screenHeight);
        return Area(left, top, right, bottom);
    }

    // What the frame leaves for the next one.
    void Dispose() {
        TPixmap& canvas = canvas_.Map();
        if (disposal_ == DISPOSE_BACKGROUND) {
            for (long y = top_; y < bottom_; ++y) {
                TPixelRowRef row = canvas[static_cast<std::size_t>(y)];
                std::fill(row.begin() + left_, row.begin() + right_, TPixel{0});
            }
        } else if (disposal_ == DISPOSE_PREVIOUS && !saved_.empty()) {
            const auto width = static_cast<std::size_t>(right_ - left_);
            for (long y = top_; y < bottom_; ++y) {
                const auto from = saved_.begin() + static_cast<std::ptrdiff_t>(
                                                       static_cast<std::size_t>(y - top_) * width);
                std::copy(from, from + static_cast<std::ptrdiff_t>(width),
                          canvas[static_cast<std::size_t>(y)].begin() + left_);
            }
        }
    }

    const TPixmap& Canvas() const { return canvas_.Map(); }

private:
    // The words the first frame's indices become on the screen, which is
    // transparent black before it: a transparent index keeps its colour
    // with alpha 0, as DrawFrame gives it. Then the rows above the frame.
    void StartIndices(const ColorMapObject& palette, const TFrameControl& control,
                      TIndexRowSink& indices) {
        TIndexPalette words;
        for (int index = 0; index < 256; ++index)
            words.Words[index] = PaletteColour(palette, index);
        if (control.TransparentIndex >= 0 && control.TransparentIndex < 256) {
            words.Words[control.TransparentIndex] &= 0x00FFFFFFu;
        }
        words.Background = 0;
        indices.TakePalette(words);
        const long screenWidth = static_cast<long>(canvas_.Map().width());
        if (top_ > 0) indices.TakeBackground(0, 0, static_cast<std::size_t>(top_ * screenWidth));
    }

    // One row of the frame on the screen, between the screen's pixels left
    // and right of it.
    void HandRow(long y, TIndexRowSink& indices) const {
        const long screenWidth = static_cast<long>(canvas_.Map().width());
        const auto row = static_cast<std::uint32_t>(y);
        indices.TakeBackground(row, 0, static_cast<std::size_t>(left_));
        if (right_ > left_) {
            const auto from = static_cast<std::size_t>(left_ - gif_->Image.Left);
            indices.TakeIndices(row, static_cast<std::uint32_t>(left_), line_.data() + from,
                                static_cast<std::size_t>(right_ - left_));
        }
        indices.TakeBackground(row, static_cast<std::uint32_t>(right_),
                               static_cast<std::size_t>(screenWidth - right_));
    }

    static TFrameArea Area(long left, long top, long right, long bottom) {
        if (right <= left || bottom <= top) return {};
        return {static_cast<std::size_t>(left), static_cast<std::size_t>(top),
                static_cast<std::size_t>(right - left), static_cast<std::size_t>(bottom - top)};
    }

    static TPixel PaletteColour(const ColorMapObject& palette, int index) {
        if (index >= palette.ColorCount) return MakePixel(0, 0, 0, 0xFF);
        const GifColorType& c = palette.Colors[index];
        return MakePixel(c.Red, c.Green, c.Blue, 0xFF);
    }

    GifFileType* gif_;
    TMemoryBudget* budget_;
    TBudgetedMap canvas_;
    // The frame's area as it was before the frame, for "restore previous".
    std::vector<TPixel> saved_;
    TBudgetCharge savedCharge_;
    std::vector<GifPixelType> line_;
    int disposal_ = DISPOSAL_UNSPECIFIED;
    long left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

// giflib refuses an LZW minimum code size over 8 as a failed read; the
// byte is found here to say what is wrong. At is where the descriptor
// starts (after its separator): 9 bytes, then a local palette of 3 x
// 2^(size + 1) bytes when its flag is set, then the code size.
std::optional<int> BadCodeSize(const TMemoryReader& reader, std::size_t at) {
    if (reader.Size < at + 9) return std::nullopt;
    const std::uint8_t flags = reader.Data[at + 8];
    std::size_t codeSizeAt = at + 9;
    if ((flags & 0x80) != 0) codeSizeAt += std::size_t{3} << ((flags & 7) + 1);
    if (codeSizeAt >= reader.Size || reader.Data[codeSizeAt] <= 8) return std::nullopt;
    return reader.Data[codeSizeAt];
}

// A graphics control extension's settings, or nothing for other extensions.
// Every sub-block is read either way.
std::optional<TFrameControl> ReadExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) FailGif(gif->Error);
    std::optional<TFrameControl> control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock gcb;
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) != GIF_OK) {
            FailDecode("GIF",
                       "a graphics control block of " + std::to_string(block[0]) + " bytes, not 4");
        }
        control = TFrameControl{gcb.DisposalMode, gcb.TransparentColor};
    }
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) FailGif(gif->Error);
    }
    return control;
}

void SkipImageData(GifFileType* gif) {
    int codeSize = 0;
    GifByteType* block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) FailGif(gif->Error);
    while (block != nullptr) {
        if (DGifGetCodeNext(gif, &block) != GIF_OK) FailGif(gif->Error);
    }
}

}  // namespace

void DecodeGif(const TFileBytes& file, const TDecodeRequest& request, TFormatReport& report,
               const TFrameSink& sink) {
    TMemoryReader reader{file.Bytes.data(), file.Bytes.size(), 0};
    int error = 0;
    TGifFile gif(DGifOpen(&reader, ReadFromMemory, &error));
    if (!gif) FailGif(error);

    report.Text("Format", "GIF");
    // As the header states it (giflib's own answer looks at the extensions).
    report.Text("Version", std::string(file.Bytes.begin() + 3, file.Bytes.begin() + 6));
    report.Integer("Width", gif->SWidth);
    report.Integer("Height", gif->SHeight);
    if (gif->SColorMap != nullptr) report.Integer("Bit Depth", gif->SColorMap->BitsPerPixel);
    report.Text("Colour Space", "palette");
    report.Text("Compression", "LZW");

    if (gif->SWidth <= 0 || gif->SHeight <= 0) {
        FailDecode("GIF", "a logical screen of " + std::to_string(gif->SWidth) + " x " +
                              std::to_string(gif->SHeight) + " pixels");
    }
    TGifComposer composer(gif.get(), *request.Budget);
    composer.Screen(gif->SWidth, gif->SHeight);
    TFrameControl control;
    std::uint32_t frames = 0;
    const bool allFrames = request.AllFrames && !request.DescribeOnly;
    bool transparency = false;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) != GIF_OK) FailGif(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            if (const auto read = ReadExtension(gif.get())) control = *read;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) FailDecode("GIF", "a record of unknown type");
        const std::size_t descriptorAt = reader.At;
        if (DGifGetImageDesc(gif.get()) != GIF_OK) {
            if (const auto codeSize = BadCodeSize(reader, descriptorAt)) {
                FailDecode("GIF", "frame " + std::to_string(frames + 1) +
                                      " has an LZW minimum code size of " +
                                      std::to_string(*codeSize) +
                                      ", beyond the 8 bits of a pixel index");
            }
            FailGif(gif->Error);
        }
        ++frames;
        if (allFrames && frames > request.Limits.MaxFrames) {
            throw EOutOfMemory("the file holds more frames than the limit of " +
                               std::to_string(request.Limits.MaxFrames) + " a load decodes");
        }
        transparency = transparency || control.TransparentIndex != NO_TRANSPARENT_COLOR;
        const bool wanted = frames == 1 || allFrames;
        // The first frame alone, as indices, where they are taken: the
        // screen is then never drawn on.
        if (frames == 1 && !allFrames && !request.DescribeOnly && request.Indices != nullptr &&
            request.Indices->TakesIndices(static_cast<std::uint32_t>(gif->SWidth),
                                          static_cast<std::uint32_t>(gif->SHeight))) {
            composer.DrawFrame(control, request.Indices);
            report.FramesDecoded++;
            report.IndicesHandedOn = true;
        } else if (wanted) {
            // The last frame's disposal waits until the next frame's area is
            // known, so that the two changes are told as one.
            TFrameArea changed = WholeFrame(composer.Canvas());
            if (frames > 1) {
                changed = BoundingArea(composer.DisposalArea(), composer.NextFrameArea());
                if (request.FrameWillChange) request.FrameWillChange(composer.Canvas(), changed);
                composer.Dispose();
            }
            composer.DrawFrame(control);
            report.FramesDecoded++;
            if (!request.DescribeOnly) sink(composer.Canvas(), changed);
        } else {
            SkipImageData(gif.get());
        }
        control = TFrameControl{};
    }
    if (frames == 0) FailDecode("GIF", "the file holds no frame");
    report.Integer("Frames", frames);
    report.Text("Transparency", transparency ? "transparent index" : "none");
    report.HasAlpha = transparency;
}

}  // namespace tintora::formats
