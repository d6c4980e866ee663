#include "cli/commands/load_recorder.h"

#include <cstdio>
#include <new>

#include "cli/commands/exit_codes.h"
#include "cli/commands/importer_messages.h"
#include "cli/output/standard_output.h"
#include "cli/text/terminal_text.h"
#include "load/load_messages.h"
#include "platform/exceptions.h"

namespace tintora::cli {

using load::ShortReadText;
using load::WithoutFileName;

namespace {

// The question or notice as the importer gave it, with an English rendering
// in front where the table has one.
std::string ReadableMessage(const std::string& message) {
    const std::string escaped = EscapeControls(message);
    const auto english = EnglishRendering(message);
    if (!english) return escaped;
    return EscapeControls(*english) + " (reported as \"" + escaped + "\")";
}

}  // namespace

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
            std::fprintf(stderr, "tintora-cli: %s: %s at %s: %s\n", file, kind, position.c_str(),
                         message.c_str());
        } else {
            std::fprintf(stderr, "tintora-cli: %s: load refused by a %s at %s: %s\n", file, kind,
                         position.c_str(), message.c_str());
        }
    }
    if (record.Outcome == TLoadOutcome::Refused && settings.AnswerYes) {
        std::fprintf(stderr, "tintora-cli: %s: load refused\n", file);
    } else if (record.Outcome == TLoadOutcome::Refused && record.Questions.empty()) {
        std::fprintf(stderr, "tintora-cli: %s: load aborted by the reader\n", file);
    } else if (record.Outcome == TLoadOutcome::Error) {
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
