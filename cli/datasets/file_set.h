#pragma once
// The files of analyze and check, gathered from what the command line
// names: the FILE arguments in order (with -r a folder stands for the
// pictures under it), then the names of each --files-from list.
#include "cli/commands/cli_options.h"
#include "cli/datasets/file_gathering.h"

namespace tintora::cli {

// Never throws for an unreadable folder, file or list: each is a problem
// kept with its exit status.
TGatheredFiles GatherFileSet(const TCliOptions& options);

// Writes each problem on standard error, naming its path; answers the
// highest exit status among them (0 for none).
int ReportGatherProblems(const TGatheredFiles& gathered);

// The status of a run that read no picture and met no failure: says so on
// standard error and answers 6, or 0 without a word with --allow-empty.
int NothingCountedStatus(const TCliOptions& options, const char* what);

}  // namespace tintora::cli
