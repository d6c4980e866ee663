// Every valid PngSuite file decoded by the importer and by Qt's PNG reader
// (converted to non-premultiplied ARGB32), compared pixel by pixel, alpha
// included. Qt applies no gamma unless asked, so gAMA files compare as
// stored. Qt reduces 16-bit samples by rounding v / 257, as the importer
// does; the rule is checked on its own below, so that a change on either
// side shows up as that and not as a mystery difference.
//
// Two files differ by a known rule of Qt's, which the comparison applies
// instead of looking away (the importer keeps the stored values, as the
// PNG standard has them):
// - tbbn0g04.png (grey with tRNS): Qt gives a fully transparent pixel the
//   colour 0; the importer keeps its stored grey.
// - tbbn2c16.png, tbgn2c16.png (16-bit colour with tRNS): Qt's reader
//   scrambles these pixels (opaque white, or colours that are no pixel of
//   the file). They are compared with Qt's reading of the same file with
//   its tRNS chunk taken out, at 16 bits: the importer's pixel must be that
//   colour reduced by the rule, with alpha 0 exactly where the 16-bit
//   colour is the tRNS colour.
#include <QImage>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "formats/png/png_pixels.h"
#include "load/png_pixels_after_walk.h"

namespace tintora {
namespace {

namespace fs = std::filesystem;
const fs::path kSuite = fs::path(TINTORA_SUITES_DIR) / "pngsuite";

std::vector<std::string> ValidSuiteFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kSuite)) {
        const std::string name = entry.path().filename().string();
        // The two 16-bit colour-key files are compared on their own below.
        const bool scrambledByQt = name == "tbbn2c16.png" || name == "tbgn2c16.png";
        if (entry.path().extension() == ".png" && name[0] != 'x' && !scrambledByQt) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Whether Qt's pixel is what its reader gives for the importer's pixel.
using TQtRule = bool (*)(TPixel ours, QRgb theirs);
bool SameAsOurs(TPixel ours, QRgb theirs) { return ours == theirs; }
bool TransparentIsBlack(TPixel ours, QRgb theirs) {
    return theirs == (PixelAlpha(ours) == 0 ? 0 : ours);
}

TQtRule QtRuleFor(const std::string& name) {
    if (name == "tbbn0g04.png") return TransparentIsBlack;
    return SameAsOurs;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file without its tRNS chunk, and that chunk's data.
std::pair<std::string, std::string> WithoutTrns(const std::string& png) {
    std::string kept = png.substr(0, 8);
    std::string trns;
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto b = [&png](std::size_t i) { return static_cast<std::uint8_t>(png[i]); };
        const std::size_t length =
            (std::size_t{b(at)} << 24) | (b(at + 1) << 16) | (b(at + 2) << 8) | b(at + 3);
        const std::string type = png.substr(at + 4, 4);
        if (type == "tRNS") {
            trns = png.substr(at + 8, length);
        } else {
            kept += png.substr(at, length + 12);
        }
        at += length + 12;
    }
    return {kept, trns};
}

TEST(PngAgainstQtWithoutTrns, SixteenBitColourKeyGivesAlphaZeroExactlyAtItsColour) {
    for (const char* name : {"tbbn2c16.png", "tbgn2c16.png"}) {
        const fs::path path = kSuite / name;
        const auto [stripped, trns] = WithoutTrns(ReadBytes(path));
        ASSERT_EQ(trns.size(), 6u) << name;
        const auto sample = [&trns](int i) {
            return static_cast<quint16>((static_cast<std::uint8_t>(trns[2 * i]) << 8) |
                                        static_cast<std::uint8_t>(trns[2 * i + 1]));
        };
        QImage qt = QImage::fromData(reinterpret_cast<const uchar*>(stripped.data()),
                                     static_cast<int>(stripped.size()), "PNG");
        ASSERT_FALSE(qt.isNull()) << name;
        qt = qt.convertToFormat(QImage::Format_RGBA64);

        TSelvaneImageImporter importer;
        load::DecodePngPixelsAfterWalk(importer);
        importer.LoadImage(path.string());
        const TPixmap& ours = *importer.Image;
        ASSERT_EQ(static_cast<int>(ours.size()), qt.height()) << name;
        int differing = 0;
        int keyed = 0;
        for (int y = 0; y < qt.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgba64*>(qt.constScanLine(y));
            for (int x = 0; x < qt.width(); ++x) {
                const QRgba64 c = line[x];
                const bool key =
                    c.red() == sample(0) && c.green() == sample(1) && c.blue() == sample(2);
                keyed += key;
                const TPixel expected =
                    MakePixel(ReduceSample16(c.red()), ReduceSample16(c.green()),
                              ReduceSample16(c.blue()), key ? 0 : 255);
                if (ours[y][x] != expected && differing++ < 5) {
                    ADD_FAILURE() << name << " (" << x << ", " << y << "): ours " << std::hex
                                  << ours[y][x] << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(differing, 0) << name;
        EXPECT_GT(keyed, 0) << name;
    }
}

class PngAgainstQt : public ::testing::TestWithParam<std::string> {};

TEST_P(PngAgainstQt, PixelsMatchQtsDecoding) {
    const fs::path path = kSuite / GetParam();
    QImage qt(QString::fromStdString(path.string()), "PNG");
    ASSERT_FALSE(qt.isNull()) << "Qt cannot read " << GetParam();
    qt = qt.convertToFormat(QImage::Format_ARGB32);

    TSelvaneImageImporter importer;
    load::DecodePngPixelsAfterWalk(importer);
    // The suite's valid files ask nothing of the walk; a question would end
    // the load here and fail the size check below.
    importer.LoadImage(path.string());
    const TPixmap& ours = *importer.Image;
    ASSERT_EQ(static_cast<int>(ours.size()), qt.height());
    ASSERT_EQ(static_cast<int>(ours[0].size()), qt.width());

    const TQtRule qtRule = QtRuleFor(GetParam());
    int differing = 0;
    int transparent = 0;
    for (int y = 0; y < qt.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(qt.constScanLine(y));
        for (int x = 0; x < qt.width(); ++x) {
            transparent += PixelAlpha(ours[y][x]) == 0;
            if (!qtRule(ours[y][x], line[x]) && differing++ < 5) {
                ADD_FAILURE() << GetParam() << " (" << x << ", " << y << "): ours " << std::hex
                              << ours[y][x] << ", Qt " << line[x];
            }
        }
    }
    EXPECT_EQ(differing, 0) << GetParam();
    // A rule that explains a difference must have had one to explain.
    if (qtRule != SameAsOurs) {
        EXPECT_GT(transparent, 0) << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(PngSuite, PngAgainstQt, ::testing::ValuesIn(ValidSuiteFiles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

// Qt's 16-to-8-bit conversion, over every 16-bit value, against the rule the
// importer documents.
TEST(PngSixteenBitRule, QtReducesAsTheImporterDoes) {
    QImage wide(256, 256, QImage::Format_Grayscale16);
    for (int y = 0; y < 256; ++y) {
        auto* line = reinterpret_cast<quint16*>(wide.scanLine(y));
        for (int x = 0; x < 256; ++x) line[x] = static_cast<quint16>(y * 256 + x);
    }
    const QImage narrow = wide.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 256; ++x) {
            const int expected = ReduceSample16(static_cast<std::uint16_t>(y * 256 + x));
            if (qRed(narrow.pixel(x, y)) != expected) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace tintora
