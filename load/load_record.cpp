#include "load/load_record.h"

#include <new>

#include "load/load_messages.h"
#include "platform/exceptions.h"

namespace tintora::load {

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

// A notice that the reader passes over (a compression it cannot decode)
// leaves a picture that is not the file's: that load is no success. A file
// that ended early is an error when the caller is strict.
void Conclude(TSelvaneImageImporter& importer, TLoadRecord& record, const TLoadSettings& settings) {
    if (record.Outcome == TLoadOutcome::Complete) {
        for (const TRecordedQuestion& q : record.Questions) {
            if (!q.CanProceed) record.Outcome = TLoadOutcome::Refused;
        }
    }
    record.ShortRead = importer.ShortRead;
    if (record.Outcome == TLoadOutcome::Complete && record.ShortRead && settings.Strict) {
        SetError(record, ShortReadText(*record.ShortRead), false);
    }
    importer.OnLogItem = nullptr;
    importer.OnError = nullptr;
}

}  // namespace

void SetError(TLoadRecord& record, const std::string& message, bool unreadable) {
    if (record.Outcome == TLoadOutcome::Error) return;
    record.Outcome = TLoadOutcome::Error;
    record.ErrorMessage = message;
    record.Unreadable = unreadable;
}

TLoadRecord LoadRecorded(TSelvaneImageImporter& importer, TByteFile& source,
                         const TLoadSettings& settings, std::uint8_t fileType) {
    TLoadRecord record;
    record.File = source.Path();
    WireCallbacks(importer, record, settings);
    RecordFailures(record, [&] { importer.LoadImage(source, fileType); });
    Conclude(importer, record, settings);
    return record;
}

}  // namespace tintora::load
