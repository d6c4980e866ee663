#pragma once
// The exception family every layer raises. EAbort is the silent one: the
// window and the command-line tool end the current action without a message.
#include <stdexcept>
#include <string>

namespace tintora {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class ERangeError : public Exception {
public:
    explicit ERangeError(const std::string& message = "Range check error") : Exception(message) {}
};

class EInOutError : public Exception {
public:
    explicit EInOutError(const std::string& message) : Exception(message) {}
};

class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& message) : Exception(message) {}
};

class EZeroDivide : public Exception {
public:
    explicit EZeroDivide(const std::string& message = "Floating point division by zero")
        : Exception(message) {}
};

class EOutOfMemory : public Exception {
public:
    explicit EOutOfMemory(const std::string& message = "Out of memory") : Exception(message) {}
};

}  // namespace tintora
