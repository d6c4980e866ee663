#include "cli/results/matrix_spool.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// A record: the name's length and bytes, the cells' number, then each
// cell's place and count, all in the machine's own order (the file never
// leaves this process).
std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

TMatrixSpool::TMatrixSpool() : where_(TemporaryFolder()) {
    std::string pattern = where_ + "/tintora-matrix-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        throw Exception("cannot make a temporary file in " + where_ +
                        " for the matrix's rows: " + std::strerror(errno));
    }
    ::unlink(pattern.c_str());
    file_ = ::fdopen(fd, "w+b");
    if (file_ == nullptr) {
        const int error = errno;
        ::close(fd);
        throw Exception("cannot use a temporary file in " + where_ +
                        " for the matrix's rows: " + std::strerror(error));
    }
}

TMatrixSpool::~TMatrixSpool() {
    if (file_ != nullptr) std::fclose(file_);
}

void TMatrixSpool::Write(const void* bytes, std::size_t size) {
    if (size != 0 && std::fwrite(bytes, 1, size, file_) != size) {
        throw Exception("cannot write the matrix's rows to a temporary file in " + where_ + ": " +
                        std::strerror(errno));
    }
}

void TMatrixSpool::Read(void* bytes, std::size_t size) {
    if (size != 0 && std::fread(bytes, 1, size, file_) != size) {
        throw Exception("cannot read the matrix's rows back from a temporary file in " + where_ +
                        (std::ferror(file_) ? std::string(": ") + std::strerror(errno)
                                            : std::string(": it is shorter")));
    }
}

void TMatrixSpool::Append(const std::string& file, const std::vector<TMatrixCell>& cells) {
    const std::uint64_t nameBytes = file.size();
    const std::uint64_t count = cells.size();
    Write(&nameBytes, sizeof nameBytes);
    Write(file.data(), file.size());
    Write(&count, sizeof count);
    for (const TMatrixCell& cell : cells) {
        Write(&cell.Place, sizeof cell.Place);
        Write(&cell.Count, sizeof cell.Count);
    }
    ++rows_;
}

void TMatrixSpool::ReadBack(const std::function<void(const std::string& file,
                                                     const std::vector<TMatrixCell>& cells)>& row) {
    // A full disk may show only when the last bytes leave the buffer.
    if (std::fflush(file_) != 0) {
        throw Exception("cannot write the matrix's rows to a temporary file in " + where_ + ": " +
                        std::strerror(errno));
    }
    std::rewind(file_);
    std::string file;
    std::vector<TMatrixCell> cells;
    for (std::uint64_t r = 0; r < rows_; ++r) {
        std::uint64_t nameBytes = 0;
        std::uint64_t count = 0;
        Read(&nameBytes, sizeof nameBytes);
        file.resize(nameBytes);
        Read(file.data(), file.size());
        Read(&count, sizeof count);
        cells.resize(count);
        for (TMatrixCell& cell : cells) {
            Read(&cell.Place, sizeof cell.Place);
            Read(&cell.Count, sizeof cell.Count);
        }
        row(file, cells);
    }
}

}  // namespace tintora::cli
