#pragma once
// The rows of a class-by-file table kept aside while a set is read: the
// table's columns are the colours of the whole set, which are known only
// once its last file has been read, so each file's counts wait in a
// temporary file (sparse: its name and a place and a count per colour it
// holds) and are read back in order when the table is written. Memory then
// grows with the set's colours, not its files. The file is unlinked as soon
// as it is made (in $TMPDIR, else /tmp): nothing is left behind however
// the run ends.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace tintora::cli {

struct TMatrixCell {
    std::uint32_t Place;  // the colour's class (TClassTable)
    std::uint64_t Count;
};

class TMatrixSpool {
public:
    // Raises Exception when no temporary file can be made.
    TMatrixSpool();
    ~TMatrixSpool();
    TMatrixSpool(const TMatrixSpool&) = delete;
    TMatrixSpool& operator=(const TMatrixSpool&) = delete;

    // One file's row; raises Exception when it cannot be written.
    void Append(const std::string& file, const std::vector<TMatrixCell>& cells);
    // Every row in the order appended; raises Exception when the rows
    // cannot be read back whole.
    void ReadBack(const std::function<void(const std::string& file,
                                           const std::vector<TMatrixCell>& cells)>& row);

private:
    void Write(const void* bytes, std::size_t size);
    void Read(void* bytes, std::size_t size);
    std::FILE* file_ = nullptr;
    std::string where_;  // the folder, for messages
    std::uint64_t rows_ = 0;
};

}  // namespace tintora::cli
