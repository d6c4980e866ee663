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
// Folders or lists were given, and no picture was counted or checked (and
// none failed): a gate that looked at nothing must not pass. --allow-empty
// makes such a run a success with an empty result.
inline constexpr int kExitNothingCounted = 6;
// check: stray colours were found, and some file could not be checked;
// neither hides the other.
inline constexpr int kExitStraysAndFailures = 7;

}  // namespace tintora::cli
