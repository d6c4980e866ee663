#pragma once
// Everything the tool prints on standard output goes through one large
// buffer of its own: millions of lines cost a few dozen system calls. The
// buffer is written out in whole lines only, so that a terminal never shows
// half a line that the progress line (on standard error, maybe the same
// terminal) would then wipe, and messages on standard error can be put
// after everything listed before them.
#include <string>

#include "analysis/colour_tally.h"

namespace tintora::cli {

// Makes sure that descriptors 1 and 2 are open, so that no file the tool
// opens later gets one of them and takes the listing or the messages; a
// closed one is taken by /dev/null opened for reading, where every write
// fails as it would have. Call first thing.
void GuardStandardDescriptors();
// Appends to standard output.
void WriteStandardOutput(const char* data, std::size_t size);
inline void WriteStandardOutput(const std::string& text) {
    WriteStandardOutput(text.data(), text.size());
}
TTextSink StandardOutputSink();
// Called between listings. On a terminal it writes every complete line
// held, so that the lines show as they come; on a pipe whose reader has
// gone it finds that out now, rather than when the buffer is full.
void SettleStandardOutput();
// Writes everything held, e.g. before a message on standard error.
void FlushStandardOutput();
// Whether a write to standard output has failed (a full disk, a closed
// pipe): nothing more will be written, and the run should stop.
bool StandardOutputFailed();
// Flushes; false (and a message on standard error) when anything failed.
bool FinishStandardOutput();

}  // namespace tintora::cli
