#include <cstdint>
#include <cstring>

#include "importer/image_importer.h"
#include "importer/png_chunk_walk.h"
#include "platform/byte_file.h"

namespace tintora {

namespace {

constexpr std::uint8_t PngSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

}  // namespace

void TSelvaneImageImporter::LoadPNG(const std::string& FileName) {
    ClearResults();
    TByteFile file(FileName);
    LoadPNG(file);
}

void TSelvaneImageImporter::LoadPNG(TByteFile& file) {
    ClearResults();

    PNGPaletteLoaded = false;
    PNGTransparencyLoaded = false;
    PNGBackgroundLoaded = false;
    PNGRenderingIntent = 255;
    PNGTextCount = 0;

    // Bytes a short file does not deliver stay zero, so they never match.
    std::uint8_t signature[sizeof PngSignature] = {};
    file.BlockRead(signature, sizeof signature);
    Log("PNG signature read.", false);
    if (std::memcmp(signature, PngSignature, sizeof PngSignature) != 0 &&
        !AskToProceed("LoadPNG",
                      "Filen identifierar sig inte som en PNG-bild. Vill du ändå försöka läsa den?",
                      true)) {
        return;
    }

    TPngRead read(*this, file);
    while (ReadChunk(read)) {
    }
    // The walk stops after IEND's header; its data and CRC should follow.
    const std::uint64_t endBytes = std::uint64_t{read.ChunkLength} + 4;
    const std::int64_t left = file.Size() - file.Position();
    if (left >= 0 && static_cast<std::uint64_t>(left) < endBytes) {
        ShortRead =
            TShortRead{TShortReadUnit::PngEndBytes, static_cast<std::uint64_t>(left), endBytes};
    }
    // Only a walk that reached IEND gets here; a refusal has ended the load.
    if (OnPngWalked) OnPngWalked(file);
}

}  // namespace tintora
