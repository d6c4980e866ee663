#pragma once
// Large zero-filled memory straight from the kernel. Fresh anonymous pages
// are zero already, so nothing is cleared twice; pages never touched cost
// nothing, so a block may be asked for larger than it will likely be used;
// and on 2 MiB boundaries the kernel can back a block with huge pages,
// which spares a walk of it most page faults and translation misses.
#include <cstddef>

namespace tintora {

// Raises std::bad_alloc when the kernel refuses. Bytes are rounded up to
// whole huge pages.
void* MapZeroedBlock(std::size_t bytes);
void UnmapZeroedBlock(void* block, std::size_t bytes);

// One such block, released with its owner.
class TZeroedBlock {
public:
    TZeroedBlock() = default;
    explicit TZeroedBlock(std::size_t bytes) : data_(MapZeroedBlock(bytes)), bytes_(bytes) {}
    TZeroedBlock(TZeroedBlock&& other) noexcept : data_(other.data_), bytes_(other.bytes_) {
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    TZeroedBlock& operator=(TZeroedBlock&& other) noexcept {
        if (this != &other) {
            UnmapZeroedBlock(data_, bytes_);
            data_ = other.data_;
            bytes_ = other.bytes_;
            other.data_ = nullptr;
            other.bytes_ = 0;
        }
        return *this;
    }
    ~TZeroedBlock() { UnmapZeroedBlock(data_, bytes_); }

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace tintora
