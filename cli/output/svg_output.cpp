#include "cli/output/svg_output.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "cli/output/chunked_text.h"
#include "cli/output/colour_fields.h"
#include "cli/output/colour_name_text.h"
#include "cli/results/most_frequent.h"
#include "cli/text/decimal_text.h"
#include "cli/text/xml_text.h"

namespace tintora::cli {

namespace {

// The layout: a fixed width, one row per swatch. Each row has a plate in
// the swatch's colour that carries its label, and a track beside it where a
// bar of the same colour shows its share: the whole track is all pixels.
constexpr int kWidth = 800;
constexpr int kMargin = 20;
constexpr int kFirstRowTop = 76;
constexpr int kRowPitch = 30;
constexpr int kRowHeight = 24;
constexpr int kPlateWidth = 300;
constexpr int kTrackLeft = kMargin + kPlateWidth + 10;
constexpr int kTrackWidth = kWidth - kMargin - kTrackLeft;
// Characters of a 20-pixel heading that fit in the width.
constexpr std::size_t kHeadingWidth = 60;
// With names, a column for them right of the bars.
constexpr int kNameColumn = 200;

constexpr const char* kNeutralColour = "#BDBDBD";
constexpr const char* kTrackColour = "#EEEEEE";

// The colour a swatch is drawn in: a screen shows 8 bits a channel.
TPixel DrawnColour(TPixel colour) { return colour; }
TPixel DrawnColour(TWidePixel colour) {
    return MakePixel(ReduceSample16(WideRed(colour)), ReduceSample16(WideGreen(colour)),
                     ReduceSample16(WideBlue(colour)), ReduceSample16(WideAlpha(colour)));
}

// The opacity of an alpha byte, as SVG reads it: 0 to 1 with three decimals.
std::string Opacity(std::uint8_t alpha) {
    const unsigned thousandths = (alpha * 1000u + 127) / 255;
    std::string text = std::to_string(thousandths / 1000) + ".";
    const unsigned fraction = thousandths % 1000;
    text += static_cast<char>('0' + fraction / 100);
    text += static_cast<char>('0' + fraction / 10 % 10);
    text += static_cast<char>('0' + fraction % 10);
    return text;
}

// Hundredths as "I.FF", written without the locale: the picture is the same
// whatever the user's decimal point.
std::string Hundredths(std::uint64_t value) {
    const std::uint64_t fraction = value % 100;
    return std::to_string(value / 100) + (fraction < 10 ? ".0" : ".") + std::to_string(fraction);
}

// part / total of `scale`, in hundredths, rounded half up; 128-bit so that
// the counts of a merged set cannot overflow.
std::uint64_t ScaledHundredths(std::uint64_t part, std::uint64_t total, std::uint64_t scale) {
    if (total == 0) return 0;
    const unsigned __int128 scaled = static_cast<unsigned __int128>(part) * scale * 100 * 2 + total;
    return static_cast<std::uint64_t>(scaled / (static_cast<unsigned __int128>(total) * 2));
}

// A row's colour: its fill, and its opacity where alpha is shown.
struct TRowFill {
    std::string Fill;
    std::string Opacity;  // empty: opaque, no checkerboard
};

// One row: the plate with its label and the bar of `part` pixels.
void WriteRow(TChunkedText& out, std::uint64_t top, const TRowFill& colour, bool darkText,
              const std::string& label, std::uint64_t part, std::uint64_t total, bool neutral) {
    // A dashed outline marks the neutral bar as no colour of the picture,
    // even where the picture holds the same grey.
    const std::string outline = neutral ? R"( stroke="#000000" stroke-dasharray="4 3")"
                                        : R"( stroke="#000000" stroke-opacity="0.35")";
    const std::string& fill = colour.Fill;
    const std::string opacity =
        colour.Opacity.empty() ? "" : " fill-opacity=\"" + colour.Opacity + "\"";
    out << "<g>\n";
    if (!colour.Opacity.empty()) {
        out << "<rect x=\"" << kMargin << "\" y=\"" << top << "\" width=\"" << kPlateWidth
            << "\" height=\"" << kRowHeight << "\" fill=\"url(#checker)\"/>\n";
    }
    out << "<rect x=\"" << kMargin << "\" y=\"" << top << "\" width=\"" << kPlateWidth
        << "\" height=\"" << kRowHeight << "\" fill=\"" << fill << "\"" << opacity << outline
        << "/>\n";
    out << "<text x=\"" << kMargin + 8 << "\" y=\"" << top + 16 << "\" fill=\""
        << (darkText ? "#000000" : "#FFFFFF") << "\">" << EscapeXml(label) << "</text>\n";
    out << "<rect x=\"" << kTrackLeft << "\" y=\"" << top << "\" width=\"" << kTrackWidth
        << "\" height=\"" << kRowHeight << "\" fill=\"" << kTrackColour << "\"/>\n";
    const std::string barWidth = Hundredths(ScaledHundredths(part, total, kTrackWidth));
    if (!colour.Opacity.empty()) {
        out << "<rect x=\"" << kTrackLeft << "\" y=\"" << top << "\" width=\"" << barWidth
            << "\" height=\"" << kRowHeight << "\" fill=\"url(#checker)\"/>\n";
    }
    out << "<rect x=\"" << kTrackLeft << "\" y=\"" << top << "\" width=\"" << barWidth
        << "\" height=\"" << kRowHeight << "\" fill=\"" << fill << "\"" << opacity << outline
        << "/>\n";
    out << "</g>\n";
}

}  // namespace

namespace {

template <class Entry>
std::uint64_t SummedCounts(const Entry* entries, std::size_t count) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) total += entries[i].Count;
    return total;
}

}  // namespace

