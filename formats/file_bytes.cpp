#include "formats/file_bytes.h"

#include "platform/byte_file.h"

namespace tintora::formats {

TFileBytes ReadFileBytes(const std::string& path) {
    TByteFile file(path);
    TFileBytes bytes;
    bytes.Name = path;
    const std::int64_t size = file.Size();
    bytes.Bytes.resize(static_cast<std::size_t>(size > 0 ? size : 0));
    std::size_t got = file.BlockRead(bytes.Bytes.data(), bytes.Bytes.size());
    // A file that grew while being read is taken as it was when measured;
    // one that shrank as what is left.
    bytes.Bytes.resize(got);
    return bytes;
}

}  // namespace tintora::formats
