/*
 * Turns the command line into a filled TCliOptions, or into an exit status when there is nothing
 * left to run. ParseArguments declares the subcommands with CLI11, and the Add... helpers bind
 * each option either straight to a field of TCliOptions or to a text in TAnalyzeWords or
 * TNearWords. Validators judge one word at a time during the parse. Afterwards ApplyAnalyzeWords
 * and ApplyNearWords turn the texts into settings, and the rules that join several options are
 * tested on the result. Declaring, parsing, converting and cross-checking must keep that order, as
 * each step reads what the one before it wrote.
 */
#include "cli/commands/cli_options.h"

#include <sched.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string_view>
#include <thread>

#include "cli/commands/exit_codes.h"
#include "cli/commands/near_options.h"
#include "cli/commands/svg_file_set.h"
#include "cli/output/mask_pictures.h"
#include "cli/output/standard_output.h"
#include "cli/results/nearest_colour.h"
#include "cli/text/terminal_text.h"
#include "platform/number_text.h"

namespace tintora::cli {

namespace {

// The numbers are spelled out in the text, so a changed constant in exit_codes.h does not reach
// the help by itself; change both together.
constexpr const char* kExitStatusFooter =
    "Exit status: 0 done, 1 check found a colour outside the allowed set (snap: left some out "
    "of reach), 2 usage error, "
    "3 load refused by a question or notice, 4 file could not be opened or read (not there, "
    "not a regular file), 5 any other error (a file that ends early with --strict, a limit of "
    "a load, output that cannot be written), 6 folders or lists held no picture to read, 7 "
    "check found stray colours (snap left some) and some file could not be checked.";

constexpr const char* kFileHelp =
    "Image file: BMP, PNG, XBM, JPEG, GIF, WebP or TIFF, told by its content";

// Sets the footer as well as the flag, so a subcommand that takes --yes needs no footer call of
// its own. merge and list have no --yes and therefore set the footer themselves.
void AddAnswerFlag(CLI::App& command, TCliOptions& options) {
    command.footer(kExitStatusFooter);
    command.add_flag("-y,--yes", options.AnswerYes,
                     "Answer yes to every question the reader asks; notices are still reported");
}

// For the commands that read exactly one picture, count and info. FILE is required here, whereas
// the commands on a set of files may get their names from a list and are tested after the parse.
void AddCommonArguments(CLI::App& command, TCliOptions& options) {
    AddAnswerFlag(command, options);
    command.add_option("FILE", options.File, kFileHelp)->required();
}

// Option texts as typed, with the initial values standing for options that were not given. One
// object serves several subcommands, which works because a run accepts a single subcommand, so no
// two of them write to it. ApplyAnalyzeWords reads every field, even those the chosen subcommand
// does not declare, so each initial value must suit the commands lacking that option.
struct TAnalyzeWords {
    std::string Format = "text";
    std::string Order = "first";
    std::string PngPixels = "on";
    std::string Frames = "first";
    std::string Depth = "8";
    std::string PaletteIndices = "on";
    std::string Signal = "#FF00FF";
    std::string MaxDistance;
};

// The text is a parameter because count keeps its own string while the other commands share
// TAnalyzeWords. A CLI11 check() accepts or refuses a word without rewriting it, so OFF passes
// here and arrives as OFF; whoever reads the text has to fold its case.
void AddPngPixelsOption(CLI::App& command, std::string& word) {
    command
        .add_option("--png-pixels", word,
                    "on (default): list a PNG's colours; off: only walk its chunks, as the "
                    "window does, and find no pixels")
        ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case));
}

// Reducing and widening agree at the ends of the range: 65535 / 257 is 255, and 255 x 257 is 65535
// again. The two words have no letters, so no case folding is needed here or in ApplyAnalyzeWords.
void AddDepthOption(CLI::App& command, std::string& word) {
    command
        .add_option("--depth", word,
                    "8 (default): colours at 8 bits a sample, the samples of 16-bit PNG and TIFF "
                    "pictures reduced by round(v / 257); 16: every sample as stored at 16 bits "
                    "(8-bit values x 257), hex as #RRRRGGGGBBBB, JSON results marked \"depth\": 16")
        ->check(CLI::IsMember({"8", "16"}));
}

// More would only hold more pictures at a time, never go faster.
constexpr std::size_t kMaxJobs = 1024;

