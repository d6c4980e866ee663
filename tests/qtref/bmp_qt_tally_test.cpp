// The colour list of the analysis (each colour with its pixel count, in
// order of first appearance in a row-by-row walk) comes out the same from
// this reader's decoding and from Qt's, for each common layout stored
// bottom-up and top-down.
#include <QImage>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "importer/image_importer.h"
#include "tests/fixture_files.h"

namespace tintora {
namespace {

namespace fs = std::filesystem;
const fs::path kSuite = fs::path(TINTORA_SUITES_DIR) / "bmpsuite";

using ColourList = std::vector<std::pair<std::uint32_t, long>>;  // 0xRRGGBB, count

// The map finds a colour's slot in the list without a search, while the list alone carries the
// order. Slots stay valid because the list is only appended to, never sorted or erased from.
class FirstAppearance {
public:
    // The list's size is taken before the append, so a new colour's index is the slot it is about
    // to fill; for a known colour try_emplace changes nothing. Adding A, B, A gives slots A=0 and
    // B=1, and the list (A, 2), (B, 1).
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

// Reads four bytes, lowest first. The caller must have checked that at + 3 lies inside the string.
// Each byte goes through uint8_t so that one of 0x80 or more is not sign-extended over its
// neighbours.
std::int32_t I32At(const std::string& b, std::size_t at) {
    const auto byte = [&b](std::size_t i) {
        return std::uint32_t{static_cast<std::uint8_t>(b[i])};
    };
    return static_cast<std::int32_t>(byte(at) | (byte(at + 1) << 8) | (byte(at + 2) << 16) |
                                     (byte(at + 3) << 24));
}

// The same file with its lines in the opposite order and the height negated,
// written into folder. Only bottom-up files with a Windows information header
// (40 bytes or more) are turned over; anything else fails the test, naming
// the file.
void WriteTopDownCopy(const fs::path& source, const test_files::TempFolder& folder,
                      fs::path& target) {
    std::string b;
    ASSERT_NO_FATAL_FAILURE(test_files::ReadFixture(source, b));
    // 14 bytes of file header plus 40 of information header; every fixed offset read below lies
    // within them.
    ASSERT_GE(b.size(), 54u) << source.string() << ": shorter than its headers";
    const auto offBits = static_cast<std::uint32_t>(I32At(b, 10));
    const std::int32_t width = I32At(b, 18);
    const std::int32_t height = I32At(b, 22);
    const int bits = static_cast<std::uint8_t>(b[28]) | (static_cast<std::uint8_t>(b[29]) << 8);
    // A positive height is what marks the lines as stored bottom-up.
    ASSERT_TRUE(width > 0 && height > 0 && bits > 0)
        << source.string() << ": not a plain bottom-up bitmap";
    // Lines are padded to a multiple of four bytes: 127 pixels of 24 bits give (3048 + 31) / 32 =
    // 96 words, so 384 bytes for 381 used.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    ASSERT_LE(offBits + stride * static_cast<std::size_t>(height), b.size())
        << source.string() << ": pixel lines run past the end of the file";
    // Headers, masks and palette are kept as they are, so the pixel offset stays right for the
    // copy.
    std::string flipped = b.substr(0, offBits);
    // The last stored line is the top of the picture, so it has to be written first.
    for (std::int32_t line = height - 1; line >= 0; --line) {
        flipped += b.substr(offBits + static_cast<std::size_t>(line) * stride, stride);
    }
    // Two's complement form of the negative height: 64 becomes 0xFFFFFFC0, stored as C0 FF FF FF.
    const std::uint32_t negated = static_cast<std::uint32_t>(-height);
    for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<char>(negated >> (8 * i));
    target = folder.Write("topdown_" + source.filename().string(), flipped);
}

// Qt turns an n-bit channel level v into v << (8 - n); this reader into
// floor(v x 255 / (2^n - 1)). Qt's value mapped onto this reader's scale:
int OnOurScale(int qtValue, std::uint32_t mask, bool masked) {
    // For a 5-bit channel Qt's 136 is level 17, and 17 x 255 / 31 cuts down to 139. At 8 bits both
    // formulas give the level itself, so the value passes unchanged.
    const int bits = std::popcount(mask);
    if (!masked || bits >= 8) return qtValue;
    const int level = qtValue >> (8 - bits);
    return level * 255 / ((1 << bits) - 1);
}

struct TallyCase {
    const char* File;
    bool TopDown;
    // GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter.
    friend void PrintTo(const TallyCase& c, std::ostream* os) {
        *os << c.File << (c.TopDown ? " top-down" : " bottom-up");
    }
};

class BmpTallyAgainstQt : public ::testing::TestWithParam<TallyCase> {};

TEST_P(BmpTallyAgainstQt, ColoursCountsAndOrderMatch) {
    const fs::path original = kSuite / "g" / GetParam().File;
    ASSERT_NO_FATAL_FAILURE(test_files::RequireFixture(original));
    const test_files::TempFolder folder("tintora-qtref");
    fs::path path = original;
    if (GetParam().TopDown) {
        // A failed ASSERT in the helper only returns from the helper; this wrapper ends the test
        // too.
        ASSERT_NO_FATAL_FAILURE(WriteTopDownCopy(original, folder, path));
    }

    TSelvaneImageImporter importer;
    importer.OnError = [](const std::string&, bool, bool& proceed, const std::string&) {
        proceed = true;
    };
    importer.LoadImage(path.string(), iftBMP);
    // Read after the load, since the header fields come from the file.
    const bool masked =
        importer.BmpInfoHeader.biBitCount == 16 ||
        (importer.BmpInfoHeader.biBitCount == 32 && importer.BmpInfoHeader.biCompression == 3);
    FirstAppearance ours;
    for (const TConstPixelRowRef row : *importer.Image) {
        // Alpha is dropped so that both lists are keyed by 0xRRGGBB.
        for (TPixel p : row) ours.Add(p & 0xFFFFFF);
    }

    const QImage qt(QString::fromStdString(path.string()), "BMP");
    ASSERT_FALSE(qt.isNull());
    FirstAppearance theirs;
    // QImage numbers rows from the top however the file stores them, so both walks meet colours in
    // the same order.
    for (int y = 0; y < qt.height(); ++y) {
        for (int x = 0; x < qt.width(); ++x) {
            const QRgb c = qt.pixel(x, y);
            const std::uint32_t r = OnOurScale(qRed(c), importer.BmpRedMask, masked);
            const std::uint32_t g = OnOurScale(qGreen(c), importer.BmpGreenMask, masked);
            const std::uint32_t b = OnOurScale(qBlue(c), importer.BmpBlueMask, masked);
            theirs.Add((r << 16) | (g << 8) | b);
        }
    }
    // With a single colour the order would prove nothing, and two empty lists would compare equal.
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
        // Test names may hold only letters, digits and underscores, and must be unique;
        // rgb16-565.bmp becomes rgb16_565_TopDown or rgb16_565_BottomUp.
        name = name.substr(0, name.find('.'));
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name + (info.param.TopDown ? "_TopDown" : "_BottomUp");
    });

}  // namespace
}  // namespace tintora
