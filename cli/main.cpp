// tintora-cli: the colour analysis, the quick count and the importer's
// report on the command line. Exit statuses are in cli/commands/exit_codes.h;
// cli/README.md follows one file from the command line to its listing.
#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "cli/commands/cli_options.h"
#include "cli/commands/commands.h"
#include "cli/commands/exit_codes.h"
#include "cli/output/standard_output.h"
#include "cli/text/terminal_text.h"

namespace {

int Run(const tintora::cli::TCliOptions& options) {
    using tintora::cli::TCommand;
    switch (options.Command) {
        case TCommand::Count:
            return tintora::cli::RunCount(options);
        case TCommand::Info:
            return tintora::cli::RunInfo(options);
        case TCommand::Merge:
            return tintora::cli::RunMerge(options);
        case TCommand::Check:
            return tintora::cli::RunCheck(options);
        case TCommand::List:
            return tintora::cli::RunList(options);
        case TCommand::Snap:
            return tintora::cli::RunSnap(options);
        case TCommand::Palette:
            return tintora::cli::RunPalette(options);
        case TCommand::Analyze:
        case TCommand::Classes:  // counted as analyze counts, one table written
            break;
    }
    return tintora::cli::RunAnalyze(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Reals are written with the user's decimal point, as the window does.
    std::setlocale(LC_NUMERIC, "");
    tintora::cli::GuardStandardDescriptors();
    // Past a file size limit (ulimit -f) a write then fails with EFBIG and
    // takes the path of any failed write (a message, status 5, temporaries
    // removed) rather than the signal ending the run where it stands.
    std::signal(SIGXFSZ, SIG_IGN);
    tintora::cli::TCliOptions options;
    if (const auto status = tintora::cli::ParseArguments(argc, argv, options)) return *status;
    std::string problem;
    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        problem = "out of memory";
    } catch (const std::exception& e) {
        problem = tintora::cli::EscapeControls(e.what());
    }
    // What was listed before stays before the message.
    tintora::cli::FlushStandardOutput();
    std::fprintf(stderr, "tintora-cli: %s: %s\n",
                 tintora::cli::EscapeControls(options.File).c_str(), problem.c_str());
    return tintora::cli::kExitOtherError;
}
