#pragma once
// A large fresh block that a decoder fills from its start costs a page fault
// per huge page, taken on the decoder's own thread; on a virtual machine the
// host backs the page then too, and mapping it can take longer than
// filling it. TPagesMappedAhead maps the block's pages on a helper, in
// order from the start, while the owner works: the owner then mostly finds
// its pages mapped, and meets a fault only where it overtakes the helper.
// Mapping changes no byte of the block, so the two never race on its
// contents.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

#include "common/threading.h"

namespace tintora {

// The step mapping ahead goes by: one huge page.
inline constexpr std::size_t kMapAheadStep = std::size_t{2} << 20;

// Maps the whole pages inside [start, start + bytes) for writing, without
// changing a byte; false where the system cannot (the owner's writes then
// fault them in as usual).
bool MapPagesForWriting(void* start, std::size_t bytes) noexcept;

class TPagesMappedAhead {
public:
    // Blocks under this size are left to the owner's faults.
    static constexpr std::size_t MinBytes = std::size_t{8} << 20;

    // Nothing happens for a small block, with threads < 2, where the system
    // cannot map ahead or when no helper can be made.
    TPagesMappedAhead(void* start, std::size_t bytes, unsigned threads) noexcept;
    // Stops the helper where it is and joins it.
    ~TPagesMappedAhead();
    TPagesMappedAhead(const TPagesMappedAhead&) = delete;
    TPagesMappedAhead& operator=(const TPagesMappedAhead&) = delete;

private:
    void MapPages(char* start, std::size_t bytes) noexcept;

    char* start_ = nullptr;
    std::size_t bytes_ = 0;
    std::atomic<bool> stop_{false};
    std::unique_ptr<THelperThreads> helper_;
};

}  // namespace tintora
