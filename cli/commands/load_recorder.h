#pragma once
// How the tool reports a load: its exit status and the lines on standard
// error. What happened is recorded by the loading library.
#include <string>

#include "load/load_record.h"
#include "platform/exceptions.h"

namespace tintora::cli {

using load::RecordFailures;
using load::SetError;
using load::TLoadOutcome;
using load::TLoadRecord;
using load::TLoadSettings;
using load::TRecordedLogLine;
using load::TRecordedQuestion;

// The exit status that the load's outcome calls for.
int ExitStatusOf(const TLoadRecord& record);

// For an input read whole before any picture (a palette, saved results):
// writes the failure, which names its file already, to standard error and
// gives its status: unreadable for input/output errors, any other otherwise.
int ReportInputFailure(const Exception& failure);

// A note about a file that was read whole, which changes no status:
// "tintora-cli: FILE: note: text" on standard error, after what standard
// output holds so far.
void ReportNote(const std::string& file, const std::string& text);

// Why a load that did not complete ended, in the words of the last line
// standard error gives it after the file's name; empty for a complete one.
std::string FailureText(const TLoadRecord& record, const TLoadSettings& settings);

// Writes every question and notice, then the reason a load did not
// complete or the warning that the file ended early, to standard error;
// each line names the file once, escaped for a terminal. Standard output
// is flushed first, so that the lines follow what was listed before them.
void ReportToStandardError(const TLoadRecord& record, const TLoadSettings& settings);

}  // namespace tintora::cli
