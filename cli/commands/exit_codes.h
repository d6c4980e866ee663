#pragma once
// Exit statuses of tintora-cli, fixed so that scripts can trust them.

namespace tintora::cli {

inline constexpr int kExitDone = 0;
// check: a picture holds a colour outside the allowed set.
inline constexpr int kExitStrayColour = 1;
inline constexpr int kExitUsage = 2;
// A question or notice ended the load (or, with --yes, no reader took the file).
inline constexpr int kExitRefused = 3;
// The file could not be opened or read.
inline constexpr int kExitUnreadable = 4;
// Anything else: a size over the ceiling, a conversion error, no memory.
inline constexpr int kExitOtherError = 5;

}  // namespace tintora::cli
