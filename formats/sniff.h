#pragma once
// The one decision of what a file is: its first bytes, never its name.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tintora::formats {

enum class TContentFormat : std::uint8_t { Unknown, Bmp, Png, Xbm, Jpeg, Gif, WebP, Tiff };

// How many leading bytes the decision may look at; an X bitmap's first
// definition may follow a comment of some lines.
inline constexpr std::size_t kSniffBytes = 4096;

TContentFormat SniffContent(const std::uint8_t* bytes, std::size_t size);

// "BMP", "PNG", ... ; "unknown" for Unknown.
const char* ContentFormatName(TContentFormat format);

// The formats read, for a message about a file that is none of them.
inline constexpr const char* kFormatsRead = "BMP, PNG, XBM, JPEG, GIF, WebP and TIFF";

// Formats whose pixels may carry transparency (PNG alpha or tRNS, GIF's
// transparent index, WebP, TIFF's alpha sample). The others' pixels are
// all opaque, whatever their pixel words hold.
bool MayCarryTransparency(TContentFormat format);

}  // namespace tintora::formats
