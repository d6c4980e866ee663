#include "cli/output/class_output.h"

#include <string>
#include <type_traits>

#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"

namespace tintora::cli {

namespace {

// Shares and weights have six decimals, the digits of the nearest decimal
// of the double (std::to_chars): the same on every machine and in every
// locale.
std::string Weight(double value) { return FixedDecimal(value, 6); }

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

template <class Pixel>
void WriteText(const TClassReportOf<Pixel>& report, const TTextSink& sink) {
    std::string text = "Classes: " + Counted(report.Classes->size(), "colour", "colours") + " in " +
                       Counted(report.Files, "file", "files") + ", " +
                       Counted(report.TotalPixels, "pixel", "pixels") + "\n";
    for (const std::uint32_t place : report.Shown) {
        const TColourClassOf<Pixel>& c = (*report.Classes)[place];
        const TColourChannels channels = ChannelsOf(c.Colour);
        text += "(" + std::to_string(channels.Red) + ", " + std::to_string(channels.Green) + ", " +
                std::to_string(channels.Blue);
        if (report.Alpha) text += ", " + std::to_string(channels.Alpha);
        text += "): " + Counted(c.Pixels, "pixel", "pixels") + ", share " +
                ShareFraction(c.Pixels, report.TotalPixels) + ", in " +
                Counted(c.Files, "file", "files") + ", weight " + Weight(report.Weights[place]) +
                "\n";
    }
    Put(sink, text);
}

template <class Pixel>
void WriteCsv(const TClassReportOf<Pixel>& report, const TTextSink& sink) {
    std::string text = report.Alpha ? "red,green,blue,alpha,hex,pixels,share,in_files,weight\n"
                                    : "red,green,blue,hex,pixels,share,in_files,weight\n";
    for (const std::uint32_t place : report.Shown) {
        const TColourClassOf<Pixel>& c = (*report.Classes)[place];
        const TColourChannels channels = ChannelsOf(c.Colour);
        text += std::to_string(channels.Red) + "," + std::to_string(channels.Green) + "," +
                std::to_string(channels.Blue) + ",";
        if (report.Alpha) text += std::to_string(channels.Alpha) + ",";
        text += HexText(c.Colour) + "," + std::to_string(c.Pixels) + "," +
                ShareFraction(c.Pixels, report.TotalPixels) + "," + std::to_string(c.Files) + "," +
                Weight(report.Weights[place]) + "\n";
    }
    Put(sink, text);
}

template <class Pixel>
void WriteJson(const TClassReportOf<Pixel>& report, const TTextSink& sink) {
    std::string text = "{\"file_count\": " + std::to_string(report.Files);
    // A result says its depth, as the listings' JSON does.
    if constexpr (std::is_same_v<Pixel, TWidePixel>) text += ", \"depth\": 16";
    text += ", \"pixels\": " + std::to_string(report.TotalPixels) +
            ", \"distinct_colours\": " + std::to_string(report.Classes->size());
    text += JsonFailedMember(report.Failed);
    text += ", \"classes\": [";
    for (std::size_t i = 0; i < report.Shown.size(); ++i) {
        const TColourClassOf<Pixel>& c = (*report.Classes)[report.Shown[i]];
        const TColourChannels channels = ChannelsOf(c.Colour);
        text += i == 0 ? "\n" : ",\n";
        text += "{\"red\": " + std::to_string(channels.Red) +
                ", \"green\": " + std::to_string(channels.Green) +
                ", \"blue\": " + std::to_string(channels.Blue);
        if (report.Alpha) text += ", \"alpha\": " + std::to_string(channels.Alpha);
        text += ", \"hex\": \"" + HexText(c.Colour) +
                "\", \"pixels\": " + std::to_string(c.Pixels) +
                ", \"share\": " + ShareFraction(c.Pixels, report.TotalPixels) +
                ", \"in_files\": " + std::to_string(c.Files) +
                ", \"weight\": " + Weight(report.Weights[report.Shown[i]]) + "}";
    }
    text += report.Shown.empty() ? "]}\n" : "\n]}\n";
    Put(sink, text);
}

}  // namespace

void WriteClassesText(const TClassReport& report, const TTextSink& sink) {
    WriteText(report, sink);
}
void WriteClassesCsv(const TClassReport& report, const TTextSink& sink) { WriteCsv(report, sink); }
void WriteClassesJson(const TClassReport& report, const TTextSink& sink) {
    WriteJson(report, sink);
}
void WriteClassesText(const TWideClassReport& report, const TTextSink& sink) {
    WriteText(report, sink);
}
void WriteClassesCsv(const TWideClassReport& report, const TTextSink& sink) {
    WriteCsv(report, sink);
}
void WriteClassesJson(const TWideClassReport& report, const TTextSink& sink) {
    WriteJson(report, sink);
}

}  // namespace tintora::cli