std::uint64_t TotalPixels(const TColourCount* entries, std::size_t count) {
    return SummedCounts(entries, count);
}

std::uint64_t TotalPixels(const TColourTotal* entries, std::size_t count) {
    return SummedCounts(entries, count);
}

std::uint64_t TotalPixels(const TWideColourTotal* entries, std::size_t count) {
    return SummedCounts(entries, count);
}

std::string SetTitle(const std::vector<std::string>& files) {
    std::string title;
    for (const std::string& file : files) {
        if (!title.empty()) title += ", ";
        title += file;
    }
    return title;
}

std::string ShareText(std::uint64_t part, std::uint64_t total) {
    const std::uint64_t hundredths = ScaledHundredths(part, total, 100);
    if (hundredths == 0 && part != 0) return "<0.01 %";
    if (hundredths == 10000 && part != total) return ">99.99 %";
    return Hundredths(hundredths) + " %";
}

bool DarkTextReadsBetter(TPixel colour) {
    const auto linear = [](std::uint8_t value) {
        const double s = value / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    const double luminance = 0.2126 * linear(PixelRed(colour)) +
                             0.7152 * linear(PixelGreen(colour)) +
                             0.0722 * linear(PixelBlue(colour));
    // Contrast with black (L + 0.05) / 0.05 against white 1.05 / (L + 0.05).
    return (luminance + 0.05) * (luminance + 0.05) >= 0.05 * 1.05;
}

void WriteSwatchPicture(const TSwatchPicture& picture, const TTextSink& sink) {
    const int width = picture.Names ? kWidth + kNameColumn : kWidth;
    // An empty picture still has one row: the words "no colours".
    const std::size_t rows = picture.Rows.size() + (picture.Other || picture.Rows.empty() ? 1 : 0);
    const auto height = static_cast<std::uint64_t>(kFirstRowTop) + rows * kRowPitch + 14;
    const std::string cleanTitle = CleanXmlUtf8(picture.Title);

    TChunkedText out(sink);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\""
        << height << "\" viewBox=\"0 0 " << width << " " << height
        << "\" font-family=\"sans-serif\">\n";
    // The whole title, where the heading may be shortened to fit.
    out << "<title>" << EscapeXml(cleanTitle) << ": " << EscapeXml(picture.Summary) << "</title>\n";
    out << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#FFFFFF\"/>\n";
    if (picture.Alpha) {
        // Light and mid grey squares, so that a translucent colour shows as such.
        out << "<defs><pattern id=\"checker\" width=\"12\" height=\"12\" "
               "patternUnits=\"userSpaceOnUse\"><rect width=\"12\" height=\"12\" "
               "fill=\"#FFFFFF\"/><rect width=\"6\" height=\"6\" fill=\"#CCCCCC\"/><rect x=\"6\" "
               "y=\"6\" width=\"6\" height=\"6\" fill=\"#CCCCCC\"/></pattern></defs>\n";
    }
    out << "<text x=\"" << kMargin << "\" y=\"34\" font-size=\"20\" font-weight=\"bold\">"
        << EscapeXml(FitText(cleanTitle, kHeadingWidth)) << "</text>\n";
    out << "<text x=\"" << kMargin << "\" y=\"58\" font-size=\"14\">" << EscapeXml(picture.Summary)
        << "</text>\n";

    out << "<g font-family=\"monospace\" font-size=\"12\">\n";
    std::uint64_t top = kFirstRowTop;
    for (const TSwatchRow& row : picture.Rows) {
        const std::string hex = HexText(row.Colour);
        const TRowFill fill{hex, picture.Alpha ? Opacity(PixelAlpha(row.Colour)) : ""};
        // Over the checkerboard a faint colour reads as the light squares.
        const bool dark = picture.Alpha && PixelAlpha(row.Colour) < 128
                              ? true
                              : DarkTextReadsBetter(row.Colour);
        WriteRow(out, top, fill, dark, row.Label, row.Part, picture.TotalPixels, false);
        if (picture.Names) {
            out << "<text x=\"" << kWidth << "\" y=\"" << top + 16 << "\">" << EscapeXml(row.Name)
                << "</text>\n";
        }
        top += kRowPitch;
    }
    if (picture.Other) {
        WriteRow(out, top, TRowFill{kNeutralColour, ""}, true, picture.Other->first,
                 picture.Other->second, picture.TotalPixels, true);
    } else if (picture.Rows.empty()) {
        out << "<text x=\"" << kMargin << "\" y=\"" << top + 16
            << "\" font-style=\"italic\" fill=\"#555555\">no colours</text>\n";
    }
    out << "</g>\n</svg>\n";
}

std::string SwatchLabel(const std::string& name, std::uint64_t part, std::uint64_t total) {
    return name + ": " + Counted(part, "pixel", "pixels") + ", " + ShareText(part, total);
}

namespace {

template <class Entry>
void WriteSvg(const std::string& title, std::uint64_t distinctColours, std::uint64_t totalPixels,
              const Entry* entries, std::size_t count, std::uint64_t swatches,
              const TTextSink& sink, const TListingExtras& extras) {
    const std::vector<Entry> shown = MostFrequentFirst(entries, count, swatches);
    std::uint64_t shownPixels = 0;
    for (const Entry& entry : shown) shownPixels += entry.Count;
    const std::uint64_t otherColours =
        distinctColours > shown.size() ? distinctColours - shown.size() : 0;
    const std::uint64_t otherPixels = totalPixels > shownPixels ? totalPixels - shownPixels : 0;

    TSwatchPicture picture;
    picture.Title = title;
    picture.Summary = Counted(distinctColours, "distinct colour", "distinct colours") + ", " +
                      Counted(totalPixels, "pixel", "pixels");
    if (extras.Frames) picture.Summary += " in " + Counted(*extras.Frames, "frame", "frames");
    picture.TotalPixels = totalPixels;
    picture.Alpha = extras.Alpha;
    picture.Names = extras.Names != nullptr;
    for (const Entry& entry : shown) {
        const TPixel drawn = DrawnColour(entry.Colour);
        const std::string name = HexText(entry.Colour, extras.Alpha);
        TSwatchRow row{drawn, SwatchLabel(name, entry.Count, totalPixels), entry.Count, {}};
        // Names are of 8-bit colours: --names refuses --depth 16 beforehand.
        if constexpr (!std::is_same_v<Entry, TWideColourTotal>) {
            if (extras.Names != nullptr) row.Name = NameText(extras.Names->Nearest(entry.Colour));
        }
        picture.Rows.push_back(std::move(row));
    }
    if (otherColours != 0) {
        picture.Other.emplace(Counted(otherColours, "other colour", "other colours") + ", " +
                                  ShareText(otherPixels, totalPixels),
                              otherPixels);
    }
    WriteSwatchPicture(picture, sink);
}

}  // namespace

void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TColourCount* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink, const TListingExtras& extras) {
    WriteSvg(title, distinctColours, totalPixels, entries, count, swatches, sink, extras);
}

void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TColourTotal* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink, const TListingExtras& extras) {
    WriteSvg(title, distinctColours, totalPixels, entries, count, swatches, sink, extras);
}

void WriteAnalysisSvg(const std::string& title, std::uint64_t distinctColours,
                      std::uint64_t totalPixels, const TWideColourTotal* entries, std::size_t count,
                      std::uint64_t swatches, const TTextSink& sink, const TListingExtras& extras) {
    WriteSvg(title, distinctColours, totalPixels, entries, count, swatches, sink, extras);
}

}  // namespace tintora::cli
