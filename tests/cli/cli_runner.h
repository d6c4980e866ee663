#pragma once
// Runs the real tintora-cli binary and captures what it says. Output goes
// to temporary files rather than pipes, so that a large listing cannot
// block the child while the parent waits.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fixture_files.h"

extern char** environ;

namespace tintora::cli_test {

struct TCliRun {
    int ExitStatus = -1;
    std::string Out;
    std::string Err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own for each test's files, removed afterwards.
using TScratchDir = test_files::TempFolder;

// Where standard error goes: to a file of its own, or to standard output's
// file, as `> all.txt 2>&1` does (then Err stays empty).
enum class TErrorOutput { Apart, WithOutput };

// Runs a program found on PATH (or given by path) with standard input from
// /dev/null; standard output and error are captured.
inline TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                          TErrorOutput errorOutput = TErrorOutput::Apart) {
    TScratchDir capture;
    const std::string outPath = (capture.Path() / "out").string();
    const std::string errPath = (capture.Path() / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (errorOutput == TErrorOutput::WithOutput) {
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }

    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argvText.size() + 1);
    for (std::string& arg : argvText) argv.push_back(arg.data());
    argv.push_back(nullptr);

    TCliRun run;
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
            run.ExitStatus = WEXITSTATUS(status);
        } else {
            run.ExitStatus = 1000;  // killed by a signal: never a valid status
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = ReadWholeFile(outPath);
    run.Err = ReadWholeFile(errPath);
    return run;
}

inline TCliRun RunCli(const std::vector<std::string>& args,
                      TErrorOutput errorOutput = TErrorOutput::Apart) {
    return RunProgram(TINTORA_CLI, args, errorOutput);
}

}  // namespace tintora::cli_test
