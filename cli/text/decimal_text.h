#pragma once
// Reals written for scripts: fixed decimals with a full stop, whatever the
// user's locale (the tool sets LC_NUMERIC for the window's texts).
#include <string>

namespace tintora::cli {

// value with `places` decimals, rounded to nearest ("2.50", "0.368421").
std::string FixedDecimal(double value, int places);

}  // namespace tintora::cli
