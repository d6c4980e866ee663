// tintora-cli: the colour analysis, the quick count and the importer's
// report on the command line. Exit statuses are in cli/exit_codes.h.
#include <clocale>
#include <cstdio>
#include <exception>
#include <new>

#include "cli/cli_options.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/standard_output.h"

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
        case TCommand::Analyze:
            break;
    }
    return tintora::cli::RunAnalyze(options);
}

}  // namespace

int main(int argc, char** argv) {
    // Reals are written with the user's decimal point, as the window does.
    std::setlocale(LC_NUMERIC, "");
    tintora::cli::BufferStandardOutput();
    tintora::cli::TCliOptions options;
    if (const auto status = tintora::cli::ParseArguments(argc, argv, options)) return *status;
    try {
        return Run(options);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tintora-cli: %s: out of memory\n", options.File.c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tintora-cli: %s: %s\n", options.File.c_str(), e.what());
    }
    return tintora::cli::kExitOtherError;
}
