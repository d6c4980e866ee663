#pragma once
// A colour's nearest name (--names) as each format writes it:
// text "red (exact)" or "red (0.42)", the distance ΔE_OK × 100 with two
// decimals; CSV the columns name,name_hex,name_distance,name_exact; JSON
// a member "named": {"list", "name", "hex", "distance", "exact"}.
#include <string>

#include "analysis/near/colour_names.h"

namespace tintora::cli {

std::string NameText(const near::TNearestName& nearest);

inline constexpr const char* kCsvNameHeader = ",name,name_hex,name_distance,name_exact";
// ",name,#RRGGBB,0.42,false", the leading comma included.
std::string CsvNameFields(const near::TNearestName& nearest);

// `, "named": {...}`, the leading comma included.
std::string JsonNamedMember(near::TNameList list, const near::TNearestName& nearest);

}  // namespace tintora::cli