// A CLI11 validator returns an empty string to accept a word and a message to refuse it.
const CLI::Validator kJobCount(
    [](std::string& text) -> std::string {
        // Signs, spaces and decimal points are refused here, so the number conversion below meets
        // nothing but digits.
        const bool digits =
            !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        // The order matters: std::stoul throws on text without digits and on values too large for
        // it, and the tests before it rule out both. 0 and 000 fail for having no digit but zero,
        // 1025 fails the comparison, and 99999 fails on length. Leading zeros count toward the
        // four characters, so 0004 is taken as 4 while 00004 is refused.
        if (!digits || text.find_first_not_of('0') == std::string::npos || text.size() > 4 ||
            std::stoul(text) > kMaxJobs) {
            return "must be a whole number from 1 to " + std::to_string(kMaxJobs) + " (got " +
                   text + ")";
        }
        return {};
    },
    "N", "job count");

void AddStrictFlag(CLI::App& command, TCliOptions& options) {
    command.add_flag("--strict", options.Strict,
                     "A file that ends before all its pixels are read is an error (status 5, "
                     "nothing listed for it) rather than a warning");
}

// Must match the names and the alias given to add_subcommand in ParseArguments: a new subcommand
// left out here is refused before CLI11 sees it. The message for an unknown word there lists the
// names once more.
constexpr std::string_view kSubcommands[] = {"analyze", "analyse", "count", "info",
                                             "merge",   "check",   "list",  "snap",
                                             "classes", "palette"};

// The first word that is no option names the subcommand; CLI11 would call
// an unknown one a missing subcommand.
std::optional<std::string> UnknownSubcommand(int argc, const char* const* argv) {
    // Starts at 1 to pass over the program's own name.
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        // The options before a subcommand, such as --help and --version, take no value, so a word
        // without a dash cannot belong to one of them. An option added to the app itself that
        // takes a separate value would break this, as its value would be taken for the subcommand.
        if (word.starts_with('-')) continue;
        if (std::find(std::begin(kSubcommands), std::end(kSubcommands), word) !=
            std::end(kSubcommands)) {
            // The search ends at the first plain word, known or not, so file names after the
            // subcommand are not mistaken for one: in "count a.png FF8000" just "count" is looked
            // up.
            return std::nullopt;
        }
        return std::string(word);
    }
    // No plain word at all, as with --help alone or no arguments; CLI11 then gives the help, the
    // version or its own error.
    return std::nullopt;
}

constexpr const char* kHelpHint = "Run with --help for more information.\n";

// Escaped here and only here: a validator quotes the word as it was typed,
// and escaping it twice would show a tab as \\t.
std::string UsageErrorText(const CLI::Error& e) {
    return "tintora-cli: " + EscapeControls(e.what()) + "\n" + kHelpHint;
}

// A count of entries: digits only, so that "-1" or "2.5" is a usage error.
const CLI::Validator kWholeNumber(
    [](std::string& text) -> std::string {
        // Tests the characters but not the size. A number too large for the field behind the
        // option is left to the conversion CLI11 makes after its checks.
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
            return "must be a whole number, 0 or more (got " + text + ")";
        }
        return {};
    },
    "N", "whole number");

// Where a set of files comes from, for analyze and check.
void AddFileSetArguments(CLI::App& command, TCliOptions& options) {
    // Not marked as required, since the names may all come from --files-from; FileSetProblem tests
    // after the parse that at least one source was given.
    command.add_option("FILE", options.Files,
                       "Image files; - reads one picture from standard input (any format, a pipe "
                       "too). With -r a folder stands for every picture under it");
    command.add_flag("-r,--recursive", options.Recursive,
                     "Take every regular file under the folders given whose content is a picture "
                     "the tool reads, in byte-wise order of the paths; links to files are "
                     "followed, links to folders are not");
    // An option bound to a list takes all the words that follow it unless limited. With one value
    // per use, "--files-from names.txt a.png" leaves a.png to FILE instead of reading it as a
    // second list. TakeAll keeps every use, so giving the option twice yields two lists.
    command
        .add_option("--files-from", options.FileLists,
                    "Read file names from LIST (- for standard input), one a line; empty lines "
                    "are passed over. The names come after those given as FILE")
        ->type_name("LIST")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("-0,--null", options.NulSeparated,
                     "The names of --files-from end with a NUL byte, as find -print0 writes them");
    command.add_flag("--pictures-only", options.PicturesOnly,
                     "Take the names of --files-from as -r takes files: pictures by their "
                     "content, other files passed over without a word");
    command.add_flag("--allow-empty", options.AllowEmpty,
                     "A run that finds no picture to read is a success (status 0) with an empty "
                     "result, rather than status 6");
}

