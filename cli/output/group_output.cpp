#include "cli/output/group_output.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "analysis/near/colour_groups.h"
#include "cli/output/analysis_output.h"
#include "cli/output/chunked_text.h"
#include "cli/output/colour_fields.h"
#include "cli/output/colour_name_text.h"
#include "cli/output/gpl_output.h"
#include "cli/output/standard_output.h"
#include "cli/output/svg_output.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"
#include "cli/text/terminal_text.h"

namespace tintora::cli {

namespace {

// Chains named on standard error before "and N more".
constexpr std::size_t kChainsNamed = 5;

const char* MetricWord(near::TColourMetric metric) {
    switch (metric) {
        case near::TColourMetric::OkLab:
            return "oklab";
        case near::TColourMetric::Ciede2000:
            return "ciede2000";
        case near::TColourMetric::Rgb:
            break;
    }
    return "rgb";
}

const char* ModeWord(near::TGroupMode mode) {
    return mode == near::TGroupMode::Leader ? "leader" : "linkage";
}

// The shortest text that reads back as the radius: "2", "0.5".
std::string RadiusText(double radius) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, radius);
    return std::string(text, result.ptr);
}

std::string TripleText(TPixel colour) {
    return "(" + std::to_string(PixelRed(colour)) + ", " + std::to_string(PixelGreen(colour)) +
           ", " + std::to_string(PixelBlue(colour)) + ")";
}

// The listing as written: the groups shown (--top), their colours, names.
struct TGroupView {
    TGroupView(const TCliOptions& options, std::span<const TColourTotal> entries,
               const TListingExtras& extras, unsigned threads)
        : Options(options),
          Entries(entries),
          Extras(extras),
          Request(*options.Group),
          Groups(near::GroupColours(
              entries, near::TGroupOptions{Request.Metric, Request.Radius, Request.Mode, threads})) {}

    std::size_t Shown(std::uint64_t byDefault) const {
        const std::uint64_t most = Options.Top.value_or(byDefault);
        return static_cast<std::size_t>(std::min<std::uint64_t>(most, Groups.Groups.size()));
    }
    std::size_t ShownInListing() const {
        return Options.Top ? Shown(0) : Groups.Groups.size();
    }
    TPixel LeaderColour(const near::TColourGroup& g) const { return Entries[g.Leader].Colour; }
    std::uint32_t Member(const near::TColourGroup& g, std::uint32_t m) const {
        return Groups.Members[g.FirstMember + m];
    }
    std::string Describe() const {
        return std::string(MetricWord(Request.Metric)) + " within " + RadiusText(Request.Radius) +
               ", " + ModeWord(Request.Mode);
    }

    const TCliOptions& Options;
    std::span<const TColourTotal> Entries;
    const TListingExtras& Extras;
    TGroupRequest Request;
    near::TColourGroups Groups;
};

std::string TextName(const TGroupView& view, TPixel colour) {
    if (view.Extras.Names == nullptr) return {};
    return "  " + NameText(view.Extras.Names->Nearest(colour));
}

void WriteText(const TGroupView& view, std::size_t distinct, const TTextSink& sink) {
    TChunkedText out(sink);
    out << ListingHeading(distinct, view.Extras) << "\n"
        << "Groups: " << std::to_string(view.Groups.Groups.size()) << " (" << view.Describe()
        << ")\n\n";
    const std::uint64_t total = view.Groups.TotalPixels;
    for (std::size_t i = 0; i < view.ShownInListing(); ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        out << TripleText(view.LeaderColour(g)) << ": " << Counted(g.Count, "pixel", "pixels")
            << ", " << ShareText(g.Count, total) << ", "
            << Counted(g.MemberCount, "colour", "colours") << ", mean " << TripleText(g.Mean)
            << TextName(view, g.Mean) << "\n";
        if (!view.Options.GroupMembers) continue;
        for (std::uint32_t m = 0; m < g.MemberCount; ++m) {
            const TColourTotal& e = view.Entries[view.Member(g, m)];
            out << "  " << TripleText(e.Colour) << ": " << std::to_string(e.Count)
                << TextName(view, e.Colour) << "\n";
        }
    }
}

std::string CsvName(const TGroupView& view, TPixel colour) {
    if (view.Extras.Names == nullptr) return {};
    return CsvNameFields(view.Extras.Names->Nearest(colour));
}

