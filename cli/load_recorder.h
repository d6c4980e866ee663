#pragma once
// Loads a file through the importer and keeps a record of what happened:
// the log lines, every question or notice with the answer given, and how
// the load ended. The window's rule holds unless --yes is given: the first
// question or notice ends the load.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "importer/image_importer.h"
#include "platform/exceptions.h"

namespace tintora::cli {

struct TRecordedLogLine {
    std::string Text;
    bool Em = false;
};

struct TRecordedQuestion {
    std::string Message;
    std::string CodePosition;
    bool CanProceed = false;
    // The answer the reader acted on: a notice is always answered no.
    bool Answer = false;
};

enum class TLoadOutcome { Complete, Refused, Error };

struct TLoadRecord {
    std::string File;
    TLoadOutcome Outcome = TLoadOutcome::Complete;
    std::string ErrorMessage;  // Error only
    bool Unreadable = false;   // Error raised by the file access itself
    std::vector<TRecordedLogLine> Log;
    std::vector<TRecordedQuestion> Questions;
    // The file ended before all it describes was read (the picture is
    // complete all the same, its missing pixels as the reader left them).
    std::optional<TShortRead> ShortRead;
};

struct TLoadSettings {
    bool AnswerYes = false;
    bool DoLog = false;
    // A file that ends early is an error rather than a warning.
    bool Strict = false;
};

// Marks the load as ended by an error; unreadable for a file that could not
// be opened or read (status 4 rather than 5).
void SetError(TLoadRecord& record, const std::string& message, bool unreadable = false);

// Never throws for anything the load raises; the record says how it ended.
// A path that is no regular, readable file ends as unreadable before the
// importer is asked.
TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, const std::string& file,
                         const TLoadSettings& settings);
// The same with the reader for fileType, whatever the file's name.
TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, const std::string& file,
                         const TLoadSettings& settings, std::uint8_t fileType);

// The exit status that the load's outcome calls for.
int ExitStatusOf(const TLoadRecord& record);

// For an input read whole before any picture (a palette, saved results):
// writes the failure, which names its file already, to standard error and
// gives its status: unreadable for input/output errors, any other otherwise.
int ReportInputFailure(const Exception& failure);

// Writes every question and notice, then the reason a load did not
// complete or the warning that the file ended early, to standard error;
// each line names the file once, escaped for a terminal. Standard output
// is flushed first, so that the lines follow what was listed before them.
void ReportToStandardError(const TLoadRecord& record, const TLoadSettings& settings);

}  // namespace tintora::cli
