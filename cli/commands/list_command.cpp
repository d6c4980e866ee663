// list: the files a run of analyze or check over the same arguments would
// read, so that a dataset is cut into shards by the tool's own choice.
#include <algorithm>
#include <cstdio>

#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/datasets/file_set.h"
#include "cli/output/standard_output.h"

namespace tintora::cli {

int RunList(const TCliOptions& options) {
    const TGatheredFiles gathered = GatherFileSet(options);
    int status = ReportGatherProblems(gathered);
    const char end = options.NulSeparated ? '\0' : '\n';
    for (const std::string& file : gathered.Files) {
        std::string line = file;
        line.push_back(end);
        WriteStandardOutput(line);
    }
    if (gathered.Files.empty() && status == kExitDone) {
        status = NothingCountedStatus(options, "no picture to read was found");
    }
    if (!FinishStandardOutput()) status = std::max(status, kExitOtherError);
    return status;
}

}  // namespace tintora::cli
