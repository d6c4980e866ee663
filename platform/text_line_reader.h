#pragma once
// Reads an 8-bit text file line by line. A line ends at LF or CR LF; a byte
// 26 (Ctrl-Z) ends the file. The bytes are handed on unconverted.
#include <cstdio>
#include <string>

namespace tintora {

class TTextLineReader {
public:
    explicit TTextLineReader(const std::string& path);
    ~TTextLineReader();
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    bool AtEnd();
    // Reads the next line without its line end; false at the end of the file.
    bool ReadLine(std::string& line);

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    bool ended_ = false;
};

}  // namespace tintora
