#pragma once
// PNG records as the importer keeps them: packed in the file's layout, with
// the multi-byte integers converted to host order where the readers say so.
#include <cstdint>

namespace tintora {

#pragma pack(push, 1)
struct TPNGHeader {
    std::uint32_t Width;
    std::uint32_t Height;
    std::uint8_t BitDepth;
    std::uint8_t ColourType;
    std::uint8_t CompressionMethod;
    std::uint8_t FilterMethod;
    std::uint8_t InterlaceMethod;
};

struct TPNGRGBEntry {
    std::uint8_t Red;
    std::uint8_t Green;
    std::uint8_t Blue;
};

// Samples of tRNS and bKGD, each two raw bytes (big-endian as stored).
struct TPNGSample {
    std::uint8_t Bytes[2];
};

struct TPNGRGBSamples {
    TPNGSample Red;
    TPNGSample Green;
    TPNGSample Blue;
};

struct TPNGChromaticities {
    std::uint32_t WhiteX;
    std::uint32_t WhiteY;
    std::uint32_t RedX;
    std::uint32_t RedY;
    std::uint32_t GreenX;
    std::uint32_t GreenY;
    std::uint32_t BlueX;
    std::uint32_t BlueY;
};

struct TPNGPhysDims {
    std::uint32_t PixelsPerUnitX;
    std::uint32_t PixelsPerUnitY;
    std::uint8_t UnitSpecifier;
};

struct TPNGTime {
    std::uint8_t Year[2];  // raw big-endian
    std::uint8_t Month;
    std::uint8_t Day;
    std::uint8_t Hour;
    std::uint8_t Minute;
    std::uint8_t Second;
};
#pragma pack(pop)

static_assert(sizeof(TPNGHeader) == 13);
static_assert(sizeof(TPNGRGBEntry) == 3);
static_assert(sizeof(TPNGRGBSamples) == 6);
static_assert(sizeof(TPNGChromaticities) == 32);
static_assert(sizeof(TPNGPhysDims) == 9);
static_assert(sizeof(TPNGTime) == 7);

}  // namespace tintora
