#pragma once
// Undoes the PNG row filters (None, Sub, Up, Average, Paeth) in place.
//
// Pixels of 3 and 4 bytes, the photo's case, run through SSE2 a pixel at a
// time (each pixel depends on the one before it, so lanes cannot span
// pixels); Up runs 16 bytes at a time; 1- and 2-byte pixels are scalar.
// With TINTORA_NO_SIMD defined the scalar code does everything.
#include <cstddef>
#include <cstdint>

namespace tintora {

// Bytes the row buffers must hold past a row's end: 3-byte pixels are
// loaded and stored as 4 bytes.
inline constexpr std::size_t UnfilterSlack = 16;

// Unfilters row (length bytes, pixels of bpp bytes, 1 to 8) against the
// unfiltered row above it (all zeros for the first row of a pass). False
// when filter is no PNG filter type.
bool UnfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                 std::size_t length, int bpp);

// Two consecutive rows that both have the Paeth filter, the lower one
// against the upper once unfiltered, faster than one after the other where
// the build has SIMD and pixels of 3 or 4 bytes; false, with nothing done,
// elsewhere. length: bytes of each row, at least one pixel.
bool UnfilterTwoPaethRows(std::uint8_t* upper, const std::uint8_t* prior, std::uint8_t* lower,
                          std::size_t length, int bpp);

// The same in plain C++, whatever the build: the reference of the tests.
bool UnfilterRowScalar(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* prior,
                       std::size_t length, int bpp);

}  // namespace tintora
