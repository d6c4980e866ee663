/*
 * Runs one load through the importer, turns whatever happens into a record, and turns that record
 * into an exit status and lines on standard error. Load checks the path, ties the importer's
 * callbacks to the record, runs the reader with its exceptions caught, and only then judges the
 * questions and a short read. The outcome starts as Complete, and those last checks touch it only
 * while it still is, so the first reason for a failure is the one reported.
 */
#include "cli/load_recorder.h"

#include <cstdio>
#include <new>

#include "cli/exit_codes.h"
#include "cli/file_access.h"
#include "cli/importer_messages.h"
#include "cli/load_messages.h"
#include "cli/standard_output.h"
#include "cli/terminal_text.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

void WireCallbacks(TSelvaneImageImporter& importer, TLoadRecord& record,
                   const TLoadSettings& settings) {
    importer.DoLog = settings.DoLog;
    importer.OnLogItem = [&record](const std::string& text, bool em) {
        record.Log.push_back({text, em});
    };
    importer.OnError = [&record, answerYes = settings.AnswerYes](const std::string& message,
                                                                 bool canProceed, bool& tryProceed,
                                                                 const std::string& codePosition) {
        // The reader is told yes even for a notice, while the record stores canProceed &&
        // answerYes, which is no for a notice.
        tryProceed = answerYes;
        // Recorded before the throw below, so the question that ends a load is still there to
        // report.
        record.Questions.push_back({message, codePosition, canProceed, canProceed && answerYes});
        // As in the window: without a yes, the first question or notice ends the load.
        if (!answerYes) throw EAbort();
    };
}

void LoadThroughImporter(TSelvaneImageImporter& importer, TLoadRecord& record,
                         std::optional<std::uint8_t> fileType) {
    try {
        if (fileType) {
            importer.LoadImage(record.File, *fileType);
        } else if (importer.LoadImage(record.File) == -1) {
            // No reader took the file (its type is unknown), even with --yes.
            record.Outcome = TLoadOutcome::Refused;
        }
    } catch (const EAbort&) {
        // Raised by OnError when there is no --yes, or by the reader on its own; in the second
        // case the record may hold no question at all.
        record.Outcome = TLoadOutcome::Refused;
    } catch (const EInOutError& e) {
        SetError(record, e.what(), true);
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, so that the user reads plain words
        // instead of the library's what().
        SetError(record, "Out of memory", false);
    } catch (const std::exception& e) {
        SetError(record, e.what(), false);
    }
}

// The question or notice as the importer gave it, with an English rendering
// in front where the table has one.
std::string ReadableMessage(const std::string& message) {
    // The table is asked with the raw message; escaping is only for what gets printed.
    const std::string escaped = EscapeControls(message);
    const auto english = EnglishRendering(message);
    if (!english) return escaped;
    return EscapeControls(*english) + " (reported as \"" + escaped + "\")";
}

TLoadRecord Load(TSelvaneImageImporter& importer, const std::string& file,
                 const TLoadSettings& settings, std::optional<std::uint8_t> fileType) {
    TLoadRecord record;
    record.File = file;
    // Returns before the importer is touched, so neither its callbacks nor its ShortRead play a
    // part in this record.
    if (const auto reason = UnopenableBecause(file)) {
        SetError(record, *reason, true);
        return record;
    }
    WireCallbacks(importer, record, settings);
    LoadThroughImporter(importer, record, fileType);
    // A notice that the reader passes over (a compression it cannot decode)
    // leaves a picture that is not the file's: that load is no success.
    if (record.Outcome == TLoadOutcome::Complete) {
        // Questions answered yes leave the load Complete; a single notice among them is enough to
        // make it Refused.
        for (const TRecordedQuestion& q : record.Questions) {
            if (!q.CanProceed) record.Outcome = TLoadOutcome::Refused;
        }
    }
    record.ShortRead = importer.ShortRead;
    // With Strict a short read becomes an error that is not marked unreadable: the file did open,
    // so the status is kExitOtherError. A refusal or an earlier error keeps its own reason.
    if (record.Outcome == TLoadOutcome::Complete && record.ShortRead && settings.Strict) {
        SetError(record, ShortReadText(*record.ShortRead), false);
    }
    // The callbacks refer to the local record, so they must not stay in the importer, which
    // outlives this call.
    importer.OnLogItem = nullptr;
    importer.OnError = nullptr;
    return record;
}

}  // namespace

