#pragma once
// Reads from a descriptor the way every reader here wants it: a read that
// a signal interrupts is retried, and a failure raises EInOutError naming
// what was read.
#include <cstddef>
#include <string>

namespace tintora {

// Reads until count bytes are in or the input ends; answers how many came.
std::size_t ReadUpTo(int fd, void* buffer, std::size_t count, const std::string& shownName);

}  // namespace tintora