// Returns the --sort option itself because words.Order cannot tell a typed "first" from the
// default one. The option belongs to the command, so the pointer holds for as long as the app
// exists.
CLI::Option* AddOrderArguments(CLI::App& command, TCliOptions& options, TAnalyzeWords& words) {
    CLI::Option* sort = command
        .add_option("--sort", words.Order,
                    "Order of the colours: first (first appearance, default) or count (most "
                    "frequent first, ties in first-appearance order)")
        ->check(CLI::IsMember({"first", "count"}, CLI::ignore_case));
    command.add_option("--top", options.Top, "List only the first N colours (groups with --group)")
        ->check(kWholeNumber);
    return sort;
}

// How a listing of colours is ordered, cut and shown: --sort and --top,
// near-colour groups, colour names (analyze and merge).
void AddListingArguments(CLI::App& command, TCliOptions& options, TAnalyzeWords& words,
                         TNearWords& nearWords) {
    // Stored per subcommand: analyze and merge each have their own --sort, and a shared TNearWords
    // would keep the pointer of whichever was declared last.
    nearWords.SortOption = AddOrderArguments(command, options, words);
    AddGroupArguments(command, options, nearWords);
    AddNamesArgument(command, nearWords);
}

// Without -j the field keeps the value ParseArguments gave it from DefaultJobs before the parse.
void AddJobsArgument(CLI::App& command, TCliOptions& options) {
    command
        .add_option("-j,--jobs", options.Jobs,
                    "Files analysed side by side, at most N pictures held at a time (default: "
                    "the number of cores this process may use)")
        ->check(kJobCount);
}

// How analyze and classes read and count each file.
void AddCountingArguments(CLI::App& command, TCliOptions& options, TAnalyzeWords& words) {
    // Ends with the file set arguments, so a command that calls this must not add them again:
    // CLI11 refuses a second option of the same name.
    AddJobsArgument(command, options);
    AddPngPixelsOption(command, words.PngPixels);
    command
        .add_option("--palette-indices", words.PaletteIndices,
                    "on (default): count a palette PNG (1 to 8 bits, not interlaced) or a GIF's "
                    "first frame by its indices, then give them their colours; off: count the "
                    "decoded pixels. The output is the same either way")
        ->check(CLI::IsMember({"on", "off"}, CLI::ignore_case));
    AddStrictFlag(command, options);
    command
        .add_option("--frames", words.Frames,
                    "first (default): the first frame of an animated GIF or WebP, the first "
                    "page of a TIFF; all: every frame (page) counted as one set, in order")
        ->check(CLI::IsMember({"first", "all"}, CLI::ignore_case));
    command.add_flag("--skip-transparent", options.SkipTransparent,
                     "Leave pixels of alpha 0 out (PNG, GIF, WebP and TIFF; BMP, XBM and JPEG "
                     "pixels are all opaque)");
    command.add_flag("--alpha", options.Alpha,
                     "Tell colours apart by alpha too: lines read (r, g, b, a): n, CSV and JSON "
                     "gain alpha, SVG labels and matrix headings read #RRGGBBAA");
    AddFileSetArguments(command, options);
}

// Leaves --yes and the footer to its caller, unlike the functions for classes, check, snap and
// palette. The format check knows just the word itself; that npz needs --merge, or that matrix
// excludes --merge and --top, is tested in ParseArguments once all options are known.
void AddAnalyzeArguments(CLI::App& analyze, TCliOptions& options, TAnalyzeWords& words,
                         TNearWords& nearWords) {
    analyze
        .add_option("--format", words.Format,
                    "Output format: text (default), csv, json, svg (a picture of the --top N "
                    "most frequent colours, 64 without --top), gpl (a GIMP palette of the "
                    "--top N most frequent colours, 256 without --top), matrix (CSV: a row per "
                    "file, a column #RRGGBB (#RRRRGGGGBBBB with --depth 16) per colour of the "
                    "whole set in order of first appearance, each cell that colour's pixels in "
                    "that file) or, with --merge, "
                    "npz (numpy's zip of arrays: colours, 64-bit counts, files, failures)")
        ->check(CLI::IsMember({"text", "csv", "json", "svg", "gpl", "npz", "matrix"},
                              CLI::ignore_case));
    AddListingArguments(analyze, options, words, nearWords);
    analyze.add_flag("--merge", options.Merge,
                     "One listing for all the files together: counts summed in 64 bits, colours "
                     "in order of first appearance over the files as given");
    AddCountingArguments(analyze, options, words);
    AddDepthOption(analyze, words.Depth);
}

