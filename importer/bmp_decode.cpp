#include "importer/bmp_decode.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "common/threading.h"
#include "common/zeroed_block.h"
#include "importer/bmp_row_decoders.h"
#include "importer/image_importer.h"
#include "platform/number_text.h"

namespace tintora {

namespace {

constexpr std::int64_t kAnyCompression = -1;

struct TBmpRowRule {
    std::uint16_t BitCount;
    std::int64_t Compression;  // kAnyCompression matches every value
    TBmpRowFormat Format;
};

// The first rule that matches decides; the order matters.
constexpr TBmpRowRule kRowRules[] = {
    {1, kAnyCompression, TBmpRowFormat::Indexed1},
    {4, 0, TBmpRowFormat::Indexed4},
    {4, 2, TBmpRowFormat::Rle4Notice},
    {4, kAnyCompression, TBmpRowFormat::Incompatible4Notice},
    {8, 0, TBmpRowFormat::Indexed8},
    {8, 1, TBmpRowFormat::Rle8Notice},
    {8, kAnyCompression, TBmpRowFormat::Incompatible8Notice},
    {16, 3, TBmpRowFormat::Masked16},
    {16, kAnyCompression, TBmpRowFormat::DefaultMasked16},
    {24, kAnyCompression, TBmpRowFormat::Bgr24},
    {32, 0, TBmpRowFormat::Direct32},
    {32, 3, TBmpRowFormat::Masked32},
};

// The line buffer is never smaller than this, whatever the picture's width.
constexpr std::size_t kMinLineBuffer = 32768;

constexpr std::uint32_t kDefaultRedMask = 0x7C00;
constexpr std::uint32_t kDefaultGreenMask = 0x03E0;
constexpr std::uint32_t kDefaultBlueMask = 0x001F;

void ReportIncompatibleCompression(TSelvaneImageImporter& importer, std::uint32_t compression,
                                   int bitCount) {
    importer.AskToProceed("ReadBMP",
                          "Filen uppger att den använder en kompressionsmetod (" +
                              UIntToStr(compression) +
                              ") som inte är kompatibel med bildens bitdjup (" +
                              IntToStr(bitCount) + "). Bilden kan inte avkodas.",
                          false);
}

bool AcceptDefaultMasks(TSelvaneImageImporter& importer) {
    if (!importer.AskToProceed(
            "SelvaneImageImporter.ReadBMP",
            "The image has a bitdepth of 16, and thus needs a bitfield mask per colour channel, "
            "but none was found. Do you want to try to use the default, and most probable, masks?",
            true)) {
        return false;
    }
    importer.BmpRedMask = kDefaultRedMask;
    importer.BmpGreenMask = kDefaultGreenMask;
    importer.BmpBlueMask = kDefaultBlueMask;
    return true;
}

TBmpChannelMasks ImporterMasks(const TSelvaneImageImporter& importer) {
    const std::uint32_t headerSize = importer.BmpInfoHeader.biSize;
    return {importer.BmpRedMask, importer.BmpGreenMask, importer.BmpBlueMask, importer.BmpAlphaMask,
            headerSize == 108 || headerSize == 124};
}

// Bytes the file offers per line: the full stored line for 1 and 4 bits,
// the pixels' own bytes for the deeper formats.
std::int64_t BytesStoredPerLine(TBmpRowFormat format, const TBmpLineGeometry& geometry) {
    return format == TBmpRowFormat::Indexed1 || format == TBmpRowFormat::Indexed4
               ? geometry.LineWidth
               : geometry.RowBytes;
}

// What the row decoders read: nothing of the importer itself, so that lines
// can be decoded on helper threads.
struct TBmpLineTables {
    const TRGBQuad* Palette;
    TBmpChannelMasks Masks;
};

void DecodeLine(const TBmpLineTables& tables, TBmpRowFormat format, const std::uint8_t* line,
                TPixel* row, std::int64_t width) {
    const TBmpChannelMasks& masks = tables.Masks;
    switch (format) {
        case TBmpRowFormat::Indexed1:
            DecodeIndexed1Row(tables.Palette, line, row, width);
            break;
        case TBmpRowFormat::Indexed4:
            DecodeIndexed4Row(tables.Palette, line, row, width);
            break;
        case TBmpRowFormat::Indexed8:
            DecodeIndexed8Row(tables.Palette, line, row, width);
            break;
        case TBmpRowFormat::Bgr24:
            DecodeBgr24Row(line, row, width);
            break;
        case TBmpRowFormat::Masked16:
        case TBmpRowFormat::DefaultMasked16:
            DecodeMasked16Row(masks, line, row, width);
            break;
        case TBmpRowFormat::Masked32:
            DecodeMasked32Row(masks, line, row, width);
            break;
        default:
            break;
    }
}

// Stored lines come through one large window on the file: consecutive
// lines, top-down or bottom-up, cost one read per few megabytes instead of
// a seek and a read each. What the file does not have at an offset (past
// its end) is simply not delivered, as with a plain read there.
class TLineWindow {
public:
    // The window holds at least one line, which the reads rely on, and
    // otherwise no more than the whole file: a small file costs no 4 MiB.
    TLineWindow(TByteFile& file, std::size_t lineBytes, bool forward)
        : file_(file), buffer_(WindowBytes(file, lineBytes)), forward_(forward) {}

