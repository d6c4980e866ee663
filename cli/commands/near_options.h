#pragma once
// The options of near colours: --group RADIUS with --metric, --mode and
// --members (analyze, merge), --names (analyze, merge, palette), and
// palette's own -k and --results.
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "cli/commands/cli_options.h"

namespace tintora::cli {

// The words as typed, turned into options once the line is parsed.
struct TNearWords {
    std::string Group;
    std::string Metric = "oklab";
    std::string Mode = "leader";
    std::string Names;
    CLI::Option* GroupOption = nullptr;
    CLI::Option* MetricOption = nullptr;
    CLI::Option* ModeOption = nullptr;
    CLI::Option* MembersOption = nullptr;
    CLI::Option* SortOption = nullptr;
};

void AddGroupArguments(CLI::App& command, TCliOptions& options, TNearWords& words);
void AddNamesArgument(CLI::App& command, TNearWords& words);
void AddPaletteArguments(CLI::App& palette, TCliOptions& options);

// Fills the options from the words; the usage error, if any, of the
// combination given.
std::optional<std::string> ApplyNearWords(const TNearWords& words, TCliOptions& options);

// A radius as typed: a decimal number from 0 to kMostRadius, in the C
// locale's notation whatever the user's ("2", "0.5", "1e1").
std::optional<double> ParseRadius(const std::string& text);
inline constexpr double kMostRadius = 1000;

}  // namespace tintora::cli
