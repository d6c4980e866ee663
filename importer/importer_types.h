#pragma once
// The importer's reporting protocol: callbacks, the parameter list and the
// file-type code.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tintora {

// Receives one log line; em is the reader's emphasis flag.
using TLogRecieverEvent = std::function<void(const std::string& LogItem, bool em)>;
// Receives one question or notice; the handler sets TryProceed.
using TErrorRecieverEvent = std::function<void(const std::string& ErrorMessage, bool CanTryProceed,
                                               bool& TryProceed, const std::string& CodePosID)>;

enum TValueKind : std::uint8_t { vkString = 0, vkInteger = 1, vkReal = 2 };

struct TKeyValSIR {
    TValueKind Kind = vkString;
    std::string Key;
    std::string StrVal;
    std::int32_t IntVal = 0;
    double RealVal = 0;
};

// Named parameters in the order found; keys may repeat.
using TImageParamData = std::vector<TKeyValSIR>;

enum TImageFileType : std::uint8_t { iftBMP = 0, iftPNG = 1, iftXBM = 2 };

// Two 8-bit strings (kept as the file's bytes, Latin-1).
struct TKeyValA {
    std::string Key;
    std::string Value;
};

}  // namespace tintora