    // Whether Read(offset, count) answers from the bytes held now; otherwise
    // it reads the file again, and pointers into the window go stale.
    bool Holds(std::int64_t offset, std::size_t count) const {
        const std::int64_t end = offset + static_cast<std::int64_t>(count);
        const std::int64_t windowEnd = start_ + static_cast<std::int64_t>(filled_);
        return offset >= start_ && (end <= windowEnd || (atFileEnd_ && offset <= windowEnd));
    }

    // The bytes at offset, and how many of count the file delivers there.
    const std::uint8_t* Read(std::int64_t offset, std::size_t count, std::size_t& delivered) {
        if (offset < 0) file_.Seek(offset);  // refused as a plain seek would be
        const std::int64_t end = offset + static_cast<std::int64_t>(count);
        if (!Holds(offset, count))
            Fill(forward_
                     ? offset
                     : std::max<std::int64_t>(0, end - static_cast<std::int64_t>(buffer_.size())));
        const std::int64_t available = start_ + static_cast<std::int64_t>(filled_) - offset;
        delivered = static_cast<std::size_t>(
            std::clamp<std::int64_t>(available, 0, static_cast<std::int64_t>(count)));
        return Bytes() + std::clamp<std::int64_t>(offset - start_, 0, filled_);
    }

private:
    static constexpr std::size_t kWindowBytes = std::size_t{4} << 20;

    static std::size_t WindowBytes(const TByteFile& file, std::size_t lineBytes) {
        const auto fileBytes = static_cast<std::uint64_t>(std::max<std::int64_t>(file.Size(), 1));
        const auto lines =
            static_cast<std::size_t>(std::min<std::uint64_t>(kWindowBytes, fileBytes));
        return std::max(lines, lineBytes);
    }

    void Fill(std::int64_t from) {
        file_.Seek(from);
        start_ = from;
        filled_ = static_cast<std::int64_t>(file_.BlockRead(Bytes(), buffer_.size()));
        atFileEnd_ = filled_ < static_cast<std::int64_t>(buffer_.size());
    }

    TByteFile& file_;
    std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(buffer_.data()); }

    // A window of megabytes on huge pages, and never cleared by us.
    TZeroedBlock buffer_;
    bool forward_;
    std::int64_t start_ = 0;
    std::int64_t filled_ = 0;
    bool atFileEnd_ = false;
};

// Formats whose lines may be decoded in any order, on any thread. The 1- and
// 4-bit lines could be too, but the importer's unpack state must end as the
// last line decoded leaves it, and such pictures are seldom large.
bool DecodesLineByItself(TBmpRowFormat format) {
    switch (format) {
        case TBmpRowFormat::Indexed8:
        case TBmpRowFormat::Masked16:
        case TBmpRowFormat::DefaultMasked16:
        case TBmpRowFormat::Bgr24:
        case TBmpRowFormat::Direct32:
        case TBmpRowFormat::Masked32:
            return true;
        default:
            return false;
    }
}

// Side by side only where it pays: a few megabytes of lines. Set before any
// load starts, read by loads only.
TBmpSideBySide sideBySideLimits;

// Decodes the rows with threads, each reading its share of the stored lines
// into a window of its own. Only for a picture whose lines, each read whole
// by its decoder, all lie in the file, one after the other. Answers false
// when the file delivered less than it held when measured (it changed
// under us): the caller then decodes as usual, which has rules for that.
bool DecodeRowsSideBySide(TPixmap& image, const TByteFile& file, const TBmpLineGeometry& geometry,
                          TBmpRowFormat format, const TBmpLineTables& tables,
                          std::int64_t readPerLine, unsigned threads) {
    const std::int64_t height = geometry.Height;
    const std::int64_t lineWidth = geometry.LineWidth;
    // A window holds whole lines: at least one, and otherwise no more than
    // its share of the file allows.
    const std::int64_t windowBytes = std::max<std::int64_t>(
        readPerLine, std::min<std::int64_t>(sideBySideLimits.WindowBytes,
                                            (height - 1) * lineWidth + readPerLine));
    const std::int64_t linesPerWindow = 1 + (windowBytes - readPerLine) / lineWidth;
    std::atomic<bool> shortRead{false};
    // Lane k takes the stored lines [height * k / lanes, height * (k + 1) / lanes).
    const unsigned lanes = LanesFor(static_cast<std::size_t>(height), threads);
    ShareOut(lanes, lanes, [&](std::size_t k, unsigned) {
        const std::int64_t first = height * static_cast<std::int64_t>(k) / lanes;
        const std::int64_t end = height * static_cast<std::int64_t>(k + 1) / lanes;
        TZeroedBlock window(static_cast<std::size_t>(windowBytes));
        auto* bytes = static_cast<std::uint8_t*>(window.data());
        for (std::int64_t stored = first; stored < end && !shortRead; stored += linesPerWindow) {
            const std::int64_t lines = std::min(linesPerWindow, end - stored);
            // The last line's filler may be missing at the end of the file.
            const std::int64_t want = (lines - 1) * lineWidth + readPerLine;
            const std::int64_t offset = geometry.PixelDataOffset + stored * lineWidth;
            if (file.ReadAt(offset, bytes, static_cast<std::size_t>(want)) !=
                static_cast<std::size_t>(want)) {
                shortRead = true;
                return;
            }
            for (std::int64_t i = 0; i < lines; ++i) {
                const std::int64_t storedLine = stored + i;
                const std::int64_t y = geometry.TopDown ? storedLine : height - 1 - storedLine;
                TPixel* row = image[static_cast<std::size_t>(y)].data();
                const std::uint8_t* line = bytes + i * lineWidth;
                if (format == TBmpRowFormat::Direct32) {
                    std::memcpy(row, line, static_cast<std::size_t>(readPerLine));
                } else {
                    DecodeLine(tables, format, line, row, geometry.Width);
                }
            }
        }
    });
    return !shortRead;
}

}  // namespace

