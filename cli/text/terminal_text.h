#pragma once
// Text from outside (file names, what the importer found in a file) bound
// for a terminal or a line-based listing: control characters, which could
// move the cursor, recolour the screen or break a line in two, are written
// as escapes instead.
#include <string>
#include <string_view>

namespace tintora::cli {

// Backslash becomes \\, line feed \n, carriage return \r, tab \t; other
// control characters (U+0000-001F, U+007F-009F) and bytes that are not
// part of valid UTF-8 become \xNN, one per byte. Everything else, valid
// UTF-8 included, stays: the result is one line, and the bytes can be
// read back from it.
std::string EscapeControls(std::string_view bytes);

}  // namespace tintora::cli
