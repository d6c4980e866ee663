#include "cli/picture_source.h"

#include <new>

#include "cli/standard_input_picture.h"
#include "platform/exceptions.h"

namespace tintora::cli {

TLoadRecord LoadPicture(TSelvaneImageImporter& importer, const std::string& file,
                        const TLoadSettings& settings) {
    if (file != kStandardInputName) return LoadRecorded(importer, file, settings);
    TLoadRecord record;
    record.File = file;
    try {
        const TStandardInputCopy copy;
        record = LoadRecorded(importer, copy.Path(), settings);
        record.File = file;
        record.ErrorMessage = NamedAsGiven(record.ErrorMessage, copy.Path());
        for (TRecordedQuestion& q : record.Questions)
            q.Message = NamedAsGiven(q.Message, copy.Path());
        for (TRecordedLogLine& line : record.Log) line.Text = NamedAsGiven(line.Text, copy.Path());
    } catch (const EInOutError& e) {
        record.Outcome = TLoadOutcome::Error;
        record.ErrorMessage = e.what();
        record.Unreadable = true;
    } catch (const std::bad_alloc&) {
        record.Outcome = TLoadOutcome::Error;
        record.ErrorMessage = "Out of memory";
    } catch (const std::exception& e) {
        record.Outcome = TLoadOutcome::Error;
        record.ErrorMessage = e.what();
    }
    return record;
}

}  // namespace tintora::cli
