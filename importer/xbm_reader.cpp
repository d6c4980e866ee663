#include "importer/image_importer.h"
#include "platform/text_line_reader.h"

namespace tintora {

void TSelvaneImageImporter::LoadXBM(const std::string& FileName) {
    ClearResults();
    TTextLineReader file(FileName);
}

}  // namespace tintora
