// The first bytes decide the format: one table of heads and what they are.
#include <gtest/gtest.h>

#include <string>

#include "formats/sniff.h"

namespace tintora::formats {
namespace {

// Hands literal file heads to SniffContent and checks the format it names. Sniff passes the
// string's bytes together with their count, so a head may contain zero bytes or be empty. One test
// walks a table of heads; the other builds a bitmap head with a damaged type and changes a single
// byte to show what the answer hangs on.
TContentFormat Sniff(const std::string& head) {
    return SniffContent(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
}

TEST(SniffTest, FirstBytesDecideTheFormat) {
    const std::string pngSignature("\x89PNG\r\n\x1a\n", 8);
    const struct {
        // A std::string keeps zero bytes inside a head, but rows that have them must give the
        // length: built from the literal alone, the string would end at the first zero.
        std::string Head;
        TContentFormat Format;
    } cases[] = {
        {"BM", TContentFormat::Bmp},
        {pngSignature, TContentFormat::Png},
        // Signatures damaged in transfer still reach the PNG reader's question.
        {std::string("\x89PNG\r\n\x1a \0\0\0\x0dIHDR", 16), TContentFormat::Png},
        {std::string("\x09PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16), TContentFormat::Png},
        {"GIF87a", TContentFormat::Gif},
        {"GIF89a\x01", TContentFormat::Gif},
        {"GIF88a", TContentFormat::Unknown},
        {"\xFF\xD8\xFF\xE0", TContentFormat::Jpeg},
        {"\xFF\xD8", TContentFormat::Unknown},
        {std::string("RIFF\x10\0\0\0WEBPVP8L", 16), TContentFormat::WebP},
        {std::string("RIFF\x10\0\0\0WAVEfmt ", 16), TContentFormat::Unknown},
        {std::string("II*\0", 4), TContentFormat::Tiff},
        {std::string("MM\0*", 4), TContentFormat::Tiff},
        {std::string("II\0*", 4), TContentFormat::Unknown},
        // BigTIFF: version 43.
        {std::string("II+\0", 4), TContentFormat::Tiff},
        {std::string("MM\0+", 4), TContentFormat::Tiff},
        {std::string("II\0+", 4), TContentFormat::Unknown},
        {"#define x_width 8\n#define x_height 1\n", TContentFormat::Xbm},
        {"/* made by hand */\r\n\r\n#define icon_height\t2\r\n", TContentFormat::Xbm},
        {"#define x_width eight\n", TContentFormat::Unknown},
        {"#define x_depth 8\n", TContentFormat::Unknown},
        {std::string("\0#define x_width 8\n", 19), TContentFormat::Unknown},
        {"", TContentFormat::Unknown},
        {"hello", TContentFormat::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Sniff(c.Head), c.Format) << '"' << c.Head << '"';
    }
}

// A bitmap whose type was damaged still has a known info-header size.
TEST(SniffTest, DamagedBitmapTypeIsKnownByItsHeaderSize) {
    // 18 bytes end exactly with the four-byte header size at offset 14. Its upper bytes stay zero,
    // so head[14] alone sets the little-endian value.
    std::string head(18, '\0');
    head[0] = '\r';
    head[1] = '\n';
    head[14] = 40;
    EXPECT_EQ(Sniff(head), TContentFormat::Bmp);
    head[14] = 41;
    EXPECT_EQ(Sniff(head), TContentFormat::Unknown);
}

}  // namespace
}  // namespace tintora::formats