void SetError(TLoadRecord& record, const std::string& message, bool unreadable) {
    record.Outcome = TLoadOutcome::Error;
    record.ErrorMessage = message;
    record.Unreadable = unreadable;
}

TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, const std::string& file,
                         const TLoadSettings& settings) {
    return Load(importer, file, settings, std::nullopt);
}

TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, const std::string& file,
                         const TLoadSettings& settings, std::uint8_t fileType) {
    return Load(importer, file, settings, fileType);
}

int ExitStatusOf(const TLoadRecord& record) {
    switch (record.Outcome) {
        case TLoadOutcome::Complete:
            return kExitDone;
        case TLoadOutcome::Refused:
            return kExitRefused;
        case TLoadOutcome::Error:
            break;
    }
    // Only an Error gets here; Unreadable separates a failed file access from the rest.
    return record.Unreadable ? kExitUnreadable : kExitOtherError;
}

void ReportToStandardError(const TLoadRecord& record, const TLoadSettings& settings) {
    // Under Strict the outcome is already Error, so a short read is never reported both as warning
    // and as error.
    const bool warns = record.Outcome == TLoadOutcome::Complete && record.ShortRead;
    if (record.Questions.empty() && record.Outcome == TLoadOutcome::Complete && !warns) return;
    FlushStandardOutput();
    const std::string name = EscapeControls(record.File);
    const char* file = name.c_str();
    for (const TRecordedQuestion& q : record.Questions) {
        const char* kind = q.CanProceed ? "question" : "notice";
        const std::string position = EscapeControls(q.CodePosition);
        const std::string message = ReadableMessage(q.Message);
        if (settings.AnswerYes && q.CanProceed) {
            std::fprintf(stderr, "tintora-cli: %s: %s at %s, answered yes: %s\n", file, kind,
                         position.c_str(), message.c_str());
        } else if (settings.AnswerYes) {
            // A notice under --yes: it is listed without "answered yes", since that answer was not
            // open to it.
            std::fprintf(stderr, "tintora-cli: %s: %s at %s: %s\n", file, kind, position.c_str(),
                         message.c_str());
        } else {
            // Without --yes the question itself ended the load, so this line already gives the
            // refusal and no closing line follows.
            std::fprintf(stderr, "tintora-cli: %s: load refused by a %s at %s: %s\n", file, kind,
                         position.c_str(), message.c_str());
        }
    }
    if (record.Outcome == TLoadOutcome::Refused && settings.AnswerYes) {
        std::fprintf(stderr, "tintora-cli: %s: load refused\n", file);
    } else if (record.Outcome == TLoadOutcome::Refused && record.Questions.empty()) {
        // Refused with nothing recorded: the reader gave up or did not take the file without
        // asking, and this line is then the sole explanation.
        std::fprintf(stderr, "tintora-cli: %s: load aborted by the reader\n", file);
    } else if (record.Outcome == TLoadOutcome::Error) {
        // The line starts with the file's name already, so the name is taken out of the message.
        const std::string message =
            EscapeControls(WithoutFileName(record.ErrorMessage, record.File));
        std::fprintf(stderr, "tintora-cli: %s: %s\n", file, message.c_str());
    } else if (warns) {
        std::fprintf(stderr, "tintora-cli: %s: warning: %s\n", file,
                     ShortReadText(*record.ShortRead).c_str());
    }
}

int ReportInputFailure(const Exception& failure) {
    std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(failure.what()).c_str());
    return dynamic_cast<const EInOutError*>(&failure) != nullptr ? kExitUnreadable
                                                                 : kExitOtherError;
}

}  // namespace tintora::cli
