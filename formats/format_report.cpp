#include "formats/format_report.h"

#include <limits>

#include "platform/exceptions.h"

namespace tintora::formats {

void TFormatReport::Integer(const std::string& key, std::int64_t value) {
    Log.push_back(key + ": " + std::to_string(value));
    TFormatParam param;
    param.ValueKind = TFormatParam::Kind::Integer;
    param.Key = key;
    // Sizes the libraries report fit 32 bits; a count that does not is
    // kept as text rather than cut.
    if (value >= std::numeric_limits<std::int32_t>::min() &&
        value <= std::numeric_limits<std::int32_t>::max()) {
        param.Integer = static_cast<std::int32_t>(value);
    } else {
        param.ValueKind = TFormatParam::Kind::String;
        param.Text = std::to_string(value);
    }
    Params.push_back(std::move(param));
}

void TFormatReport::Text(const std::string& key, const std::string& value) {
    Log.push_back(key + ": " + value);
    TFormatParam param;
    param.Key = key;
    param.Text = value;
    Params.push_back(std::move(param));
}

void TFormatReport::WideSamples(int bits) {
    const std::string value = std::to_string(bits) + "-bit";
    Log.push_back("Samples: " + value + " (counted " +
                  (bits == 16 ? "as stored" : "at 16 bits") +
                  " with --depth 16, reduced to 8 bits without it)");
    TFormatParam param;
    param.Key = "Samples";
    param.Text = value;
    Params.push_back(std::move(param));
}

void FailDecode(const char* format, const std::string& why) {
    throw EConvertError(std::string("cannot decode the ") + format + " data: " + why);
}

}  // namespace tintora::formats
