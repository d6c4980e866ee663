#pragma once
// The subcommands; each returns the process's exit status.
#include "cli/commands/cli_options.h"

namespace tintora::cli {

int RunAnalyze(const TCliOptions& options);
int RunCount(const TCliOptions& options);
int RunInfo(const TCliOptions& options);
int RunMerge(const TCliOptions& options);
int RunCheck(const TCliOptions& options);
int RunList(const TCliOptions& options);
int RunSnap(const TCliOptions& options);
int RunPalette(const TCliOptions& options);

}  // namespace tintora::cli
