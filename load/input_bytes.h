#pragma once
// A whole input in memory, as the libraries read it. Bytes that are in
// memory already are seen in place; a descriptor's are read once, after
// its size has been checked against the input limit and charged to the
// load's budget, so that a huge file costs nothing before it is refused.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/load_limits.h"
#include "platform/byte_file.h"

namespace tintora::load {

class TInputBytes {
public:
    // Raises EOutOfMemory naming the limit when the input is larger than
    // limits allow, EInOutError when it cannot be read.
    TInputBytes(const TByteFile& source, const TLoadLimits& limits, TMemoryBudget& budget);

    std::span<const std::uint8_t> Bytes() const { return bytes_; }

private:
    TBudgetCharge charge_;
    std::vector<std::uint8_t> held_;
    std::span<const std::uint8_t> bytes_;
};

// Refuses an input of size bytes when it is over the limit; name says what
// it is ("\"photo.jpg\"", "standard input");
// atLeast for an input still being read, whose size is not known yet.
void CheckInputSize(std::int64_t size, const std::string& name, const TLoadLimits& limits,
                    bool atLeast = false);

// Reads a descriptor of unknown size (a pipe) to its end, refusing it as
// soon as it passes the input limit; what was read is charged to budget by
// the caller.
std::vector<std::uint8_t> ReadWholeStream(int fd, const std::string& name,
                                          const TLoadLimits& limits);

}  // namespace tintora::load
