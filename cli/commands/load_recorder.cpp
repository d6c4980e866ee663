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

namespace {

// What a question or notice says, as a line of standard error shows it
// after the file's name. Where in the reader it was asked is for `info`,
// not for the person reading the message.
std::string QuestionText(const TRecordedQuestion& q, const TLoadSettings& settings) {
    const std::string kind = q.CanProceed ? "question" : "notice";
    const std::string message = ReadableMessage(q.Message);
    if (settings.AnswerYes && q.CanProceed) return kind + " answered yes: " + message;
    if (settings.AnswerYes) return kind + ": " + message;
    return "load refused by a " + kind + ": " + message;
}

// Why a load that did not complete ended; empty for a complete one.
std::string EndText(const TLoadRecord& record, const TLoadSettings& settings) {
    switch (record.Outcome) {
        case TLoadOutcome::Complete:
            return {};
        case TLoadOutcome::Refused:
            if (settings.AnswerYes) return "load refused";
            if (record.Questions.empty()) return "load aborted by the reader";
            return QuestionText(record.Questions.back(), settings);
        case TLoadOutcome::Error:
            break;
    }
    return EscapeControls(WithoutFileName(record.ErrorMessage, record.File));
}

}  // namespace

std::string FailureText(const TLoadRecord& record, const TLoadSettings& settings) {
    return EndText(record, settings);
}

void ReportToStandardError(const TLoadRecord& record, const TLoadSettings& settings) {
    const bool warns = record.Outcome == TLoadOutcome::Complete && record.ShortRead;
    if (record.Questions.empty() && record.Outcome == TLoadOutcome::Complete && !warns) return;
    FlushStandardOutput();
    const std::string name = EscapeControls(record.File);
    const char* file = name.c_str();
    for (const TRecordedQuestion& q : record.Questions) {
        std::fprintf(stderr, "tintora-cli: %s: %s\n", file, QuestionText(q, settings).c_str());
    }
    const bool saidByQuestion =
        record.Outcome == TLoadOutcome::Refused && !settings.AnswerYes && !record.Questions.empty();
    if (record.Outcome != TLoadOutcome::Complete && !saidByQuestion) {
        std::fprintf(stderr, "tintora-cli: %s: %s\n", file, EndText(record, settings).c_str());
    } else if (warns) {
        std::fprintf(stderr, "tintora-cli: %s: warning: %s\n", file,
                     ShortReadText(*record.ShortRead).c_str());
    }
}

void ReportNote(const std::string& file, const std::string& text) {
    FlushStandardOutput();
    std::fprintf(stderr, "tintora-cli: %s: note: %s\n", EscapeControls(file).c_str(),
                 EscapeControls(text).c_str());
}

int ReportInputFailure(const Exception& failure) {
    std::fprintf(stderr, "tintora-cli: %s\n", EscapeControls(failure.what()).c_str());
    return dynamic_cast<const EInOutError*>(&failure) != nullptr ? kExitUnreadable
                                                                 : kExitOtherError;
}

}  // namespace tintora::cli