// Declares --sort and --top itself instead of calling AddOrderArguments, since their help differs:
// the weights cover every colour even when --top cuts the list. There are no near-colour options
// here, hence no TNearWords.
void AddClassesArguments(CLI::App& classes, TCliOptions& options, TAnalyzeWords& words) {
    AddAnswerFlag(classes, options);
    classes
        .add_option("--format", words.Format,
                    "Output format: text (default), csv or json; per colour of the set its "
                    "pixels, share, files holding it and median-frequency weight")
        ->check(CLI::IsMember({"text", "csv", "json"}, CLI::ignore_case));
    classes
        .add_option("--sort", words.Order,
                    "Order of the colours: first (first appearance over the set, default) or "
                    "count (most pixels first, ties in first-appearance order)")
        ->check(CLI::IsMember({"first", "count"}, CLI::ignore_case));
    classes
        .add_option("--top", options.Top,
                    "List only the first N colours; the weights still weigh every colour")
        ->check(kWholeNumber);
    AddCountingArguments(classes, options, words);
    AddDepthOption(classes, words.Depth);
}

// The results go into options.Files, the field other commands use for pictures. They are required,
// which is what lets ParseArguments take the first one without testing for an empty list. The file
// set options are not added, so FileSetProblem is not called for merge and repeated standard input
// is tested separately.
void AddMergeArguments(CLI::App& merge, TCliOptions& options, TAnalyzeWords& words,
                       TNearWords& nearWords) {
    merge.footer(kExitStatusFooter);
    merge
        .add_option("RESULT", options.Files,
                    "Results written by analyze --format json (one object, JSON Lines of "
                    "several, or merged ones) or --merge --format npz, told by their content (- "
                    "for standard input), merged in the order given")
        ->required();
    merge
        .add_option("--format", words.Format,
                    "Output format: text (default), csv, json, svg, gpl or npz, as analyze "
                    "--merge writes")
        ->check(CLI::IsMember({"text", "csv", "json", "svg", "gpl", "npz"}, CLI::ignore_case));
    AddListingArguments(merge, options, words, nearWords);
    merge.add_flag("--allow-empty", options.AllowEmpty,
                   "Results that hold no file merge to an empty result with status 0, rather "
                   "than status 6");
}

// #RRGGBB, and a colour no dimmed pixel of an overlay can be.
std::optional<TPixel> SignalColourOf(const std::string& text) {
    // Exactly seven characters: the # and six hexadecimal digits. The search starts at 1 to skip
    // the #, and short forms such as #F0F are refused.
    if (text.size() != 7 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        return std::nullopt;
    }
    // The tests above leave std::stoul nothing it could throw on. The top byte is set to FF, so
    // #FF00FF becomes 0xFFFF00FF.
    return 0xFF000000u | static_cast<TPixel>(std::stoul(text.substr(1), nullptr, 16));
}

// Tests the form first and the visibility second, so each fault gets its own message. By the rule
// quoted below, #FF00FF passes on any of its channels, while #405060 has channels 64, 80 and 96,
// all of which a dimmed pixel could have too.
const CLI::Validator kSignalColour(
    [](std::string& text) -> std::string {
        const std::optional<TPixel> colour = SignalColourOf(text);
        if (!colour) return "must be a colour #RRGGBB (got " + text + ")";
        if (!SignalStandsOut(*colour)) {
            return "must have a channel below 64 or above 127, or the dimmed picture (whose "
                   "channels are 64 to 127) could hold it too (got " +
                   text + ")";
        }
        return {};
    },
    "", "signal colour");

// An empty name is most often a variable that was never set: --overlay
// "$DIR" would write no overlay without a word, --out "$DIR" fail late.
const CLI::Validator kFolderName(
    [](std::string& text) -> std::string {
        // Whether the folder exists is not asked, because --out and --overlay both promise to make
        // a missing one.
        if (text.empty()) return "must name a folder (got an empty name)";
        return {};
    },
    "", "folder");

// Asks the same function that ApplyAnalyzeWords later uses for the value, so the texts accepted
// here are exactly those it can convert.
const CLI::Validator kDistance(
    [](std::string& text) -> std::string {
        if (!SquaredReachOf(text)) {
            return "must be a number of at least 0 with at most 6 decimals, such as 40 or 12.5 "
                   "(got " +
                   text + ")";
        }
        return {};
    },
    "", "distance");

void AddForceFlag(CLI::App& command, TCliOptions& options, const char* what) {
    command.add_flag("--force", options.Force, what);
}

