#pragma once
// The name lists, as make_name_tables writes them at build time from
// data/names/ into name_tables.cpp in the build folder.
#include <cstddef>

#include "analysis/near/colour_names.h"

namespace tintora::near {

extern const TNamedColour kCssNames[148];
extern const TNamedColour kX11Names[753];
extern const TNamedColour kXkcdNames[949];

}  // namespace tintora::near
