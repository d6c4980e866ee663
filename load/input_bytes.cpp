/*
 * Brings an input into one contiguous run of bytes. Memory a source already holds is viewed in
 * place; otherwise the size is checked and charged before anything is read. A stream has no size
 * to check first, so it is read block by block with the check after each one, and both reading
 * paths refuse through CheckInputSize.
 */
#include "load/input_bytes.h"

#include <algorithm>

#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::load {

void CheckInputSize(std::int64_t size, const std::string& name, const TLoadLimits& limits,
                    bool atLeast) {
    if (size > limits.MaxInputBytes) {
        // For a stream, size is merely where the last block ended, so the message gives the limit
        // instead.
        throw EOutOfMemory(name + " has " + std::string(atLeast ? "more than " : "") +
                           std::to_string(atLeast ? limits.MaxInputBytes : size) +
                           " bytes, over the input limit of " +
                           std::to_string(limits.MaxInputBytes) + " bytes");
    }
}

TInputBytes::TInputBytes(const TByteFile& source, const TLoadLimits& limits,
                         TMemoryBudget& budget) {
    const std::int64_t size = source.Size();
    if (const std::uint8_t* memory = source.MemoryBytes()) {
        bytes_ = {memory, static_cast<std::size_t>(size)};
        return;
    }
    CheckInputSize(size, "\"" + source.Path() + "\"", limits);
    charge_ = TBudgetCharge(budget, size, "holding the file's " + std::to_string(size) + " bytes");
    held_.resize(static_cast<std::size_t>(size));
    // A file that shrank while being read is taken as what is left; one
    // that grew, as it was when measured.
    held_.resize(source.ReadAt(0, held_.data(), held_.size()));
    // Taken after the last resize, so the view covers just the bytes that were read.
    bytes_ = held_;
}

std::vector<std::uint8_t> ReadWholeStream(int fd, const std::string& name,
                                          const TLoadLimits& limits) {
    std::vector<std::uint8_t> bytes;
    std::size_t block = std::size_t{1} << 16;
    for (;;) {
        const std::size_t start = bytes.size();
        bytes.resize(start + block);
        const std::size_t got = ReadUpTo(fd, bytes.data() + start, block, name);
        bytes.resize(start + got);
        CheckInputSize(static_cast<std::int64_t>(bytes.size()), name, limits, true);
        // A block left unfilled marks the end: a stream of exactly 65,536 bytes fills the first
        // block and ends on a second read of 0.
        if (got < block) return bytes;
        block = std::min<std::size_t>(block * 2, std::size_t{1} << 24);
    }
}

}  // namespace tintora::load