// Offers neither --depth nor --png-pixels, so ApplyAnalyzeWords gives snap the initial values of
// TAnalyzeWords: 8 bits a sample and PNG pixels on.
void AddSnapArguments(CLI::App& snap, TCliOptions& options, TAnalyzeWords& words) {
    AddAnswerFlag(snap, options);
    snap.add_option("--allowed", options.AllowedPalette,
                    "The allowed colours, as for check; of two equally near, the one listed "
                    "first is taken")
        ->required()
        ->type_name("PALETTE");
    snap.add_option("--max-distance", words.MaxDistance,
                    "A stray becomes the nearest allowed colour (Euclidean distance in red, "
                    "green and blue) when that is at most D away; farther ones are left and "
                    "reported")
        ->required()
        ->type_name("D")
        ->check(kDistance);
    snap.add_option("--out", options.OutFolder,
                    "Folder for the mended pictures (made if missing): one PNG per picture, "
                    "named after it, a -r folder's tree kept")
        ->required()
        ->type_name("DIR")
        ->check(kFolderName);
    AddForceFlag(snap, options,
                 "Write over files already in DIR (never over a file this run reads)");
    snap.add_option("--format", words.Format,
                    "Report format: text (default), csv or json (JSON Lines, one object per "
                    "picture)")
        ->check(CLI::IsMember({"text", "csv", "json"}, CLI::ignore_case));
    AddJobsArgument(snap, options);
    snap.add_flag("--summary", options.Summary,
                  "End with one line on standard error: pictures written, pixels changed, "
                  "stray pixels left, files that could not be snapped");
    AddFileSetArguments(snap, options);
}

// --signal and --force mean something here only together with --overlay. A validator sees one
// option at a time, so ParseArguments tests that link after the parse.
void AddCheckArguments(CLI::App& check, TCliOptions& options, TAnalyzeWords& words) {
    AddAnswerFlag(check, options);
    check
        .add_option("--allowed", options.AllowedPalette,
                    "The allowed colours: a GIMP palette, a file of #RRGGBB lines, or a result "
                    "of analyze --format json")
        ->required()
        ->type_name("PALETTE");
    check
        .add_option("--format", words.Format,
                    "Report format: text (default), csv or json (JSON Lines, one object per "
                    "picture with stray colours)")
        ->check(CLI::IsMember({"text", "csv", "json"}, CLI::ignore_case));
    AddJobsArgument(check, options);
    AddPngPixelsOption(check, words.PngPixels);
    AddStrictFlag(check, options);
    check.add_flag("--summary", options.Summary,
                   "End with one line on standard error: pictures checked, pictures with stray "
                   "colours, stray pixels, files that could not be checked");
    check
        .add_option("--max-per-file", options.MaxPerFile,
                    "Report at most N stray colours of each picture (the first N in order of "
                    "first appearance); the summary still counts them all")
        ->check(kWholeNumber);
    check
        .add_option("--depth", words.Depth,
                    "8 (default): pictures checked at 8 bits a sample, as analyze counts them; "
                    "16: samples as stored (8-bit pictures and palette colours x 257), the "
                    "palette's lines may be #RRRRGGGGBBBB and its result a --depth 16 one")
        ->check(CLI::IsMember({"8", "16"}));
    check
        .add_option("--overlay", options.OverlayFolder,
                    "Write, for each picture with stray colours, NAME.overlay.png into DIR "
                    "(made if missing): its strays in the --signal colour over the picture "
                    "dimmed toward grey")
        ->type_name("DIR")
        ->check(kFolderName);
    // ParseArguments looks this option up by its name to learn whether it was typed. CLI11 throws
    // for a name it does not know, so a new name must be changed there too.
    check
        .add_option("--signal", words.Signal,
                    "The colour of the strays in an overlay (default #FF00FF)")
        ->type_name("#RRGGBB")
        ->check(kSignalColour);
    AddForceFlag(check, options,
                 "Write overlays over files already in DIR (never over a picture this run "
                 "reads)");
    AddFileSetArguments(check, options);
}

// Of the listing options it adds the colour names by themselves, through a TNearWords of its own
// that ParseArguments picks for this command.
void AddPaletteCommandArguments(CLI::App& palette, TCliOptions& options, TAnalyzeWords& words,
                                TNearWords& nearWords) {
    AddAnswerFlag(palette, options);
    AddPaletteArguments(palette, options);
    palette
        .add_option("--format", words.Format,
                    "Output format: text (default), csv, json, svg (swatches) or gpl (a GIMP "
                    "palette)")
        ->check(CLI::IsMember({"text", "csv", "json", "svg", "gpl"}, CLI::ignore_case));
    AddNamesArgument(palette, nearWords);
    AddJobsArgument(palette, options);
    AddPngPixelsOption(palette, words.PngPixels);
    AddStrictFlag(palette, options);
    palette
        .add_option("--frames", words.Frames,
                    "first (default) or all: every frame of an animation (page of a TIFF) counts")
        ->check(CLI::IsMember({"first", "all"}, CLI::ignore_case));
    palette.add_flag("--skip-transparent", options.SkipTransparent,
                     "Leave pixels of alpha 0 out (PNG, GIF, WebP and TIFF)");
    AddFileSetArguments(palette, options);
}

