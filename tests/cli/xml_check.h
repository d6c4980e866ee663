#pragma once
// Every SVG the tests write goes through a strict XML parser: a picture
// that a browser or a script cannot read is no picture.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/cli_runner.h"

namespace tintora::cli_test {

// xmllint (libxml2-utils) reads the text from a file; its complaint, with
// line and column, becomes the failure message.
inline testing::AssertionResult IsWellFormedXml(const std::string& text) {
    TScratchDir dir;
    const std::string file = dir.Write("document.xml", text);
    const TCliRun run = RunProgram("xmllint", {"--noout", "--nonet", file});
    if (run.ExitStatus == 0 && run.Err.empty()) return testing::AssertionSuccess();
    if (run.ExitStatus == -1) {
        return testing::AssertionFailure() << "xmllint not found (scripts/setup.sh installs it)";
    }
    return testing::AssertionFailure()
           << "not well-formed XML (xmllint status " << run.ExitStatus << "): " << run.Err;
}

}  // namespace tintora::cli_test
