#include "cli/load_recorder.h"

#include <cstdio>
#include <new>

#include "cli/exit_codes.h"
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
        tryProceed = answerYes;
        record.Questions.push_back({message, codePosition, canProceed, canProceed && answerYes});
        // As in the window: without a yes, the first question or notice ends the load.
        if (!answerYes) throw EAbort();
    };
}

void SetError(TLoadRecord& record, const std::string& message, bool unreadable) {
    record.Outcome = TLoadOutcome::Error;
    record.ErrorMessage = message;
    record.Unreadable = unreadable;
}

}  // namespace

namespace {

TLoadRecord Load(TSelvaneImageImporter& importer, const std::string& file,
                 const TLoadSettings& settings, std::optional<std::uint8_t> fileType) {
    TLoadRecord record;
    record.File = file;
    WireCallbacks(importer, record, settings);
    try {
        if (fileType) {
            importer.LoadImage(file, *fileType);
        } else if (importer.LoadImage(file) == -1) {
            // No reader took the file (its type is unknown), even with --yes.
            record.Outcome = TLoadOutcome::Refused;
        }
    } catch (const EAbort&) {
        record.Outcome = TLoadOutcome::Refused;
    } catch (const EInOutError& e) {
        SetError(record, e.what(), true);
    } catch (const std::bad_alloc&) {
        SetError(record, "Out of memory", false);
    } catch (const std::exception& e) {
        SetError(record, e.what(), false);
    }
    // A notice that the reader passes over (a compression it cannot decode)
    // leaves a picture that is not the file's: that load is no success.
    if (record.Outcome == TLoadOutcome::Complete) {
        for (const TRecordedQuestion& q : record.Questions) {
            if (!q.CanProceed) record.Outcome = TLoadOutcome::Refused;
        }
    }
    importer.OnLogItem = nullptr;
    importer.OnError = nullptr;
    return record;
}

}  // namespace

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
    return record.Unreadable ? kExitUnreadable : kExitOtherError;
}

void ReportToStandardError(const TLoadRecord& record, const TLoadSettings& settings) {
    const char* file = record.File.c_str();
    for (const TRecordedQuestion& q : record.Questions) {
        const char* kind = q.CanProceed ? "question" : "notice";
        if (settings.AnswerYes && q.CanProceed) {
            std::fprintf(stderr, "tintora-cli: %s: %s at %s, answered yes: %s\n", file, kind,
                         q.CodePosition.c_str(), q.Message.c_str());
        } else if (settings.AnswerYes) {
            std::fprintf(stderr, "tintora-cli: %s: %s at %s: %s\n", file, kind,
                         q.CodePosition.c_str(), q.Message.c_str());
        } else {
            std::fprintf(stderr, "tintora-cli: %s: load refused by a %s at %s: %s\n", file, kind,
                         q.CodePosition.c_str(), q.Message.c_str());
        }
    }
    if (record.Outcome == TLoadOutcome::Refused && settings.AnswerYes) {
        std::fprintf(stderr, "tintora-cli: %s: load refused\n", file);
    } else if (record.Outcome == TLoadOutcome::Refused && record.Questions.empty()) {
        std::fprintf(stderr, "tintora-cli: %s: load aborted by the reader\n", file);
    } else if (record.Outcome == TLoadOutcome::Error) {
        std::fprintf(stderr, "tintora-cli: %s: %s\n", file, record.ErrorMessage.c_str());
    }
}

}  // namespace tintora::cli
