// The colour list of the analysis (each colour with its pixel count, in
// order of first appearance in a row-by-row walk) comes out the same from
// this reader's decoding and from Qt's, for each common layout stored
// bottom-up and top-down.
#include <QImage>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "importer/image_importer.h"

namespace tintora {
namespace {

namespace fs = std::filesystem;
const fs::path kSuite = fs::path(TINTORA_SUITES_DIR) / "bmpsuite";

using ColourList = std::vector<std::pair<std::uint32_t, long>>;  // 0xRRGGBB, count

class FirstAppearance {
public:
    void Add(std::uint32_t rgb) {
        const auto [it, added] = index_.try_emplace(rgb, list_.size());
        if (added) list_.emplace_back(rgb, 0);
        ++list_[it->second].second;
    }
    const ColourList& List() const { return list_; }

private:
    std::unordered_map<std::uint32_t, std::size_t> index_;
    ColourList list_;
};

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::int32_t I32At(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
                                     (std::uint32_t{b[at + 3]} << 24));
}

// The same file with its lines in the opposite order and the height negated.
fs::path TopDownCopy(const fs::path& source) {
    std::vector<std::uint8_t> b = ReadBytes(source);
    const std::uint32_t offBits = static_cast<std::uint32_t>(I32At(b, 10));
    const std::int32_t width = I32At(b, 18);
    const std::int32_t height = I32At(b, 22);
    const int bits = b[28] | (b[29] << 8);
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> flipped(b.begin(), b.begin() + offBits);
    for (std::int32_t line = height - 1; line >= 0; --line) {
        const auto start = b.begin() + offBits + line * stride;
        flipped.insert(flipped.end(), start, start + stride);
    }
    const std::uint32_t negated = static_cast<std::uint32_t>(-height);
    for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<std::uint8_t>(negated >> (8 * i));
    const fs::path target =
        fs::path(::testing::TempDir()) / ("topdown_" + std::to_string(::getpid()) + "_" +
                                         source.filename().string());
    std::ofstream(target, std::ios::binary)
        .write(reinterpret_cast<const char*>(flipped.data()),
               static_cast<std::streamsize>(flipped.size()));
    return target;
}

// Qt turns an n-bit channel level v into v << (8 - n); this reader into
// floor(v x 255 / (2^n - 1)). Qt's value mapped onto this reader's scale:
int OnOurScale(int qtValue, std::uint32_t mask, bool masked) {
    const int bits = std::popcount(mask);
    if (!masked || bits >= 8) return qtValue;
    const int level = qtValue >> (8 - bits);
    return level * 255 / ((1 << bits) - 1);
}

struct TallyCase {
    const char* File;
    bool TopDown;
};

class BmpTallyAgainstQt : public ::testing::TestWithParam<TallyCase> {};

TEST_P(BmpTallyAgainstQt, ColoursCountsAndOrderMatch) {
    const fs::path original = kSuite / "g" / GetParam().File;
    const fs::path path = GetParam().TopDown ? TopDownCopy(original) : original;

    TSelvaneImageImporter importer;
    importer.OnError = [](const std::string&, bool, bool& proceed, const std::string&) {
        proceed = true;
    };
    importer.LoadImage(path.string(), iftBMP);
    const bool masked =
        importer.BmpInfoHeader.biBitCount == 16 ||
        (importer.BmpInfoHeader.biBitCount == 32 && importer.BmpInfoHeader.biCompression == 3);
    FirstAppearance ours;
    for (const TConstPixelRowRef row : *importer.Image) {
        for (TPixel p : row) ours.Add(p & 0xFFFFFF);
    }

    const QImage qt(QString::fromStdString(path.string()), "BMP");
    ASSERT_FALSE(qt.isNull());
    FirstAppearance theirs;
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb c = qt.pixel(x, y);
            const std::uint32_t r = OnOurScale(qRed(c), importer.BmpRedMask, masked);
            const std::uint32_t g = OnOurScale(qGreen(c), importer.BmpGreenMask, masked);
            const std::uint32_t b = OnOurScale(qBlue(c), importer.BmpBlueMask, masked);
            theirs.Add((r << 16) | (g << 8) | b);
        }
    }
    ASSERT_GT(ours.List().size(), 1u);
    EXPECT_EQ(ours.List(), theirs.List());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, BmpTallyAgainstQt,
    ::testing::Values(TallyCase{"rgb24.bmp", false}, TallyCase{"rgb24.bmp", true},
                      TallyCase{"pal8.bmp", false}, TallyCase{"pal8.bmp", true},
                      TallyCase{"pal4.bmp", false}, TallyCase{"pal4.bmp", true},
                      TallyCase{"pal1.bmp", false}, TallyCase{"pal1.bmp", true},
                      TallyCase{"rgb32.bmp", false}, TallyCase{"rgb32.bmp", true},
                      TallyCase{"rgb32bf.bmp", false}, TallyCase{"rgb32bf.bmp", true},
                      TallyCase{"rgb16.bmp", false}, TallyCase{"rgb16.bmp", true},
                      TallyCase{"rgb16bfdef.bmp", false}, TallyCase{"rgb16bfdef.bmp", true},
                      TallyCase{"rgb16-565.bmp", false}, TallyCase{"rgb16-565.bmp", true}),
    [](const ::testing::TestParamInfo<TallyCase>& info) {
        std::string name = info.param.File;
        name = name.substr(0, name.find('.'));
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name + (info.param.TopDown ? "_TopDown" : "_BottomUp");
    });

}  // namespace
}  // namespace tintora
