#pragma once
// Numbers written as text, for people and scripts alike: reals with fixed
// decimals and a full stop whatever the user's locale (the tool sets
// LC_NUMERIC for the window's texts), and counts with their word.
#include <cstdint>
#include <string>

namespace tintora::cli {

// value with `places` decimals, rounded to nearest ("2.50", "0.368421").
std::string FixedDecimal(double value, int places);

// part / total as a fraction with six decimals ("0.368421"); 0 for a total
// of 0.
std::string ShareFraction(std::uint64_t part, std::uint64_t total);

// "1 pixel", "2 pixels".
std::string Counted(std::uint64_t n, const char* one, const char* many);

}  // namespace tintora::cli
