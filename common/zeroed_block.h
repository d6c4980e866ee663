#pragma once
// Zero-filled memory. A large block comes straight from the kernel: fresh
// anonymous pages are zero already, so nothing is cleared twice; pages never
// touched cost nothing, so a block may be asked for larger than it will
// likely be used; and on 2 MiB boundaries the kernel can back a block with
// huge pages, which spares a walk of it most page faults and translation
// misses. A small block comes from the heap, where a whole huge page for a
// few bytes would cost more than it saves.
#include <cstddef>

namespace tintora {

// From this size on, blocks come from the kernel.
inline constexpr std::size_t kKernelBlockBytes = std::size_t{1} << 20;

// nullptr for 0 bytes; raises std::bad_alloc when refused. A block must be
// released with the size it was obtained with.
void* ObtainZeroedBlock(std::size_t bytes);
void ReleaseZeroedBlock(void* block, std::size_t bytes) noexcept;

// For memory from elsewhere (a vector, a string) about to be written whole:
// the kernel is asked for huge pages where the range spans them, and the
// 4 KiB pages at its ends are mapped in one call beforehand, where a fault
// each would cost many times more. Ranges under kKernelBlockBytes are left
// as they are. Only advice: nothing changes where the kernel declines.
void PrepareForWriting(void* start, std::size_t bytes) noexcept;

// One block, released with its owner.
class TZeroedBlock {
public:
    TZeroedBlock() = default;
    explicit TZeroedBlock(std::size_t bytes) : data_(ObtainZeroedBlock(bytes)), bytes_(bytes) {}
    TZeroedBlock(TZeroedBlock&& other) noexcept : data_(other.data_), bytes_(other.bytes_) {
        other.data_ = nullptr;
        other.bytes_ = 0;
    }
    TZeroedBlock& operator=(TZeroedBlock&& other) noexcept {
        if (this != &other) {
            ReleaseZeroedBlock(data_, bytes_);
            data_ = other.data_;
            bytes_ = other.bytes_;
            other.data_ = nullptr;
            other.bytes_ = 0;
        }
        return *this;
    }
    ~TZeroedBlock() { ReleaseZeroedBlock(data_, bytes_); }

    void* data() const { return data_; }
    std::size_t size() const { return bytes_; }

private:
    void* data_ = nullptr;
    std::size_t bytes_ = 0;
};

}  // namespace tintora
