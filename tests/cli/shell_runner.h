#pragma once
// Runs a command line through /bin/sh with $TINTORA naming the tool under
// test: for pipes into the tool, and for the recipes the README gives.
#include <stdlib.h>

#include <string>

#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {

// Single-quoted for the shell, whatever bytes the text holds.
inline std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline TCliRun RunShell(const std::string& script) {
    TScratchDir capture;
    const std::string outPath = (capture.Path() / "out").string();
    const std::string errPath = (capture.Path() / "err").string();
    ::setenv("TINTORA", TINTORA_CLI, 1);
    const std::string line =
        "( " + script + " ) </dev/null >" + ShellQuoted(outPath) + " 2>" + ShellQuoted(errPath);
    const int status = std::system(line.c_str());
    TCliRun run;
    run.ExitStatus = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
    run.Out = ReadWholeFile(outPath);
    run.Err = ReadWholeFile(errPath);
    return run;
}

}  // namespace tintora::cli_test