void SetBmpSideBySide(const TBmpSideBySide& limits) { sideBySideLimits = limits; }
TBmpSideBySide BmpSideBySide() { return sideBySideLimits; }

TBmpRowFormat BmpRowFormatOf(std::uint16_t bitCount, std::uint32_t compression) {
    for (const TBmpRowRule& rule : kRowRules) {
        if (rule.BitCount != bitCount) continue;
        if (rule.Compression == kAnyCompression || rule.Compression == compression) {
            return rule.Format;
        }
    }
    return TBmpRowFormat::None;
}

std::int64_t BmpLineBytesDecoded(TBmpRowFormat format, std::int64_t width) {
    switch (format) {
        case TBmpRowFormat::Indexed1:
            return (width + 7) / 8;
        case TBmpRowFormat::Indexed4:
            return (width + 1) / 2;
        case TBmpRowFormat::Indexed8:
            return width;
        case TBmpRowFormat::Masked16:
        case TBmpRowFormat::DefaultMasked16:
            return 2 * width;
        case TBmpRowFormat::Bgr24:
            return 3 * width;
        case TBmpRowFormat::Direct32:
        case TBmpRowFormat::Masked32:
            return 4 * width;
        default:
            return 0;
    }
}

bool DecodeBmpRows(TSelvaneImageImporter& importer, TByteFile& file,
                   const TBmpLineGeometry& geometry) {
    const std::uint32_t compression = importer.BmpInfoHeader.biCompression;
    const TBmpRowFormat format = BmpRowFormatOf(importer.BmpInfoHeader.biBitCount, compression);
    switch (format) {
        case TBmpRowFormat::None:
            return true;
        case TBmpRowFormat::Rle8Notice:
            importer.AskToProceed("ReadBMP", "RLE8 not implemented", false);
            return true;
        case TBmpRowFormat::Rle4Notice:
            importer.AskToProceed("ReadBMP", "RLE4 not implemented", false);
            return true;
        case TBmpRowFormat::Incompatible8Notice:
            ReportIncompatibleCompression(importer, compression, 8);
            return true;
        case TBmpRowFormat::Incompatible4Notice:
            ReportIncompatibleCompression(importer, compression, 4);
            return true;
        case TBmpRowFormat::DefaultMasked16:
            if (!AcceptDefaultMasks(importer)) return false;
            break;
        default:
            break;
    }

    // No rows, nothing to read: a line size taken from a huge width must not
    // be allocated for a picture that has no lines.
    if (geometry.Height <= 0) return true;
    const TBmpLineTables tables{importer.BmpPalette, ImporterMasks(importer)};
    const std::int64_t width = geometry.Width;
    const std::int64_t decoded = BmpLineBytesDecoded(format, width);
    // Bytes past those decoded would never be looked at, so a line is read
    // only as far as its decoder goes; the buffer grows with wide pictures
    // instead of letting a line run past its end.
    const std::int64_t readPerLine =
        std::clamp<std::int64_t>(BytesStoredPerLine(format, geometry), 0, decoded);
    // Bytes that a short read does not deliver keep the previous line's.
    // Only lines the window cannot hand over whole go through it, so it is
    // made when the first such line comes.
    std::vector<std::uint8_t> line;
    auto lineBuffer = [&line, decoded]() {
        if (line.empty()) line.assign(std::max<std::size_t>(kMinLineBuffer, decoded), 0);
        return line.data();
    };

    // Every line whole in the file, one after the other, none read past its
    // decoder: then no short-read rule applies, and lines may be decoded in
    // any order, so threads may share them.
    const std::int64_t lastLineEnd =
        geometry.PixelDataOffset + (geometry.Height - 1) * geometry.LineWidth + readPerLine;
    if (importer.DecodeThreads > 1 && DecodesLineByItself(format) && readPerLine == decoded &&
        readPerLine > 0 && geometry.LineWidth >= readPerLine && geometry.PixelDataOffset >= 0 &&
        geometry.Height * geometry.LineWidth >= sideBySideLimits.FromBytes &&
        lastLineEnd <= file.Size()) {
        if (DecodeRowsSideBySide(*importer.Image, file, geometry, format, tables, readPerLine,
                                 importer.DecodeThreads)) {
            return true;
        }
        // The file came up short after all (it changed under us): the rows
        // start from zeros again, as the reader gave them, and are read in turn.
        TPixmap& rows = *importer.Image;
        std::fill(rows.data(), rows.data() + rows.size() * rows.width(), TPixel{0});
    }

    TPixmap& image = *importer.Image;
    TLineWindow window(file, static_cast<std::size_t>(readPerLine), geometry.TopDown);
    // A line that the file delivers whole, and that is all its decoder
    // reads, is decoded where it lies in the window. Otherwise it goes
    // through the line buffer, whose undelivered bytes must then hold the
    // previous line's: after lines decoded in the window, that line is
    // copied into the buffer from the window, before the window moves on.
    // (Reading it from the file again would see other bytes, or fewer, if
    // the file changed in between.)
    const bool wholeLinesInPlace = readPerLine == decoded;
    bool bufferHoldsLastLine = true;  // zeros stand for the line before the first
    const std::uint8_t* lastLineInWindow = nullptr;
    auto keepLastLine = [&] {
        std::memcpy(lineBuffer(), lastLineInWindow, static_cast<std::size_t>(readPerLine));
        bufferHoldsLastLine = true;
    };
    // The unpack state ends as the last byte the 1- and 4-bit decoders unpack
    // leaves it; the decoders themselves keep off the importer.
    const std::int64_t lastByteUnpacked = decoded - 1;
    const bool unpacks = (format == TBmpRowFormat::Indexed1 || format == TBmpRowFormat::Indexed4) &&
                         lastByteUnpacked >= 0;
    std::uint8_t lastUnpacked = 0;
    for (std::int64_t y = 0; y < geometry.Height; ++y) {
        const std::int64_t offset = RowFileOffset(geometry, y);
        TPixel* row = image[static_cast<std::size_t>(y)].data();
        if (!bufferHoldsLastLine && !window.Holds(offset, static_cast<std::size_t>(readPerLine))) {
            keepLastLine();
        }
        std::size_t delivered = 0;
        const std::uint8_t* bytes =
            window.Read(offset, static_cast<std::size_t>(readPerLine), delivered);
        if (format == TBmpRowFormat::Direct32) {
            // Stored words land in the row as they are; undelivered ones stay 0.
            if (delivered > 0) std::memcpy(row, bytes, delivered);
            continue;
        }
        if (wholeLinesInPlace && delivered == static_cast<std::size_t>(readPerLine)) {
            DecodeLine(tables, format, bytes, row, width);
            if (unpacks) lastUnpacked = bytes[lastByteUnpacked];
            bufferHoldsLastLine = false;
            lastLineInWindow = bytes;
            continue;
        }
        // The window did not move (Holds said so), so the last line is still there.
        if (!bufferHoldsLastLine) keepLastLine();
        std::uint8_t* const buffer = lineBuffer();
        if (delivered > 0) std::memcpy(buffer, bytes, delivered);
        DecodeLine(tables, format, buffer, row, width);
        if (unpacks) lastUnpacked = buffer[lastByteUnpacked];
    }
    if (unpacks) {
        importer.CurrentByte = lastUnpacked;
        if (format == TBmpRowFormat::Indexed1) {
            importer.SplitBits();
        } else {
            importer.SplitNibbles();
        }
    }
    return true;
}

}  // namespace tintora