void WriteCsvRows(const TGroupView& view, const std::string& first, const TTextSink& sink) {
    TChunkedText out(sink);
    const std::uint64_t total = view.Groups.TotalPixels;
    for (std::size_t i = 0; i < view.ShownInListing(); ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        const std::string number = first + std::to_string(i + 1) + ",";
        const TPixel leader = view.LeaderColour(g);
        if (view.Options.GroupMembers) {
            for (std::uint32_t m = 0; m < g.MemberCount; ++m) {
                const TColourTotal& e = view.Entries[view.Member(g, m)];
                out << number << HexText(leader) << "," << std::to_string(PixelRed(e.Colour))
                    << "," << std::to_string(PixelGreen(e.Colour)) << ","
                    << std::to_string(PixelBlue(e.Colour)) << "," << HexText(e.Colour) << ","
                    << std::to_string(e.Count) << CsvName(view, e.Colour) << "\n";
            }
            continue;
        }
        out << number << std::to_string(PixelRed(leader)) << ","
            << std::to_string(PixelGreen(leader)) << "," << std::to_string(PixelBlue(leader))
            << "," << HexText(leader) << "," << std::to_string(g.Count) << ","
            << ShareFraction(g.Count, total) << "," << std::to_string(g.MemberCount) << ","
            << std::to_string(PixelRed(g.Mean)) << "," << std::to_string(PixelGreen(g.Mean)) << ","
            << std::to_string(PixelBlue(g.Mean)) << "," << HexText(g.Mean) << ","
            << FixedDecimal(g.Spread, 4) << CsvName(view, g.Mean) << "\n";
    }
}

std::string JsonColour(TPixel colour) {
    return "\"red\": " + std::to_string(PixelRed(colour)) + ", \"green\": " +
           std::to_string(PixelGreen(colour)) + ", \"blue\": " + std::to_string(PixelBlue(colour)) +
           ", \"hex\": \"" + HexText(colour) + "\"";
}

std::string JsonName(const TGroupView& view, TPixel colour) {
    if (view.Extras.Names == nullptr) return {};
    return JsonNamedMember(view.Extras.Names->List(), view.Extras.Names->Nearest(colour));
}

void WriteJson(const TGroupView& view, const std::string& nameMembers, std::size_t distinct,
               bool oneLine, const TTextSink& sink) {
    TChunkedText out(sink);
    out << "{" << nameMembers << ", \"distinct_colours\": " << std::to_string(distinct);
    if (view.Extras.Frames) {
        out << ", \"frames\": " << std::to_string(*view.Extras.Frames)
            << ", \"pixels\": " << std::to_string(view.Extras.Pixels);
    }
    out << JsonFailedMember(view.Extras.Failed);
    out << ", \"grouping\": {\"metric\": \"" << MetricWord(view.Request.Metric)
        << "\", \"radius\": " << RadiusText(view.Request.Radius) << ", \"mode\": \""
        << ModeWord(view.Request.Mode) << "\"}, \"groups_count\": "
        << std::to_string(view.Groups.Groups.size()) << ", \"groups\": [";
    const std::uint64_t total = view.Groups.TotalPixels;
    const std::size_t shown = view.ShownInListing();
    for (std::size_t i = 0; i < shown; ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        out << (i == 0 ? "" : ",") << (oneLine ? (i == 0 ? "" : " ") : "\n");
        out << "{\"group\": " << std::to_string(i + 1) << ", " << JsonColour(view.LeaderColour(g))
            << ", \"count\": " << std::to_string(g.Count)
            << ", \"share\": " << ShareFraction(g.Count, total)
            << ", \"colours\": " << std::to_string(g.MemberCount) << ", \"mean\": {"
            << JsonColour(g.Mean) << "}, \"spread\": " << FixedDecimal(g.Spread, 4)
            << JsonName(view, g.Mean);
        if (view.Options.GroupMembers) {
            out << ", \"members\": [";
            for (std::uint32_t m = 0; m < g.MemberCount; ++m) {
                const TColourTotal& e = view.Entries[view.Member(g, m)];
                out << (m == 0 ? "{" : ", {") << JsonColour(e.Colour)
                    << ", \"count\": " << std::to_string(e.Count) << JsonName(view, e.Colour) << "}";
            }
            out << "]";
        }
        out << "}";
    }
    if (shown != 0 && !oneLine) out << "\n";
    out << "]}\n";
}

std::string GroupLabel(const near::TColourGroup& g, std::uint64_t total) {
    return SwatchLabel(HexText(g.Mean) + " ×" + std::to_string(g.MemberCount), g.Count, total);
}

