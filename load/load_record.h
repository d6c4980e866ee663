#pragma once
// What happened while a picture was loaded: the log lines, every question
// or notice with the answer given, and how the load ended. The window's
// rule holds unless the caller answers yes: the first question or notice
// ends the load.
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "importer/image_importer.h"
#include "importer/short_read.h"
#include "platform/byte_file.h"
#include "platform/exceptions.h"

namespace tintora::load {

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
// be opened or read (status 4 rather than 5). The first error recorded
// stays: a later one is a consequence of it.
void SetError(TLoadRecord& record, const std::string& message, bool unreadable = false);

// Runs work and records how anything it raises ended the load: a question
// answered no (EAbort) as a refusal, the file's own access as unreadable,
// anything else as an error; the record keeps the first error.
template <typename Work>
void RecordFailures(TLoadRecord& record, const Work& work) {
    try {
        work();
    } catch (const EAbort&) {
        if (record.Outcome == TLoadOutcome::Complete) record.Outcome = TLoadOutcome::Refused;
    } catch (const EInOutError& e) {
        SetError(record, e.what(), true);
    } catch (const std::bad_alloc&) {
        SetError(record, "Out of memory", false);
    } catch (const std::exception& e) {
        SetError(record, e.what(), false);
    }
}

// Reads an open file through the importer with the reader for fileType,
// whatever its name, and records what happened. Never throws for anything
// the load raises; the record says how it ended.
TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, TByteFile& source,
                         const TLoadSettings& settings, std::uint8_t fileType);

}  // namespace tintora::load
