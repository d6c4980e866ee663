/*
 * Fixes the exact results of small conversions: hex text to numbers and colours, four-character
 * codes, byte and bit splitting, clamping and file sizes. Odd input gives a defined value instead
 * of an error: a character that is no hex digit counts as zero, and a missing file or a folder has
 * size 0. The file size tests work on real files in the temporary folder, with the process id in
 * each name so that test processes running side by side do not collide.
 */
#include "common/value_conversions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace tintora {
namespace {

TEST(HexDigits, ValuesAndNonDigits) {
    const std::string digits = "0123456789ABCDEFabcdef";
    const std::uint32_t values[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                    11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15};
    for (std::size_t i = 0; i < digits.size(); ++i) EXPECT_EQ(HexDigitValue(digits[i]), values[i]);
    // The explicit length 10 keeps the final NUL in the string. The set includes the direct
    // neighbours of the digit ranges: '/' and ':' around 0-9, '@' and 'G' around A-F, '`' and 'g'
    // around a-f.
    for (const char c : std::string("#gGx /:@`\0", 10)) EXPECT_EQ(HexDigitValue(c), 0u) << int(c);
}

// 16 to the 7th is 0x10000000; the 8th power is 2 to the 32nd, which leaves 0 in 32 bits. Negative
// exponents give 1, not a fraction or 0.
TEST(HexDigits, PowerOf16WrapsAndFloorsAtOne) {
    const struct {
        std::int32_t n;
        std::uint32_t power;
    } cases[] = {{-3, 1}, {0, 1}, {1, 16}, {7, 0x10000000}, {8, 0}, {100, 0}, {INT32_MIN, 1}};
    for (const auto& c : cases) EXPECT_EQ(PowerOf16(c.n), c.power) << c.n;
}

// Characters are not skipped, so a stray one shifts the digits before it: "F#F" reads as F, 0, F,
// and the trailing space in "#FF0000 " moves the value up one place to 0xFF00000. In a
// nine-character text the first character falls off the top.
TEST(HexText, EveryCharacterTakesAPlaceAndOnlyTheLastEightCount) {
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"FFFFFFFF", 0xFFFFFFFF},
        {"1FFFFFFFF", 0xFFFFFFFF},
        {"#000000", 0},
        {"  10", 16},
        {"", 0},
        {"#FF", 0xFF},
        {"F#F", 0xF0F},
        {"#FF0000 ", 0xFF00000},
        {"#12FF8000", 0x12FF8000},
        {"xyz", 0},
        {"ff", 0xFF},
        {"123456789", 0x23456789},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(HexText, NonAsciiCharactersAreOneZeroDigitEach) {
    // The literal is split because a hex escape takes in every hex digit that follows, so the 1
    // would become part of \xA9.
    EXPECT_EQ(HexToInt("\xC3\xA9"
                       "1"),
              0x01u);                                  // é then 1
    EXPECT_EQ(HexToInt("1\xC3\xA9"), 0x10u);           // one place, not two
    EXPECT_EQ(HexToInt("1\xF0\x9F\x98\x80"), 0x100u);  // a surrogate pair takes two places
}

// Red ends up in the lowest byte and blue in the third, while anything above the last six digits
// is dropped. Short forms are not widened: "#F80" is 0x000F80, so red 00, green 0F, blue 80,
// giving 0x00800F00.
TEST(HexText, ColoursAreReadAsRRGGBB) {
    const struct {
        const char* text;
        std::uint32_t colour;
    } cases[] = {
        {"#0000FF", 0x00FF0000},   {"#FF0000", 0x000000FF}, {"#FF8000", 0x000080FF},
        {"#12FF8000", 0x000080FF}, {"#F80", 0x00800F00},    {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(HexToColor(c.text), c.colour) << c.text;
}

// The first character sits in the lowest byte, so 0x49, 0x48, 0x44, 0x52 read upwards spell IHDR.
// Printable means 0x20 to 0x7E with both ends included. The alpha cases probe the gap between 'Z'
// and 'a' at 0x5B and 0x60, and a code with an unprintable byte turns into the text "NaLS".
TEST(FourCC, PrintableAlphaAndText) {
    const std::uint32_t ihdr = 0x52444849;  // bytes I H D R
    EXPECT_TRUE(IsPrintableFourCC(0x7E202020));
    EXPECT_FALSE(IsPrintableFourCC(0x7F414141));
    EXPECT_FALSE(IsPrintableFourCC(0x1F414141));
    EXPECT_TRUE(IsAlphaFourCC(ihdr));
    EXPECT_FALSE(IsAlphaFourCC(0x31444849));  // IHD1
    EXPECT_FALSE(IsAlphaFourCC(0x5B444849));
    EXPECT_FALSE(IsAlphaFourCC(0x60444849));
    EXPECT_FALSE(IsAlphaFourCC(0x52404849));  // '@' just below 'A'
    EXPECT_EQ(FourCCToStr(ihdr), "IHDR");
    EXPECT_EQ(FourCCToStr(0x52004849), "NaLS");
    EXPECT_EQ(FourCCToStr(0x20202020), "    ");
}

TEST(ByteSplits, NibblesAndBitsMostSignificantFirst) {
    std::uint8_t high = 0, low = 0;
    ByteToNibbles(0xA5, high, low);
    EXPECT_EQ(high, 0x0A);
    EXPECT_EQ(low, 0x05);

    std::uint8_t b[8];
    ByteToBits(0x80, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    EXPECT_EQ(std::basic_string<std::uint8_t>(b, 8),
              (std::basic_string<std::uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    ByteToBits(0x35, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    EXPECT_EQ(std::basic_string<std::uint8_t>(b, 8),
              (std::basic_string<std::uint8_t>{0, 0, 1, 1, 0, 1, 0, 1}));
}

TEST(ByteOrder, ReverseTwiceIsIdentity) {
    EXPECT_EQ(ReverseBytes(0x11223344), 0x44332211u);
    std::uint32_t v = 0xA1B2C3D4;
    ReverseBytesInPlace(v);
    EXPECT_EQ(v, 0xD4C3B2A1u);
    ReverseBytesInPlace(v);
    EXPECT_EQ(v, 0xA1B2C3D4u);
}

TEST(ClampTest, LowThenHighAndHighWinsWhenCrossed) {
    EXPECT_EQ(Clamp(5, 0, 3), 3);
    EXPECT_EQ(Clamp(-2, 0, 3), 0);
    EXPECT_EQ(Clamp(2, 0, 3), 2);
    // The order of the two limits shows only when they cross: raising to 0 leaves 7, then lowering
    // gives -4, whereas the other order would end at 0. std::clamp is no substitute, as it is
    // undefined for crossed limits.
    EXPECT_EQ(Clamp(7, 0, -4), -4);
    EXPECT_EQ(Clamp(INT32_MIN, INT32_MIN, INT32_MAX), INT32_MIN);
}

TEST(FileSize, MissingEmptyHeldOpenAndFolder) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("tintora-size-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto empty = dir / "empty.bin";
    const auto sized = dir / "sized.bin";
    std::ofstream(empty).close();
    // The temporary stream closes at the end of this statement, so all 1234 bytes are written and
    // no writer is left when the size is read.
    std::ofstream(sized, std::ios::binary) << std::string(1234, 'x');

    EXPECT_EQ(FileSizeOf((dir / "missing.bin").string()), 0);
    EXPECT_EQ(FileSizeOf(empty.string()), 0);
    {
        std::FILE* held = std::fopen(sized.c_str(), "rb");
        ASSERT_NE(held, nullptr);
        // An open handle that only reads does not hide the size.
        EXPECT_EQ(FileSizeOf(sized.string()), 1234);
        std::fclose(held);
    }
    EXPECT_EQ(FileSizeOf(dir.string()), 0);
    std::filesystem::remove_all(dir);
}

TEST(FileSize, NamedPipeMeasuresZeroWithoutWaitingForAWriter) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tintora-size-fifo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto fifo = dir / "pipe.bmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe for reading normally blocks until a writer appears, so a mistake here would
    // show as a hanging test, not as a wrong number.
    EXPECT_EQ(FileSizeOf(fifo.string()), 0);
    std::filesystem::remove_all(dir);
}

// Whether this process may take read leases here (it owns the files it
// makes; the file system must support them).
bool LeasesWork(const std::filesystem::path& probe) {
    const int fd = ::open(probe.c_str(), O_RDONLY);
    if (fd < 0) return false;
    // The kernel grants a read lease only on a descriptor opened read-only, and refuses it while
    // the file is open for writing anywhere. The probe therefore has to run before a writer is
    // opened.
    const bool taken = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
    if (taken) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    ::close(fd);
    return taken;
}

TEST(FileSize, ZeroWhileAnyHandleHoldsTheFileOpenForWriting) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tintora-size-writer-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "sized.bin";
    std::ofstream(path, std::ios::binary) << std::string(1234, 'x');
    if (!LeasesWork(path)) {
        // GTEST_SKIP returns from the test, so the folder has to be removed first.
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "read leases are not available here";
    }
    const struct {
        int Flags;
        std::int32_t Expected;
    } holders[] = {
        {O_RDONLY, 1234},
        {O_WRONLY, 0},
        {O_RDWR, 0},
        {O_WRONLY | O_APPEND, 0},
    };
    for (const auto& holder : holders) {
        const int held = ::open(path.c_str(), holder.Flags);
        ASSERT_GE(held, 0);
        // This does not stop the test on failure, so the handle is still closed before the next
        // check and the next holder.
        EXPECT_EQ(FileSizeOf(path.string()), holder.Expected) << "open flags " << holder.Flags;
        ::close(held);
        // Once the writer lets go, the size is there again.
        EXPECT_EQ(FileSizeOf(path.string()), 1234) << "open flags " << holder.Flags;
    }
    std::filesystem::remove_all(dir);
}

TEST(FileSize, KeepsOnlyTheLow32Bits) {
    const auto path =
        std::filesystem::temp_directory_path() / ("tintora-sparse-" + std::to_string(::getpid()));
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // Sparse: 4 GiB + 5 bytes without using the disk.
    ASSERT_EQ(::ftruncate(fd, (std::int64_t{1} << 32) + 5), 0);
    ::close(fd);
    // The length 4294967301 is 2 to the 32nd plus 5, so the low 32 bits hold 5.
    EXPECT_EQ(FileSizeOf(path.string()), 5);
    std::filesystem::remove(path);
}

TEST(Constants, MetresPerInchIsTheDouble0_0254) {
    // Exact equality holds only for a double: 0.0254 has no finite binary form, so a float
    // constant would differ.
    EXPECT_EQ(MetresPerInch, 0.0254);
    // 2835 x 0.0254 = 72.009, which the cast cuts to 72.
    EXPECT_EQ(static_cast<std::int32_t>(2835 * MetresPerInch), 72);
}

}  // namespace
}  // namespace tintora
