#pragma once
// Small exact conversions the readers, the window and the viewer lean on.
// Integers are 32 bits and wrap; none of these raises or keeps state.
#include <cstdint>
#include <string>

namespace tintora {

// One inch in metres: pixels per metre times this gives pixels per inch.
inline constexpr double MetresPerInch = 0.0254;

// 0-9, A-F, a-f give their value; every other character gives 0.
std::uint32_t HexDigitValue(char ch);
// 16^N modulo 2^32; 1 for N <= 0, 0 from N = 8 on.
std::uint32_t PowerOf16(std::int32_t N);
// Every character takes a place, digit or not; only the last eight count.
std::uint32_t HexToInt(const std::string& s);
// Text read as RRGGBB, returned as a colour value with red in bits 0-7.
std::uint32_t HexToColor(const std::string& s);

bool IsPrintableFourCC(std::uint32_t code);
bool IsAlphaFourCC(std::uint32_t code);
// The four characters (byte 0 first) when all are printable, else "NaLS".
std::string FourCCToStr(std::uint32_t code);

void ByteToNibbles(std::uint8_t b, std::uint8_t& high, std::uint8_t& low);
void ByteToBits(std::uint8_t b, std::uint8_t& Bit7, std::uint8_t& Bit6, std::uint8_t& Bit5,
                std::uint8_t& Bit4, std::uint8_t& Bit3, std::uint8_t& Bit2, std::uint8_t& Bit1,
                std::uint8_t& Bit0);

constexpr std::uint32_t ReverseBytes(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
inline void ReverseBytesInPlace(std::uint32_t& v) { v = ReverseBytes(v); }

// The low 32 bits of the file's size; 0 when it cannot be opened for reading,
// is not a regular file, or (as far as a read lease can tell) is held open
// for writing by any process.
std::int32_t FileSizeOf(const std::string& path);
// The same for a descriptor already open for reading.
std::int32_t FileSizeOfDescriptor(int fd);

// Min(Max(Value, Low), High): High wins when Low > High.
constexpr std::int32_t Clamp(std::int32_t Value, std::int32_t Low, std::int32_t High) {
    const std::int32_t raised = Value < Low ? Low : Value;
    return raised > High ? High : raised;
}

}  // namespace tintora
