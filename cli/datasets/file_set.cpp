#include "cli/datasets/file_set.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "cli/commands/exit_codes.h"
#include "cli/commands/picture_load.h"
#include "cli/datasets/picture_content.h"
#include "cli/text/terminal_text.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    // stat follows links: a link to a folder given by name is walked, though links to folders met
    // inside a walk are not. A failed stat gives false, so the name stays in the set as a file.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

TGatheredFiles GatherFileSet(const TCliOptions& options) {
    TGatheredFiles gathered;
    for (const std::string& name : options.Files) {
        // A file given by name is the user's choice: it is read (and
        // refused, if need be) whatever its content.
        if (options.Recursive && name != kStandardInputName && IsFolder(name)) {
            WalkFolder(name, IsPictureContent, gathered);
        } else {
            if (name == kStandardInputName) gathered.StandardInputAt = gathered.Files.size();
            gathered.Add(name);
        }
    }
    for (const std::string& list : options.FileLists) {
        try {
            std::vector<std::string> names =
                SplitFileList(ReadFileList(list), options.NulSeparated);
            // Opened, such a name would be read as the name cut at its NUL,
            // and another file reported and written under it.
            std::erase_if(names, [&](const std::string& name) {
                if (name.find('\0') == std::string::npos) return false;
                gathered.Problems.push_back(
                    {name, "no file's name holds a NUL byte (-0 reads names that end with one)",
                     kExitUnreadable});
                return true;
            });
            if (options.PicturesOnly) {
                KeepWanted(names, IsPictureContent, gathered);
            } else {
                for (std::string& name : names) gathered.Add(std::move(name));
            }
        } catch (const EInOutError& e) {
            gathered.Problems.push_back({list, e.what(), kExitUnreadable});
        } catch (const std::bad_alloc&) {
            // A list of no end (a device, an endless pipe) is named, and the
            // run goes on as for a list that cannot be read.
            gathered.Problems.push_back({list, "out of memory", kExitOtherError});
        }
    }
    return gathered;
}

int NothingCountedStatus(const TCliOptions& options, const char* what) {
    if (options.AllowEmpty) return kExitDone;
    std::fprintf(stderr, "tintora-cli: %s (status %d; --allow-empty makes it a success)\n", what,
                 kExitNothingCounted);
    return kExitNothingCounted;
}

int ReportGatherProblems(const TGatheredFiles& gathered) {
    int status = kExitDone;
    for (const TGatherProblem& problem : gathered.Problems) {
        std::fprintf(stderr, "tintora-cli: %s: %s\n", EscapeControls(problem.Path).c_str(),
                     EscapeControls(problem.Message).c_str());
        // The highest status wins, whatever the order of the problems.
        status = std::max(status, problem.Status);
    }
    return status;
}

}  // namespace tintora::cli
