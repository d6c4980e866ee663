#pragma once
// One handler per recognised PNG chunk type. Each starts at the chunk's data
// and leaves the file after the chunk's CRC (or where a fixed layout read on
// after a size question leaves it), or ends the read by a refused question.
#include <cstddef>
#include <cstdint>
#include <string>

#include "importer/png_chunk_walk.h"
#include "importer/png_structs.h"

namespace tintora {

// Runs the handler of kind (1 to 3 and 5 to 18).
void HandleChunk(TPngRead& read, std::uint8_t kind);

void HandleIHDR(TPngRead& read);
void HandlePLTE(TPngRead& read);
void HandleIDAT(TPngRead& read);
void HandleTRNS(TPngRead& read);
void HandleCHRM(TPngRead& read);
void HandleGAMA(TPngRead& read);
void HandleICCP(TPngRead& read);
void HandleSBIT(TPngRead& read);
void HandleSRGB(TPngRead& read);
void HandleTEXT(TPngRead& read);
void HandleZTXT(TPngRead& read);
void HandleITXT(TPngRead& read);
void HandleBKGD(TPngRead& read);
void HandleHIST(TPngRead& read);
void HandlePHYS(TPngRead& read);
void HandleSPLT(TPngRead& read);
void HandleTIME(TPngRead& read);

// The PNG standard's table of bit depths allowed per colour type.
bool IsBitDepthCompatible(TPNGHeader Header);
// The kept text of a tEXt chunk: the bytes as Latin-1, at most 255 of them.
std::string TextBytesToString(const std::uint8_t* Bytes, std::size_t Count);
// "Unknown" for the undefined types, 7 and above included.
std::string ColourTypeName(std::uint8_t ColourType);
// "Unknown" for an intent of 4 or more.
std::string RenderingIntentName(std::uint8_t RenderingIntent);

// Keywords and texts alike: at most TextBufferSize bytes are read, at most
// MaxKeptTextLength characters kept, the rest is skipped.
inline constexpr std::size_t MaxKeptTextLength = 255;
inline constexpr std::size_t TextBufferSize = 32768;
inline constexpr std::size_t MaxStoredTexts = 128;

}  // namespace tintora