void WriteSvg(const TGroupView& view, const std::string& title, std::size_t distinct,
              const TTextSink& sink) {
    TSwatchPicture picture;
    picture.Title = title;
    const std::uint64_t total = view.Groups.TotalPixels;
    picture.Summary = Counted(distinct, "distinct colour", "distinct colours") + " in " +
                      Counted(view.Groups.Groups.size(), "group", "groups") + " (" +
                      view.Describe() + "), " + Counted(total, "pixel", "pixels");
    if (view.Extras.Frames) {
        picture.Summary += " in " + Counted(*view.Extras.Frames, "frame", "frames");
    }
    picture.TotalPixels = total;
    picture.Names = view.Extras.Names != nullptr;
    const std::size_t shown = view.Shown(kSvgDefaultSwatches);
    std::uint64_t shownPixels = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        TSwatchRow row{g.Mean, GroupLabel(g, total), g.Count, {}};
        if (picture.Names) row.Name = NameText(view.Extras.Names->Nearest(g.Mean));
        picture.Rows.push_back(std::move(row));
        shownPixels += g.Count;
    }
    const std::size_t others = view.Groups.Groups.size() - shown;
    if (others != 0) {
        picture.Other.emplace(Counted(others, "other group", "other groups") + ", " +
                                  ShareText(total - shownPixels, total),
                              total - shownPixels);
    }
    WriteSwatchPicture(picture, sink);
}

void WriteGpl(const TGroupView& view, const std::string& name, const TTextSink& sink) {
    std::vector<TPaletteLine> lines;
    const std::size_t shown = view.Shown(kGplDefaultColours);
    for (std::size_t i = 0; i < shown; ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        std::string label = HexText(g.Mean) + " " + std::to_string(g.Count) + " (" +
                            Counted(g.MemberCount, "colour", "colours") + ")";
        if (view.Extras.Names != nullptr) {
            label = NameText(view.Extras.Names->Nearest(g.Mean)) + " " + label;
        }
        lines.push_back({g.Mean, label});
    }
    WriteGimpPaletteLines(name, lines, sink);
}

// Linkage chains: groups whose members reach farther than twice the radius
// from their leader. The listing goes first, the warnings after it.
void ReportChains(const TGroupView& view, const std::string& label) {
    if (view.Request.Mode != near::TGroupMode::Linkage) return;
    const double limit = 2 * view.Request.Radius;
    std::size_t chains = 0;
    for (std::size_t i = 0; i < view.Groups.Groups.size(); ++i) {
        const near::TColourGroup& g = view.Groups.Groups[i];
        if (!(g.Spread > limit)) continue;
        if (chains == 0) FlushStandardOutput();
        if (++chains > kChainsNamed) continue;
        std::fprintf(stderr,
                     "tintora-cli: %s: warning: group %zu (led by %s, %u colours) is a chain: a "
                     "member lies %s from its leader, more than twice the radius %s\n",
                     EscapeControls(label).c_str(), i + 1, HexText(view.LeaderColour(g)).c_str(),
                     g.MemberCount, FixedDecimal(g.Spread, 2).c_str(),
                     RadiusText(view.Request.Radius).c_str());
    }
    if (chains > kChainsNamed) {
        std::fprintf(stderr, "tintora-cli: %s: warning: and %zu more chains\n",
                     EscapeControls(label).c_str(), chains - kChainsNamed);
    }
}

}  // namespace

void WriteGroupsCsvHeader(const TCliOptions& options, bool withFile, const TListingExtras& extras) {
    std::string header = withFile ? "file," : "";
    header += options.GroupMembers
                  ? "group,leader_hex,red,green,blue,hex,count"
                  : "group,red,green,blue,hex,count,share,colours,mean_red,mean_green,mean_blue,"
                    "mean_hex,spread";
    if (extras.Names != nullptr) header += kCsvNameHeader;
    header += "\n";
    WriteStandardOutput(header);
}

void WriteGroupedListing(const TCliOptions& options, const TListingWhere& where,
                         std::span<const TColourTotal> entries, const TListingExtras& extras,
                         unsigned threads) {
    const TGroupView view(options, entries, extras, threads);
    const TTextSink sink = StandardOutputSink();
    const bool merged = where.Place == TListingPlace::Merged;
    const std::string title = merged ? SetTitle(*where.Files) : where.File;
    const std::size_t distinct = entries.size();
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            if (where.Place != TListingPlace::OneOfMany) WriteGroupsCsvHeader(options, false, extras);
            WriteCsvRows(view, where.Place == TListingPlace::OneOfMany ? CsvField(where.File) + "," : "",
                         sink);
            break;
        case TAnalysisFormat::Json:
            WriteJson(view, merged ? JsonFilesMembers(*where.Files) : JsonFileMembers(where.File),
                      distinct, where.Place == TListingPlace::OneOfMany, sink);
            break;
        case TAnalysisFormat::Svg:
            WriteSvg(view, title, distinct, sink);
            break;
        case TAnalysisFormat::Gpl:
            WriteGpl(view, title, sink);
            break;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Npz:     // refused with --group
        case TAnalysisFormat::Matrix:  // refused with --group
            if (where.Place == TListingPlace::OneOfMany) {
                WriteStandardOutput((where.First ? "==> " : "\n==> ") + EscapeControls(where.File) +
                                    " <==\n");
            }
            WriteText(view, distinct, sink);
            break;
    }
    ReportChains(view, merged ? title : where.File);
}

}  // namespace tintora::cli
