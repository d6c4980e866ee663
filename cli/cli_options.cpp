/*
 * Turns the command line into a TCliOptions for the analyze, count and info commands, with CLI11
 * doing the parsing. Options are first bound by reference to fields of the options or to local
 * strings, then app.parse fills them, and only after that are the words turned into enum values
 * and flags. The caller gets either an exit status to end with or nothing, which means the options
 * are ready to run. The strings bound here therefore have to live until parsing is over.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/svg_file_set.h"
#include "platform/number_text.h"

namespace tintora::cli {

namespace {

// The numbers are typed by hand and not built from the constants in exit_codes.h, so a change to
// either has to be made in both.
constexpr const char* kExitStatusFooter =
    "Exit status: 0 done, 2 usage error, 3 load refused by a question or notice, "
    "4 file could not be opened or read, 5 any other error.";

constexpr const char* kFileHelp =
    "Image file: BMP, PNG, XBM, JPEG, GIF, WebP or TIFF, told by its content";

// The footer is set on the subcommand as well as on the app, so that "analyze --help" shows the
// exit statuses too. The subcommands can share one AnswerYes because only one of them runs.
void AddAnswerFlag(CLI::App& command, TCliOptions& options) {
    command.footer(kExitStatusFooter);
    command.add_flag("-y,--yes", options.AnswerYes,
                     "Answer yes to every question the reader asks; notices are still reported");
}

void AddCommonArguments(CLI::App& command, TCliOptions& options) {
    AddAnswerFlag(command, options);
    command.add_option("FILE", options.File, kFileHelp)->required();
}

// Words as the user typed them, held until ApplyAnalyzeWords translates them. An option that is
// not given leaves its initial word here, so these have to agree with the defaults named in the
// help texts.
struct TAnalyzeWords {
    std::string Format = "text";
    std::string Order = "first";
    std::string PngPixels = "on";
    std::string Frames = "first";
};

// CLI11 keeps a reference to word, so the caller's string must outlive the parse. Without the
// option the string keeps the value the caller gave it.
void AddPngPixelsOption(CLI::App& command, std::string& word) {
    command
        .add_option("--png-pixels", word,
                    "on (default): list a PNG's colours; off: only walk its chunks, as the "
                    "window does, and find no pixels")
        ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case));
}

// hardware_concurrency may return 0 when the number of cores is unknown; the lower bound of 1
// keeps the default within what --jobs itself accepts.
unsigned DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

// A count of entries: digits only, so that "-1" or "2.5" is a usage error.
const CLI::Validator kWholeNumber(
    [](std::string& text) -> std::string {
        // Looks at the characters, not at the size: "007" passes, and so does a number of thirty
        // digits, which is left to CLI11's conversion to accept or refuse.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            return "must be a whole number, 0 or more (got " + text + ")";
        }
        // An empty string is how a CLI11 validator says that the value is accepted.
        return {};
    },
    "N", "whole number");

void AddAnalyzeArguments(CLI::App& analyze, TCliOptions& options, TAnalyzeWords& words) {
    analyze
        .add_option("--format", words.Format,
                    "Output format: text (default), csv, json, svg (a picture of the --top N "
                    "most frequent colours, 64 without --top) or gpl (a GIMP palette of the "
                    "--top N most frequent colours, 256 without --top)")
        ->check(CLI::IsMember({"text", "csv", "json", "svg", "gpl"}, CLI::ignore_case));
    analyze
        .add_option("--sort", words.Order,
                    "Order of the colours: first (first appearance, default) or count (most "
                    "frequent first, ties in first-appearance order)")
        ->check(CLI::IsMember({"first", "count"}, CLI::ignore_case));
    // Stays unset without the option, so that each format can put in its own default later. 0 is
    // allowed: it lists no colours and, outside --merge and SVG, lets analyze find just the number
    // of colours.
    analyze.add_option("--top", options.Top, "List only the first N colours")->check(kWholeNumber);
    analyze.add_flag("--merge", options.Merge,
                     "One listing for all the files together: counts summed, colours in order of "
                     "first appearance over the files as given");
    analyze
        .add_option("-j,--jobs", options.Jobs,
                    "Files analysed side by side, at most N pictures held at a time (default: "
                    "the number of cores)")
        ->check(CLI::PositiveNumber);
    AddPngPixelsOption(analyze, words.PngPixels);
    analyze
        .add_option("--frames", words.Frames,
                    "first (default): the first frame of an animated GIF or WebP, the first "
                    "page of a TIFF; all: every frame (page) counted as one set, in order")
        ->check(CLI::IsMember({"first", "all"}, CLI::ignore_case));
    analyze.add_flag("--skip-transparent", options.SkipTransparent,
                     "Leave pixels of alpha 0 out (PNG, GIF, WebP and TIFF; BMP, XBM and JPEG "
                     "pixels are all opaque)");
    analyze.add_flag("--alpha", options.Alpha,
                     "Tell colours apart by alpha too: lines read (r, g, b, a): n, CSV and JSON "
                     "gain alpha, SVG labels read #RRGGBBAA");
}

// The words are lowered again here because check() tests a value without rewriting it: "CSV"
// passes the check and arrives as "CSV". Text and first appearance have no branch of their own, so
// for those words Format and Order keep what the caller put into options.
void ApplyAnalyzeWords(const TAnalyzeWords& words, TCliOptions& options) {
    const std::string format = LowerCaseAscii(words.Format);
    if (format == "csv") {
        options.Format = TAnalysisFormat::Csv;
    } else if (format == "json") {
        options.Format = TAnalysisFormat::Json;
    } else if (format == "svg") {
        options.Format = TAnalysisFormat::Svg;
    } else if (format == "gpl") {
        options.Format = TAnalysisFormat::Gpl;
    }
    options.AllFrames = LowerCaseAscii(words.Frames) == "all";
    if (LowerCaseAscii(words.Order) == "count") options.Order = TAnalysisOrder::MostFrequent;
    options.PngPixels = LowerCaseAscii(words.PngPixels) != "off";
}

}  // namespace

// Returns a status when the program should end at once, after help, the version or a usage error,
// and nullopt when a command is to be run. Jobs is written before parsing, so options may have
// changed even when a status is returned.
std::optional<int> ParseArguments(int argc, const char* const* argv, TCliOptions& options) {
    CLI::App app{"Counts the colours of a BMP, PNG, XBM, JPEG, GIF, WebP or TIFF image.",
                 "tintora-cli"};
    app.footer(kExitStatusFooter);
    // Exactly one subcommand, which is what lets the last branch below take info for granted.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tintora-cli ") + TINTORA_VERSION,
                         "Print the version and exit");

    CLI::App* analyze =
        app.add_subcommand("analyze", "List every distinct colour with its pixel count");
    AddAnswerFlag(*analyze, options);
    analyze->add_option("FILE", options.Files, kFileHelp)->required();
    // Set before the parse so that -j can overwrite it; set afterwards, it would undo the user's
    // choice.
    options.Jobs = DefaultJobs();
    TAnalyzeWords words;
    AddAnalyzeArguments(*analyze, options, words);

    CLI::App* count =
        app.add_subcommand("count", "Count the pixels of one colour given as hexadecimal RRGGBB");
    // CLI11 fills positionals in the order they were added, so FILE has to be added before HEXTEXT
    // for "count a.png FF8000" to be read the right way round.
    AddCommonArguments(*count, options);
    std::string countPngPixels = "on";
    AddPngPixelsOption(*count, countPngPixels);
    count->add_option("HEXTEXT", options.HexText, "Colour as hexadecimal text, e.g. #FF8000")
        ->required();

    CLI::App* info = app.add_subcommand("info", "Show the reader's log lines and parameters");
    AddCommonArguments(*info, options);
    info->add_flag("--json", options.Json, "One JSON object instead of text");

    // The help and version exceptions derive from ParseError, so they are caught first; otherwise
    // --help would end as a usage error instead of with status 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Called for the message it prints. Its return value is CLI11's own code, such as 106 for
        // a missing FILE, and is dropped for the status the footer promises.
        app.exit(e);
        return kExitUsage;
    }

    if (analyze->parsed()) {
        options.Command = TCommand::Analyze;
        // FILE is required, so after a successful parse there is at least one element.
        options.File = options.Files.front();
        ApplyAnalyzeWords(words, options);
        // This rule spans format, number of files and --merge, which a check on a single option
        // cannot see. It needs Format already translated, hence its place after ApplyAnalyzeWords.
        if (const auto problem =
                SvgFileSetProblem(options.Format, options.Files.size(), options.Merge)) {
            // Wrapped as a CLI11 error so that it is printed the same way as the errors found
            // while parsing.
            app.exit(CLI::ValidationError(*problem));
            return kExitUsage;
        }
    } else if (count->parsed()) {
        options.Command = TCommand::Count;
        options.PngPixels = LowerCaseAscii(countPngPixels) != "off";
    } else {
        options.Command = TCommand::Info;
    }
    return std::nullopt;
}

}  // namespace tintora::cli
