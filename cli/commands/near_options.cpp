#include "cli/commands/near_options.h"

#include <charconv>
#include <cmath>

#include "analysis/near/palette.h"
#include "platform/number_text.h"

namespace tintora::cli {

std::optional<double> ParseRadius(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
        value < 0 || value > kMostRadius) {
        return std::nullopt;
    }
    // "-0" is taken as 0; without this its sign would be written back
    // ("within -0", "radius": -0).
    return value == 0 ? 0.0 : value;
}

namespace {

const CLI::Validator kRadius(
    [](std::string& text) -> std::string {
        if (ParseRadius(text)) return {};
        return "must be a number from 0 to " + std::to_string(static_cast<int>(kMostRadius)) +
               ", such as 2 or 0.5 (got " + text + ")";
    },
    "RADIUS", "radius");

const CLI::Validator kPaletteSize(
    [](std::string& text) -> std::string {
        const bool digits =
            !text.empty() && text.size() <= 3 && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits && std::stoul(text) >= 1 && std::stoul(text) <= near::kMostPaletteColours) {
            return {};
        }
        return "must be a whole number from 1 to " + std::to_string(near::kMostPaletteColours) +
               " (got " + text + ")";
    },
    "K", "palette size");

near::TColourMetric MetricOf(const std::string& word) {
    const std::string w = LowerCaseAscii(word);
    if (w == "ciede2000") return near::TColourMetric::Ciede2000;
    if (w == "rgb") return near::TColourMetric::Rgb;
    return near::TColourMetric::OkLab;
}

}  // namespace

void AddGroupArguments(CLI::App& command, TCliOptions& options, TNearWords& words) {
    words.GroupOption =
        command
            .add_option("--group", words.Group,
                        "List groups of near colours instead of colours: colours within RADIUS "
                        "of each other by --metric (oklab: ΔE in OKLab × 100, where 2 is hard to "
                        "tell apart), each group with its leader, mean colour, pixels, share and "
                        "number of colours; 0 leaves every colour a group of its own")
            ->type_name("RADIUS")
            ->check(kRadius);
    words.MetricOption =
        command
            .add_option("--metric", words.Metric,
                        "With --group: oklab (default, ΔE in OKLab × 100), ciede2000 (CIEDE2000 "
                        "in CIELAB, D65) or rgb (Euclidean distance of the 8-bit values)")
            ->check(CLI::IsMember({"oklab", "ciede2000", "rgb"}, CLI::ignore_case));
    words.ModeOption =
        command
            .add_option("--mode", words.Mode,
                        "With --group: leader (default: colours most frequent first, each joins "
                        "the first leader within the radius or leads a group of its own) or "
                        "linkage (colours within the radius of each other are one group, through "
                        "any chain)")
            ->check(CLI::IsMember({"leader", "linkage"}, CLI::ignore_case));
    words.MembersOption = command.add_flag(
        "--members", options.GroupMembers,
        "With --group: list each group's colours too (text, CSV and JSON)");
}

void AddNamesArgument(CLI::App& command, TNearWords& words) {
    command
        .add_option("--names", words.Names,
                    "Give every colour listed (and every group, by its mean) the nearest name of "
                    "a list by OKLab distance: css (CSS Color 4's 148 keywords), x11 (X11's "
                    "rgb.txt) or xkcd (the xkcd colour survey's 949 names)")
        ->check(CLI::IsMember({"css", "x11", "xkcd"}, CLI::ignore_case));
}

void AddPaletteArguments(CLI::App& palette, TCliOptions& options) {
    palette
        .add_option("-k,--colours", options.PaletteColours,
                    "The palette's size: 1 to 256 colours (default 16)")
        ->check(kPaletteSize);
    palette.add_flag("--results", options.Results,
                     "The FILE arguments are results saved by analyze --format json or npz (told "
                     "by their content), merged in order as merge merges them, not pictures");
}

std::optional<std::string> ApplyNearWords(const TNearWords& words, TCliOptions& options) {
    if (!words.Names.empty()) {
        const std::string w = LowerCaseAscii(words.Names);
        options.Names = w == "x11" ? near::TNameList::X11
                        : w == "xkcd" ? near::TNameList::Xkcd
                                      : near::TNameList::Css;
    }
    const bool grouped = words.GroupOption != nullptr && words.GroupOption->count() != 0;
    if (!grouped) {
        for (const CLI::Option* o : {words.MetricOption, words.ModeOption, words.MembersOption}) {
            if (o != nullptr && o->count() != 0) return o->get_name() + " applies to --group";
        }
    } else {
        TGroupRequest group;
        group.Radius = *ParseRadius(words.Group);
        group.Metric = MetricOf(words.Metric);
        group.Mode = LowerCaseAscii(words.Mode) == "linkage" ? near::TGroupMode::Linkage
                                                             : near::TGroupMode::Leader;
        options.Group = group;
        if (options.Alpha) {
            return "--group measures colours by red, green and blue; it does not take --alpha";
        }
        if (words.SortOption != nullptr && words.SortOption->count() != 0) {
            return "--group lists groups by their pixels, most first; --sort does not apply";
        }
    }
    if ((options.Group || options.Names) && options.Depth == 16) {
        return std::string(options.Group ? "--group" : "--names") +
               " measures 8-bit colours; it does not take --depth 16";
    }
    if ((options.Group || options.Names) && options.Format == TAnalysisFormat::Matrix) {
        return std::string(options.Group ? "--group" : "--names") +
               " does not go into --format matrix, a table of every colour of every file";
    }
    if ((options.Group || options.Names) && options.Format == TAnalysisFormat::Npz) {
        return std::string(options.Group ? "--group" : "--names") +
               " does not go into --format npz, which is the saved tally that merge reads";
    }
    return std::nullopt;
}

}  // namespace tintora::cli
