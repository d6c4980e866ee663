#include "cli/output/class_output.h"

#include <charconv>
#include <string>
#include <type_traits>

#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"
#include "cli/text/json_text.h"

namespace tintora::cli {

namespace {

// Six decimals, by std::to_chars: no locale, and the digits of the nearest
// decimal of the double, the same on every machine.
std::string Decimal(double value) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6).ptr;
    return std::string(digits, end);
}

template <class Pixel>
double Share(const TClassReportOf<Pixel>& report, const TColourClassOf<Pixel>& c) {
    return report.TotalPixels == 0
               ? 0.0
               : static_cast<double>(c.Pixels) / static_cast<double>(report.TotalPixels);
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

template <class Pixel>
void WriteText(const TClassReportOf<Pixel>& report, const TTextSink& sink) {
    std::string text = "Classes: " + Plural(report.Classes->size(), "colour", "colours") + " in " +
                       Plural(report.Files, "file", "files") + ", " +
                       Plural(report.TotalPixels, "pixel", "pixels") + "\n";
    for (const std::uint32_t place : report.Shown) {
        const TColourClassOf<Pixel>& c = (*report.Classes)[place];
        const TColourChannels channels = ChannelsOf(c.Colour);
        text += "(" + std::to_string(channels.Red) + ", " + std::to_string(channels.Green) + ", " +
                std::to_string(channels.Blue);
        if (report.Alpha) text += ", " + std::to_string(channels.Alpha);
        text += "): " + Plural(c.Pixels, "pixel", "pixels") + ", share " +
                Decimal(Share(report, c)) + ", in " + Plural(c.Files, "file", "files") +
                ", weight " + Decimal(report.Weights[place]) + "\n";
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
                Decimal(Share(report, c)) + "," + std::to_string(c.Files) + "," +
                Decimal(report.Weights[place]) + "\n";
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
                ", \"share\": " + Decimal(Share(report, c)) +
                ", \"in_files\": " + std::to_string(c.Files) +
                ", \"weight\": " + Decimal(report.Weights[report.Shown[i]]) + "}";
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