// A set of files needs a source; standard input can serve only one of them.
std::optional<std::string> FileSetProblem(const TCliOptions& options) {
    // Options.Command must be set before this is called, as the last test depends on it. The first
    // problem found is the one reported.
    if (options.Files.empty() && options.FileLists.empty()) {
        return "no FILE given: name files, folders with -r, or a list with --files-from";
    }
    // Counts names that are exactly "-"; a file called "-a" or "./-" does not count.
    const auto readsStandardInput = [](const std::vector<std::string>& names) {
        return static_cast<std::size_t>(std::count(names.begin(), names.end(), "-"));
    };
    // Pictures and lists are added together because they share one stream: "--files-from - -"
    // counts 1 + 1 and is refused, just as "- -" is. Names inside a list are not looked at here,
    // as no list is read at this point.
    if (readsStandardInput(options.Files) + readsStandardInput(options.FileLists) > 1) {
        return "standard input (-) can be read only once: as one picture or as one --files-from "
               "list";
    }
    // list is exempt because -0 also ends the names it prints with NUL, which makes sense without
    // any list to read.
    if (options.NulSeparated && options.FileLists.empty() && options.Command != TCommand::List) {
        return "-0/--null applies to --files-from lists, and none is given";
    }
    return std::nullopt;
}

// Runs after a successful parse, so the words have passed the checks of their subcommand. The
// words "text" and "first" of --format and --sort have no branch: they leave Format and Order as
// TCliOptions set them, so its defaults must agree with those words. The remaining fields are
// overwritten on every call.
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
    } else if (format == "npz") {
        options.Format = TAnalysisFormat::Npz;
    } else if (format == "matrix") {
        options.Format = TAnalysisFormat::Matrix;
    }
    options.AllFrames = LowerCaseAscii(words.Frames) == "all";
    options.Depth = words.Depth == "16" ? 16 : 8;
    if (LowerCaseAscii(words.Order) == "count") options.Order = TAnalysisOrder::MostFrequent;
    // Anything but "off" counts as on, so the default and a typed ON come out the same.
    options.PngPixels = LowerCaseAscii(words.PngPixels) != "off";
    options.PaletteIndices = LowerCaseAscii(words.PaletteIndices) != "off";
    // A typed colour has passed kSignalColour, which uses this same function, so the fallback does
    // not replace what the user gave.
    options.Signal = SignalColourOf(words.Signal).value_or(kDefaultSignal);
    // Only snap declares --max-distance, and it requires it; 0 stands in when SquaredReachOf finds
    // no distance in the text.
    options.SquaredReach = SquaredReachOf(words.MaxDistance).value_or(0);
}

}  // namespace

// `taskset` and container limits narrow the cores below the machine's.
unsigned DefaultJobs() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The mask lists the cores this process may run on: under "taskset -c 0-3" on a machine of 16
    // cores the result is 4. The call can fail, for instance when the kernel's mask does not fit
    // in cpu_set_t, and the count below then takes over.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
    }
    // The standard lets hardware_concurrency return 0 when the number is unknown; at least one job
    // must remain.
    return std::max(1u, std::thread::hardware_concurrency());
}

