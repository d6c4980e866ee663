#include "common/zeroed_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

namespace tintora {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Rounded up to whole huge pages.
void* MapZeroedBlock(std::size_t bytes) {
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

}  // namespace

void* ObtainZeroedBlock(std::size_t bytes) {
    if (bytes == 0) return nullptr;
    if (bytes >= kKernelBlockBytes) return MapZeroedBlock(bytes);
    void* block = std::calloc(bytes, 1);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void ReleaseZeroedBlock(void* block, std::size_t bytes) noexcept {
    if (block == nullptr) return;
    if (bytes >= kKernelBlockBytes) {
        ::munmap(block, Rounded(bytes));
    } else {
        std::free(block);
    }
}

void PrepareForWriting(void* start, std::size_t bytes) noexcept {
    if (bytes < kKernelBlockBytes) return;
    constexpr std::uintptr_t kPage = 4096;
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t last = first + bytes;
    const std::uintptr_t hugeFrom = (first + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    const std::uintptr_t hugeTo = last & ~(std::uintptr_t{kHugePage} - 1);
    auto advise = [](std::uintptr_t from, std::uintptr_t to, int advice) {
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, advice);
    };
#ifdef MADV_HUGEPAGE
    advise(hugeFrom, hugeTo, MADV_HUGEPAGE);
#endif
#ifdef MADV_POPULATE_WRITE
    // The pages around the huge ones, whole: a page holding part of the
    // range is in a writable mapping of this process, and mapping it early
    // changes nothing but when.
    const std::uintptr_t pageFrom = first & ~(kPage - 1);
    const std::uintptr_t pageTo = (last + kPage - 1) & ~(kPage - 1);
    if (hugeTo > hugeFrom) {
        advise(pageFrom, hugeFrom, MADV_POPULATE_WRITE);
        advise(hugeTo, pageTo, MADV_POPULATE_WRITE);
    } else {
        advise(pageFrom, pageTo, MADV_POPULATE_WRITE);
    }
#endif
}

}  // namespace tintora
