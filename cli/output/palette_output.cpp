#include "cli/output/palette_output.h"

#include "analysis/analysis_text.h"
#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"
#include "cli/output/colour_name_text.h"
#include "cli/output/gpl_output.h"
#include "cli/output/standard_output.h"
#include "cli/output/svg_output.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"

namespace tintora::cli {

namespace {

std::string Summary(const TPaletteListing& l) {
    const near::TPalette& p = *l.Palette;
    return "Palette of " + Counted(p.Colours.size(), "colour", "colours") + " for " +
           Counted(l.Distinct, "distinct colour", "distinct colours") + ", " +
           Counted(p.TotalPixels, "pixel", "pixels") + "; mean distance " +
           FixedDecimal(p.MeanError, 2) + " (ΔE_OK × 100)";
}

std::string Name(const TListingExtras& extras, TPixel colour) {
    return extras.Names == nullptr ? "" : NameText(extras.Names->Nearest(colour));
}

void WriteText(const TPaletteListing& l, const TListingExtras& extras) {
    const near::TPalette& p = *l.Palette;
    std::string text = Summary(l) + "\n\n";
    for (const near::TPaletteColour& c : p.Colours) {
        text += "(" + std::to_string(PixelRed(c.Colour)) + ", " +
                std::to_string(PixelGreen(c.Colour)) + ", " + std::to_string(PixelBlue(c.Colour)) +
                "): " + Counted(c.Count, "pixel", "pixels") + ", " +
                ShareText(c.Count, p.TotalPixels);
        if (extras.Names != nullptr) text += "  " + Name(extras, c.Colour);
        text += "\n";
    }
    WriteStandardOutput(text);
}

void WriteCsv(const TPaletteListing& l, const TListingExtras& extras) {
    const near::TPalette& p = *l.Palette;
    std::string text = "red,green,blue,hex,count,share";
    if (extras.Names != nullptr) text += kCsvNameHeader;
    text += "\n";
    for (const near::TPaletteColour& c : p.Colours) {
        text += std::to_string(PixelRed(c.Colour)) + "," + std::to_string(PixelGreen(c.Colour)) +
                "," + std::to_string(PixelBlue(c.Colour)) + "," + HexText(c.Colour) + "," +
                std::to_string(c.Count) + "," + ShareFraction(c.Count, p.TotalPixels);
        if (extras.Names != nullptr) text += CsvNameFields(extras.Names->Nearest(c.Colour));
        text += "\n";
    }
    WriteStandardOutput(text);
}

void WriteJson(const TPaletteListing& l, const TListingExtras& extras, unsigned asked) {
    const near::TPalette& p = *l.Palette;
    std::string text = "{" + JsonFilesMembers(l.Files) +
                       ", \"distinct_colours\": " + std::to_string(l.Distinct);
    text += JsonFailedMember(extras.Failed);
    text += ", \"palette\": {\"asked\": " + std::to_string(asked) +
            ", \"method\": \"variance splits, k-means in OKLab\", \"rounds\": " +
            std::to_string(p.Rounds) + ", \"mean_error\": " + FixedDecimal(p.MeanError, 4) +
            "}, \"colours\": [";
    for (std::size_t i = 0; i < p.Colours.size(); ++i) {
        const near::TPaletteColour& c = p.Colours[i];
        text += (i == 0 ? "\n{" : ",\n{");
        text += "\"red\": " + std::to_string(PixelRed(c.Colour)) +
                ", \"green\": " + std::to_string(PixelGreen(c.Colour)) +
                ", \"blue\": " + std::to_string(PixelBlue(c.Colour)) + ", \"hex\": \"" +
                HexText(c.Colour) + "\", \"count\": " + std::to_string(c.Count) +
                ", \"share\": " + ShareFraction(c.Count, p.TotalPixels);
        if (extras.Names != nullptr) {
            text += JsonNamedMember(extras.Names->List(), extras.Names->Nearest(c.Colour));
        }
        text += "}";
    }
    text += p.Colours.empty() ? "]}\n" : "\n]}\n";
    WriteStandardOutput(text);
}

void WriteSvg(const TPaletteListing& l, const TListingExtras& extras) {
    const near::TPalette& p = *l.Palette;
    TSwatchPicture picture;
    picture.Title = SetTitle(l.Files);
    picture.Summary = Summary(l);
    picture.TotalPixels = p.TotalPixels;
    picture.Names = extras.Names != nullptr;
    for (const near::TPaletteColour& c : p.Colours) {
        picture.Rows.push_back(
            {c.Colour, SwatchLabel(HexText(c.Colour), c.Count, p.TotalPixels), c.Count,
             Name(extras, c.Colour)});
    }
    WriteSwatchPicture(picture, StandardOutputSink());
}

void WriteGpl(const TPaletteListing& l, const TListingExtras& extras) {
    std::vector<TPaletteLine> lines;
    for (const near::TPaletteColour& c : l.Palette->Colours) {
        std::string label = HexText(c.Colour) + " " + std::to_string(c.Count);
        if (extras.Names != nullptr) label = Name(extras, c.Colour) + " " + label;
        lines.push_back({c.Colour, label});
    }
    WriteGimpPaletteLines(SetTitle(l.Files), lines, StandardOutputSink());
}

}  // namespace

void WritePaletteListing(const TCliOptions& options, const TPaletteListing& listing,
                         const TListingExtras& extras) {
    switch (options.Format) {
        case TAnalysisFormat::Csv:
            WriteCsv(listing, extras);
            return;
        case TAnalysisFormat::Json:
            WriteJson(listing, extras, options.PaletteColours);
            return;
        case TAnalysisFormat::Svg:
            WriteSvg(listing, extras);
            return;
        case TAnalysisFormat::Gpl:
            WriteGpl(listing, extras);
            return;
        case TAnalysisFormat::Text:
        case TAnalysisFormat::Npz:  // not formats of palette
        case TAnalysisFormat::Matrix:
            break;
    }
    WriteText(listing, extras);
}

}  // namespace tintora::cli
