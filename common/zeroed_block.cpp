#include "common/zeroed_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace tintora {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* MapZeroedBlock(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    const std::size_t size = Rounded(bytes);
    // Over-ask by one huge page and trim both ends to land on a boundary.
    const std::size_t asked = size + kHugePage;
    void* mapped =
        ::mmap(nullptr, asked, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    const std::uintptr_t tail = aligned + size;
    const std::uintptr_t mappedEnd = start + asked;
    if (mappedEnd > tail) ::munmap(reinterpret_cast<void*>(tail), mappedEnd - tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
}

void UnmapZeroedBlock(void* block, std::size_t bytes) {
    if (block != nullptr) ::munmap(block, Rounded(bytes));
}

}  // namespace tintora
