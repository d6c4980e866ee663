#pragma once
// Reads an 8-bit text file line by line. A line ends at LF or CR LF; a byte
// 26 (Ctrl-Z) ends the file. The bytes are handed on unconverted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_file.h"

namespace tintora {

class TTextLineReader {
public:
    // Opens the file by its path.
    explicit TTextLineReader(const std::string& path);
    // Reads a file already open, from where it stands; the file must outlive
    // the reader.
    explicit TTextLineReader(TByteFile& file);
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    bool AtEnd();
    // Reads the next line without its line end; false at the end of the file.
    bool ReadLine(std::string& line);

private:
    // The next byte, or -1 at the end of the file.
    int NextByte();
    int PeekByte();

    TByteFile own_;
    TByteFile& file_;
    std::uint8_t buffer_[4096];
    std::size_t filled_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};

}  // namespace tintora