// Returns nothing when options is ready and options.Command should run. Otherwise it returns the
// status to exit with, which is 0 after a help or version text that was written in full; the
// message has then been printed and options may be filled in part.
std::optional<int> ParseArguments(int argc, const char* const* argv, TCliOptions& options) {
    // Comes before CLI11 is set up, so its message does not pass through UsageErrorText and has to
    // escape the word and add the prefix and the hint itself.
    if (const auto word = UnknownSubcommand(argc, argv)) {
        std::fprintf(stderr,
                     "tintora-cli: unknown subcommand '%s'; the subcommands are analyze (also "
                     "analyse), classes, count, info, merge, check, snap, list and palette\n%s",
                     EscapeControls(*word).c_str(), kHelpHint);
        return kExitUsage;
    }
    CLI::App app{"Counts the colours of a BMP, PNG, XBM, JPEG, GIF, WebP or TIFF image.",
                 "tintora-cli"};
    app.footer(kExitStatusFooter);
    // Every usage error starts as the tool's other messages do; subcommands
    // take this over when they are added.
    app.failure_message([](const CLI::App*, const CLI::Error& e) { return UsageErrorText(e); });
    // Exactly one subcommand per run. The shared TAnalyzeWords and the last branch of this
    // function, which takes whatever is left to be info, both rely on it.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("tintora-cli ") + TINTORA_VERSION,
                         "Print the version and exit");

    CLI::App* analyze =
        app.add_subcommand("analyze", "List every distinct colour with its pixel count");
    analyze->alias("analyse");
    AddAnswerFlag(*analyze, options);
    // Has to be set before the parse, which overwrites it when -j is given; set afterwards, it
    // would undo the user's choice.
    options.Jobs = DefaultJobs();
    // CLI11 keeps references to these objects and writes to them inside app.parse, so they must
    // live in this function and not in a helper that returns before the parse.
    TAnalyzeWords words;
    // Each subcommand its own: the options they point at are its own.
    TNearWords analyzeNear;
    TNearWords mergeNear;
    TNearWords paletteNear;
    AddAnalyzeArguments(*analyze, options, words, analyzeNear);

    CLI::App* count =
        app.add_subcommand("count", "Count the pixels of one colour given as hexadecimal RRGGBB");
    // Positional arguments are filled in the order they are declared, so FILE has to be added
    // before HEXTEXT for "count a.png FF8000" to be read the right way round.
    AddCommonArguments(*count, options);
    // count does not go through ApplyAnalyzeWords; this text is converted in its own branch at the
    // end.
    std::string countPngPixels = "on";
    AddPngPixelsOption(*count, countPngPixels);
    AddStrictFlag(*count, options);
    count->add_option("HEXTEXT", options.HexText, "Colour as hexadecimal text, e.g. #FF8000")
        ->required();

    CLI::App* info = app.add_subcommand("info", "Show the reader's log lines and parameters");
    AddCommonArguments(*info, options);
    info->add_flag("--json", options.Json, "One JSON object instead of text");

    CLI::App* merge = app.add_subcommand(
        "merge",
        "Merge results saved by analyze (--format json or npz) into the listing of the whole set");
    AddMergeArguments(*merge, options, words, mergeNear);

    CLI::App* check = app.add_subcommand(
        "check", "Report the colours of each picture outside an allowed set (status 1 if any)");
    AddCheckArguments(*check, options, words);

    CLI::App* snap = app.add_subcommand(
        "snap",
        "Write each picture with its stray colours made the nearest allowed colour within "
        "--max-distance, as PNG files in --out (status 1 if any stray is left)");
    AddSnapArguments(*snap, options, words);

    CLI::App* classes = app.add_subcommand(
        "classes",
        "Per colour of a set of pictures: its pixels, share, the files holding it and its "
        "median-frequency class weight");
    AddClassesArguments(*classes, options, words);

    CLI::App* list = app.add_subcommand(
        "list",
        "Print the files that analyze and check would read, one a line (NUL-separated "
        "with -0), for cutting a dataset into shards");
    list->footer(kExitStatusFooter);
    AddFileSetArguments(*list, options);

    CLI::App* palette = app.add_subcommand(
        "palette",
        "Choose a palette of K colours that stands for the pictures (one palette of the whole "
        "set) or for saved results");
    AddPaletteCommandArguments(*palette, options, words, paletteNear);

    // Help and version go through the tool's own writer rather than
    // std::cout, whose failed write left no errno for the message, only
    // "Input/output error".
    const auto writeAndFinish = [&app](const CLI::Error& e) {
        std::ostringstream text;
        // Both streams lead to the same buffer, so whichever one CLI11 chooses for the text, it
        // ends up in one string.
        const int status = app.exit(e, text, text);
        const std::string written = text.str();
        WriteStandardOutput(written.data(), written.size());
        // The success status counts only if the output really went out; help sent to a full disk
        // ends with kExitOtherError.
        return FinishStandardOutput() ? status : kExitOtherError;
    };
    try {
        // CLI11 reports help and version by exceptions derived from ParseError, so their handlers
        // must stand before the general one. Otherwise --help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return writeAndFinish(e);
    } catch (const CLI::CallForAllHelp& e) {
        return writeAndFinish(e);
    } catch (const CLI::CallForVersion& e) {
        return writeAndFinish(e);
    } catch (const CLI::ParseError& e) {
        // Prints the message through UsageErrorText. The status CLI11 returns is dropped, as its
        // own error numbers are not the ones promised in the footer.
        app.exit(e);
        return kExitUsage;
    }

    if (analyze->parsed() || check->parsed() || list->parsed() || snap->parsed() ||
        classes->parsed() || palette->parsed()) {
        // One of the six is known to be parsed here, so list needs no test and takes the last
        // place. The tests below depend on Command being set first.
        options.Command = analyze->parsed()   ? TCommand::Analyze
                          : check->parsed()   ? TCommand::Check
                          : snap->parsed()    ? TCommand::Snap
                          : classes->parsed() ? TCommand::Classes
                          : palette->parsed() ? TCommand::Palette
                                              : TCommand::List;
        // With names from lists alone Files is empty, and front() on an empty vector is undefined.
        if (!options.Files.empty()) options.File = options.Files.front();
        // Must come before the tests, which read Format and Depth as converted values.
        ApplyAnalyzeWords(words, options);
        // Holds the first problem found; each later test is skipped once it is set, so the user
        // sees one message and the order of the tests decides which.
        auto problem = FileSetProblem(options);
        // Asks the option whether it was typed, because options.Signal has a value either way. For
        // another subcommand check's option stays empty, so the test passes it by.
        if (!problem && !check->get_option("--signal")->empty() && options.OverlayFolder.empty()) {
            problem = "--signal colours overlays: give --overlay DIR";
        }
        // The command is tested too because snap has a --force of its own, which concerns --out
        // and needs no overlay.
        if (!problem && options.Force && options.Command == TCommand::Check &&
            options.OverlayFolder.empty()) {
            problem = "--force applies to the overlays: give --overlay DIR";
        }
        if (!problem) {
            // check, list, snap and classes declare no near-colour options, so for them
            // analyzeNear still holds its initial state.
            problem = ApplyNearWords(palette->parsed() ? paletteNear : analyzeNear, options);
        }
        if (!problem && options.Results && (options.Recursive || !options.FileLists.empty())) {
            problem = "--results takes the results as FILE arguments; -r and --files-from are "
                      "for pictures";
        }
        if (!problem && options.Results &&
            std::count(options.Files.begin(), options.Files.end(), "-") > 1) {
            problem = "standard input (-) can be read only once";
        }
        // Merge is a flag of analyze, the one command in this branch whose --format accepts npz.
        if (!problem && options.Format == TAnalysisFormat::Npz && !options.Merge) {
            problem = "--format npz writes one merged result: give --merge";
        }
        if (!problem && options.Format == TAnalysisFormat::Gpl && options.Depth == 16) {
            problem = "--format gpl writes a GIMP palette, whose colours are 8-bit: it cannot "
                      "hold the colours of --depth 16";
        }
        if (!problem && options.Format == TAnalysisFormat::Matrix && options.Merge) {
            problem = "--format matrix is a table of every file: leave out --merge";
        }
        if (!problem && options.Format == TAnalysisFormat::Matrix && options.Top) {
            problem =
                "--format matrix has a column for every colour of the set: --top does not "
                "apply";
        }
        // The test goes by the number of FILE arguments, which says nothing about how many
        // pictures a folder or a list stands for. palette is left out because its SVG shows the
        // swatches of a chosen palette, not a listing per file.
        if (!problem && !NamesASet(options) && options.Command != TCommand::Palette) {
            problem = SvgFileSetProblem(options.Format, options.Files.size(), options.Merge);
        }
        if (problem) {
            // The error is built but not thrown: app.exit prints it through the same failure
            // message as CLI11's own errors, so both kinds look alike.
            app.exit(CLI::ValidationError(*problem));
            return kExitUsage;
        }
    } else if (merge->parsed()) {
        options.Command = TCommand::Merge;
        // RESULT is required, so a successful parse leaves at least one name here.
        options.File = options.Files.front();
        ApplyAnalyzeWords(words, options);
        if (std::count(options.Files.begin(), options.Files.end(), "-") > 1) {
            app.exit(CLI::ValidationError("standard input (-) can be read only once"));
            return kExitUsage;
        }
        // mergeNear, not analyzeNear: merge's options were bound to it, and it holds the pointer
        // to merge's own --sort.
        if (const auto problem = ApplyNearWords(mergeNear, options)) {
            app.exit(CLI::ValidationError(*problem));
            return kExitUsage;
        }
    } else if (count->parsed()) {
        options.Command = TCommand::Count;
        // The one text count has to convert; its remaining options are bound directly to fields.
        options.PngPixels = LowerCaseAscii(countPngPixels) != "off";
    } else {
        // With exactly one subcommand required and the others tested above, this can only be info.
        options.Command = TCommand::Info;
    }
    return std::nullopt;
}

}  // namespace tintora::cli
