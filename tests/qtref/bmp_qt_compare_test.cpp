// Every suite file that both this reader and Qt's BMP reader decode,
// compared pixel by pixel. Indexed and true-colour pictures must agree
// exactly. Masked channels are scaled differently by the two: this reader
// takes floor(v x 255 / max), Qt shifts the level up (a 5-bit level v
// becomes 8v), so such channels are compared by the level they encode; Qt
// leaves channels wider than 8 bits at 0, so those are not compared.
//
// Not compared: q/pal8os2v2-16.bmp, q/pal8oversizepal.bmp, q/rgb32h52.bmp
// and q/rgba32h56.bmp, which Qt refuses; q/pal8os2sp.bmp, whose short colour
// table Qt reads past into the pixels (checked by hand below); and
// q/pal8os2-hs.bmp / -sz.bmp, whose declared file size lies before the
// pixels, so no image size can be recovered and every row repeats the first
// stored line here.
#include <QImage>
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "tests/fixture_files.h"

namespace tintora {
namespace {

namespace fs = std::filesystem;
const fs::path kSuite = fs::path(TINTORA_SUITES_DIR) / "bmpsuite";

std::unique_ptr<TSelvaneImageImporter> LoadWithoutStretching(const fs::path& path) {
    auto importer = std::make_unique<TSelvaneImageImporter>();
    // Yes to everything but stretching, which Qt does not do.
    importer->OnError = [](const std::string&, bool, bool& proceed, const std::string& codePos) {
        proceed = codePos != "SelvaneImageImporter.LoadBMP";
    };
    importer->LoadImage(path.string());
    return importer;
}

bool IsMasked(const TSelvaneImageImporter& importer) {
    const TBitmapInfoHeader& info = importer.BmpInfoHeader;
    return info.biBitCount == 16 || (info.biBitCount == 32 && info.biCompression == 3);
}

// One channel of one pixel: true when both readers give the same level.
// Sets `compared` to false for channels Qt does not decode.
bool SameChannel(int ours, int theirs, std::uint32_t mask, bool masked, bool& compared) {
    compared = true;
    if (!masked) return ours == theirs;
    const int bits = std::popcount(mask);
    if (bits == 0 || bits > 8) {
        compared = false;
        return true;
    }
    const int max = (1 << bits) - 1;
    const int ourLevel = (ours * max + 254) / 255;  // ours = floor(level x 255 / max)
    const int theirLevel = theirs >> (8 - bits);
    return ourLevel == theirLevel;
}

class BmpAgainstQt : public ::testing::TestWithParam<const char*> {};

TEST_P(BmpAgainstQt, ChannelsMatchQtsDecoding) {
    const fs::path path = kSuite / GetParam();
    ASSERT_NO_FATAL_FAILURE(test_files::RequireFixture(path));
    const QImage qt(QString::fromStdString(path.string()), "BMP");
    ASSERT_FALSE(qt.isNull()) << "Qt cannot read " << GetParam();
    const auto importer = LoadWithoutStretching(path);
    const TPixmap& ours = *importer->Image;
    ASSERT_EQ(static_cast<int>(ours.size()), qt.height());
    ASSERT_EQ(static_cast<int>(ours[0].size()), qt.width());

    const bool masked = IsMasked(*importer);
    const std::uint32_t masks[3] = {importer->BmpRedMask, importer->BmpGreenMask,
                                    importer->BmpBlueMask};
    long differing = 0;
    long skipped = 0;
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb theirs = qt.pixel(x, y);
            const TPixel mine = ours[y][x];
            const int ourChannels[3] = {PixelRed(mine), PixelGreen(mine), PixelBlue(mine)};
            const int theirChannels[3] = {qRed(theirs), qGreen(theirs), qBlue(theirs)};
            bool same = true;
            for (int c = 0; c < 3; ++c) {
                bool compared = true;
                same &= SameChannel(ourChannels[c], theirChannels[c], masks[c], masked, compared);
                if (!compared) ++skipped;
            }
            if (!same && differing++ == 0) {
                ADD_FAILURE() << "first difference at " << x << ", " << y << ": Qt " << std::hex
                              << theirs << ", ours " << mine;
            }
        }
    }
    if (std::getenv("TINTORA_BMP_CORPUS_REPORT")) {
        std::cout << GetParam() << ": " << differing << " pixels differ, " << skipped
                  << " channel values not compared\n";
    }
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Suite, BmpAgainstQt,
    ::testing::Values("g/pal1.bmp", "g/pal1bg.bmp", "g/pal1wb.bmp", "g/pal4.bmp", "g/pal4gs.bmp",
                      "g/pal8.bmp", "g/pal8-0.bmp", "g/pal8gs.bmp", "g/pal8nonsquare.bmp",
                      "g/pal8os2.bmp", "g/pal8topdown.bmp", "g/pal8v4.bmp", "g/pal8v5.bmp",
                      "g/pal8w124.bmp", "g/pal8w125.bmp", "g/pal8w126.bmp", "g/rgb16-565.bmp",
                      "g/rgb16-565pal.bmp", "g/rgb16.bmp", "g/rgb16bfdef.bmp", "g/rgb24.bmp",
                      "g/rgb24pal.bmp", "g/rgb32.bmp", "g/rgb32bf.bmp", "g/rgb32bfdef.bmp",
                      "q/pal1p1.bmp", "q/pal8offs.bmp", "q/pal8os2v2.bmp", "q/pal8os2v2-40sz.bmp",
                      "q/pal8os2v2-sz.bmp", "q/rgb16-231.bmp", "q/rgb16-3103.bmp",
                      "q/rgb16faketrns.bmp", "q/rgb24largepal.bmp", "q/rgb24lprof.bmp",
                      "q/rgb32-111110.bmp", "q/rgb32-7187.bmp", "q/rgb32-xbgr.bmp",
                      "q/rgb32fakealpha.bmp", "q/rgba16-1924.bmp", "q/rgba16-4444.bmp",
                      "q/rgba16-5551.bmp", "q/rgba32-1.bmp", "q/rgba32-1010102.bmp",
                      "q/rgba32-2.bmp", "q/rgba32-61754.bmp", "q/rgba32-81284.bmp"),
    [](const ::testing::TestParamInfo<const char*>& info) {
        std::string name = info.param;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

TEST(BmpAgainstQt, ShortOs2ColourTableIsReadFromWhereTheHeaderEnds) {
    // 252 three-byte entries end exactly at the pixels; the top-left pixel
    // is index 5 of the last stored line, whose entry is pure red.
    const fs::path path = kSuite / "q" / "pal8os2sp.bmp";
    ASSERT_NO_FATAL_FAILURE(test_files::RequireFixture(path));
    const auto importer = LoadWithoutStretching(path);
    ASSERT_EQ(importer->Image->size(), 64u);
    EXPECT_EQ((*importer->Image)[0][0], 0xFFFF0000u);
    EXPECT_EQ(importer->BmpPalette[5].rgbRed, 0xFF);
}

}  // namespace
}  // namespace tintora
