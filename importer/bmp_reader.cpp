#include "importer/image_importer.h"
#include "platform/byte_file.h"

namespace tintora {

void TSelvaneImageImporter::ReadBMP(const std::string& FileName) {
    ClearResults();
    TByteFile file(FileName);
}

}  // namespace tintora
