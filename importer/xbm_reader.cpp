// The X bitmap reader. An X bitmap is C source text: "#define NAME_width",
// "NAME_height" and optional hot-spot lines, then a static char array of
// hexadecimal byte values. The text is scanned line by line with fixed
// patterns rather than parsed as C:
//   1. every line is echoed to the log;
//   2. the first "#define" line with a known suffix gives the bitmap's name;
//   3. "#define" lines of that name give the width, height and hot spot;
//   4. the array declaration of that name announces the data: collecting
//      starts on the next line when the declaration holds the opening brace,
//      else on the later line that does;
//   5. from then on every line is collected as data;
//   6. at the end the collected byte values become the picture.
//
// The file is 8-bit text taken as Latin-1, one byte one character: every
// position and match below works on the raw bytes of the line, and only the
// log and error messages see the UTF-8 form.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/pixmap.h"
#include "common/value_conversions.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"
#include "platform/number_text.h"
#include "platform/text_line_reader.h"

namespace tintora {
namespace {

constexpr std::string_view kDefine = "#define";
// The defined name starts after "#define" and one separator.
constexpr std::size_t kNameStart = 8;
// A 1 bit of the file is black, a 0 bit white; all four bytes of the word
// carry the same value.
constexpr TPixel kSetBitPixel = 0x00000000;
constexpr TPixel kClearBitPixel = 0xFFFFFFFF;
// Quoted file text in error messages is cut here, so that a hostile line of
// megabytes does not become a message of megabytes.
constexpr std::size_t kQuotedTextLimit = 80;

// One line of the file, with what an error message needs to name it.
struct TXbmLine {
    const std::string& fileName;
    std::int64_t number;  // from 1
    const std::string& text;
};

// The working values of one read.
struct TXbmScan {
    std::string name;  // lower-cased
    bool nameKnown = false;
    bool declarationSeen = false;  // declaration read, its opening brace not yet
    bool inData = false;
    // Without a definition a side is 0: the picture is empty and no byte has
    // anywhere to go.
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The line from a 0-based index to its end; empty past the end.
std::string TextFrom(const std::string& line, std::size_t index) {
    return index < line.size() ? line.substr(index) : std::string();
}

std::string QuotedText(const std::string& bytes) {
    if (bytes.size() <= kQuotedTextLimit) return Latin1ToUtf8(bytes);
    return Latin1ToUtf8(bytes.substr(0, kQuotedTextLimit)) + "...";
}

std::string LinePosition(const TXbmLine& line) {
    return "\"" + line.fileName + "\", line " + IntToStr(line.number);
}

void EchoLine(TSelvaneImageImporter& importer, const std::string& text) {
    // Nobody listening: spare the conversion of what may be a huge line.
    if (!importer.DoLog || !importer.OnLogItem) return;
    importer.Log(Latin1ToUtf8(text), true);
    importer.Log("", false);
}

// "File Size" from the directory entry, then "File Size 2" by opening the
// file once more, while the reader still holds it open.
void AddFileSizes(TSelvaneImageImporter& importer, const TByteFile& source) {
    importer.AddParamReal("File Size", static_cast<double>(source.Size()));
    const int descriptor = source.Descriptor();
    importer.AddParamInteger("File Size 2", descriptor >= 0
                                                ? FileSizeOfDescriptor(descriptor)
                                                : static_cast<std::int32_t>(static_cast<std::uint32_t>(
                                                      source.Size())));
}

// The name is what stands between "#define " and the first of the four
// suffixes found, tried in this order, case mattering. A "#define" line
// without any of them leaves the name to a later one.
void TakeName(const std::string& text, TXbmScan& scan) {
    if (scan.nameKnown || !text.starts_with(kDefine)) return;
    for (const std::string_view suffix : {"_width", "_height", "_x_hot", "_y_hot"}) {
        const std::size_t at = text.find(suffix);
        if (at == std::string::npos) continue;
        // Kept lower-cased: every later use of the name ignores case.
        scan.name = LowerCaseAscii(at > kNameStart ? text.substr(kNameStart, at - kNameStart) : "");
        scan.nameKnown = true;
        return;
    }
}

// The value is everything after the defined name, separator included; the
// platform's conversion skips leading spaces but no tab and no trailing
// blank, and its error is given the line it came from.
std::int32_t DefinitionValue(const TXbmLine& line, std::size_t index) {
    const std::string value = TextFrom(line.text, index);
    try {
        return StrToInt(value);
    } catch (const EConvertError&) {
        throw EConvertError(LinePosition(line) + ": '" + QuotedText(value) +
                            "' is not a valid integer value in \"" + QuotedText(line.text) + "\"");
    }
}

struct TXbmDefinition {
    std::string_view suffix;
    const char* key;
    std::int32_t TXbmScan::*side;  // null for the hot spot, which is only reported
};

constexpr TXbmDefinition kDefinitions[] = {
    {"_width", "Width", &TXbmScan::width},
    {"_height", "Height", &TXbmScan::height},
    {"_x_hot", "X Hot Spot", nullptr},
    {"_y_hot", "Y Hot Spot", nullptr},
};

// Whether the line, lower-cased, holds the given lower-case parts one after
// the other from a 0-based index. It compares in place and stops at the
// first difference: the name may be as long as a hostile line, and building
// the pattern for every line would make the scan quadratic.
bool MatchesLowerCased(const std::string& text, std::size_t index,
                       std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) {
        if (index > text.size() || text.size() - index < part.size()) return false;
        for (const char expected : part) {
            char c = text[index++];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != expected) return false;
        }
    }
    return true;
}

// Once the name is known, its definitions are matched regardless of case.
// A repeated definition is reported again and its later value wins.
void ReadDefinitions(TSelvaneImageImporter& importer, const TXbmLine& line, TXbmScan& scan) {
    if (!line.text.starts_with(kDefine)) return;
    for (const TXbmDefinition& definition : kDefinitions) {
        if (!MatchesLowerCased(line.text, kNameStart, {scan.name, definition.suffix})) continue;
        const std::size_t valueStart = kNameStart + scan.name.size() + definition.suffix.size();
        const std::int32_t value = DefinitionValue(line, valueStart);
        importer.AddParamInteger(definition.key, value);
        if (definition.side != nullptr) scan.*definition.side = value;
    }
}

// Only the two plain forms of the array count, matched regardless of case
// from the first character of the line.
bool IsDeclaration(const std::string& text, const std::string& name) {
    return MatchesLowerCased(text, 0, {"static unsigned char ", name, "_bits[]"}) ||
           MatchesLowerCased(text, 0, {"static char ", name, "_bits[]"});
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte values of the data lines. Each line loses every "0x" (lower-case
// x only) and the lines are joined with nothing between them; then any two
// adjacent hexadecimal digits make one byte, the pairs overlapping: "0x12,
// 0x34" gives 12 and 34, "0x123" gives 12 and 23, "0x1" nothing, and a digit
// at the end of one line pairs with one at the start of the next. Decoding
// as the lines come keeps a huge file linear and stores a byte per value
// instead of the text. Bytes past the most any picture under the size
// ceiling can hold are counted but not kept.
class TXbmDataBytes {
public:
    explicit TXbmDataBytes(std::int64_t keepAtMost)
        : keepAtMost_(static_cast<std::uint64_t>(std::max<std::int64_t>(keepAtMost, 0))) {}

    void AppendLine(const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '0' && i + 1 < text.size() && text[i + 1] == 'x') {
                ++i;
                continue;
            }
            TakeCharacter(text[i]);
        }
    }

    const std::vector<std::uint8_t>& Kept() const { return kept_; }
    std::uint64_t Count() const { return count_; }
    std::uint8_t Last() const { return last_; }

private:
    void TakeCharacter(char c) {
        const int digit = HexDigit(c);
        if (digit >= 0 && previousDigit_ >= 0) AddByte((previousDigit_ << 4) | digit);
        previousDigit_ = digit;
    }

    void AddByte(int value) {
        last_ = static_cast<std::uint8_t>(value);
        ++count_;
        if (kept_.size() < keepAtMost_) kept_.push_back(last_);
    }

    std::uint64_t keepAtMost_;
    std::vector<std::uint8_t> kept_;
    std::uint64_t count_ = 0;
    std::uint8_t last_ = 0;
    int previousDigit_ = -1;  // the last character of the joined text, if a digit
};

// The declaration line is never data; its brace, or a later one, opens it.
void ReadDeclaration(const std::string& text, TXbmScan& scan) {
    if (text.find('{') != std::string::npos) {
        scan.inData = true;
    } else {
        scan.declarationSeen = true;
    }
}

// Once collecting has begun every later line is data, definitions and the
// closing brace included.
void CollectLine(const std::string& text, TXbmScan& scan, TXbmDataBytes& data) {
    if (scan.declarationSeen && text.find('{') != std::string::npos) scan.inData = true;
    if (scan.inData) data.AppendLine(text);
}

void CheckSideNotNegative(const std::string& fileName, const char* side, std::int32_t value) {
    if (value >= 0) return;
    throw ERangeError("Range check error: \"" + fileName + "\" defines the " + side + " " +
                      IntToStr(value) + "; a picture cannot have a negative " + side);
}

// Each row starts on a fresh byte: a row of Width pixels takes (Width + 7)
// div 8 bytes, the least significant bit is the leftmost pixel, and the high
// bits of a row's last byte are thrown away. Bytes for rows at or past
// Height, or any byte of a picture with no pixels, have nowhere to go and are
// dropped; pixels that no byte reaches stay 0 (black).
void PlaceBytes(TSelvaneImageImporter& importer, TPixmap& map, std::int32_t width,
                const TXbmDataBytes& data) {
    const std::vector<std::uint8_t>& bytes = data.Kept();
    std::size_t placed = 0;
    if (width > 0 && !map.empty()) {
        const auto pixelsPerRow = static_cast<std::size_t>(width);
        const std::size_t bytesPerRow = (pixelsPerRow + 7) / 8;
        placed = std::min(bytes.size(), map.size() * bytesPerRow);
        for (std::size_t i = 0; i < placed; ++i) {
            const TPixelRowRef row = map[i / bytesPerRow];
            const std::size_t first = (i % bytesPerRow) * 8;
            const std::size_t pixels = std::min<std::size_t>(8, pixelsPerRow - first);
            importer.CurrentByte = bytes[i];
            importer.SplitInvertedBits();
            const std::uint8_t inverted[8] = {importer.Bit0, importer.Bit1, importer.Bit2,
                                              importer.Bit3, importer.Bit4, importer.Bit5,
                                              importer.Bit6, importer.Bit7};
            for (std::size_t j = 0; j < pixels; ++j) {
                row[first + j] = inverted[j] != 0 ? kClearBitPixel : kSetBitPixel;
            }
        }
    }
    // The unpack state ends on the last byte of the data, placed or not.
    if (data.Count() > placed) {
        importer.CurrentByte = data.Last();
        importer.SplitInvertedBits();
    }
}

// Negative sides are refused by name before the size ceiling is applied, so
// that a huge height does not hide a negative width. The new map is Image
// before its pixels are written; they are written in place.
void BuildImage(TSelvaneImageImporter& importer, const std::string& fileName, const TXbmScan& scan,
                const TXbmDataBytes& data) {
    CheckSideNotNegative(fileName, "height", scan.height);
    CheckSideNotNegative(fileName, "width", scan.width);
    auto map = std::make_shared<TPixmap>();
    SetPixmapSize(scan.height, scan.width, *map);
    importer.Image = map;
    PlaceBytes(importer, *map, scan.width, data);
    // Fewer values than the picture has bytes: the pixels no byte reaches
    // are missing from the file.
    const std::uint64_t needed = map->size() * ((static_cast<std::uint64_t>(scan.width) + 7) / 8);
    if (data.Count() < needed) {
        importer.ShortRead = TShortRead{TShortReadUnit::XbmDataBytes, data.Count(), needed};
    }
}

}  // namespace

void TSelvaneImageImporter::LoadXBM(const std::string& FileName) {
    ClearResults();
    TByteFile source(FileName);
    LoadXBM(source);
}

void TSelvaneImageImporter::LoadXBM(TByteFile& source) {
    ClearResults();
    const std::string& FileName = source.Path();
    TTextLineReader file(source);
    AddFileSizes(*this, source);

    TXbmScan scan;
    TXbmDataBytes data(PixmapLimits().MaxBytes / static_cast<std::int64_t>(sizeof(TPixel)));
    std::string text;
    std::int64_t number = 0;
    while (file.ReadLine(text)) {
        const TXbmLine line{FileName, ++number, text};
        EchoLine(*this, text);
        TakeName(text, scan);
        ReadDefinitions(*this, line, scan);
        if (IsDeclaration(text, scan.name)) {
            ReadDeclaration(text, scan);
            continue;
        }
        CollectLine(text, scan, data);
    }
    BuildImage(*this, FileName, scan, data);
}

}  // namespace tintora
