#pragma once
// Whole files and lists read as text: the allowed-colour files, file lists
// and standard input, none of which is read in parts.
#include <string>

namespace tintora::cli {

// Everything the open descriptor fd delivers up to its end; raises
// EInOutError naming shownName when a read fails. fd stays open.
std::string ReadToEnd(int fd, const std::string& shownName);

// Closes a descriptor however the scope is left.
class TDescriptorCloser {
public:
    explicit TDescriptorCloser(int fd) : fd_(fd) {}
    ~TDescriptorCloser();
    TDescriptorCloser(const TDescriptorCloser&) = delete;
    TDescriptorCloser& operator=(const TDescriptorCloser&) = delete;

private:
    int fd_;
};

}  // namespace tintora::cli
