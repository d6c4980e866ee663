#include "cli/output/class_output.h"

#include <charconv>
#include <string>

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

double Share(const TClassReport& report, const TColourClass& c) {
    return report.TotalPixels == 0
               ? 0.0
               : static_cast<double>(c.Pixels) / static_cast<double>(report.TotalPixels);
}

std::string Hex(TPixel colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "#";
    for (int i = 0; i < 6; ++i) hex.push_back(kDigits[(colour >> (20 - 4 * i)) & 0xFu]);
    return hex;
}

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

}  // namespace

void WriteClassesText(const TClassReport& report, const TTextSink& sink) {
    std::string text = "Classes: " + Plural(report.Classes->size(), "colour", "colours") + " in " +
                       Plural(report.Files, "file", "files") + ", " +
                       Plural(report.TotalPixels, "pixel", "pixels") + "\n";
    for (const std::uint32_t place : report.Shown) {
        const TColourClass& c = (*report.Classes)[place];
        text += "(" + std::to_string(PixelRed(c.Colour)) + ", " +
                std::to_string(PixelGreen(c.Colour)) + ", " + std::to_string(PixelBlue(c.Colour));
        if (report.Alpha) text += ", " + std::to_string(PixelAlpha(c.Colour));
        text += "): " + Plural(c.Pixels, "pixel", "pixels") + ", share " +
                Decimal(Share(report, c)) + ", in " + Plural(c.Files, "file", "files") +
                ", weight " + Decimal(report.Weights[place]) + "\n";
    }
    Put(sink, text);
}

void WriteClassesCsv(const TClassReport& report, const TTextSink& sink) {
    std::string text = report.Alpha ? "red,green,blue,alpha,hex,pixels,share,in_files,weight\n"
                                    : "red,green,blue,hex,pixels,share,in_files,weight\n";
    for (const std::uint32_t place : report.Shown) {
        const TColourClass& c = (*report.Classes)[place];
        text += std::to_string(PixelRed(c.Colour)) + "," + std::to_string(PixelGreen(c.Colour)) +
                "," + std::to_string(PixelBlue(c.Colour)) + ",";
        if (report.Alpha) text += std::to_string(PixelAlpha(c.Colour)) + ",";
        text += Hex(c.Colour) + "," + std::to_string(c.Pixels) + "," + Decimal(Share(report, c)) +
                "," + std::to_string(c.Files) + "," + Decimal(report.Weights[place]) + "\n";
    }
    Put(sink, text);
}

void WriteClassesJson(const TClassReport& report, const TTextSink& sink) {
    std::string text = "{\"file_count\": " + std::to_string(report.Files) +
                       ", \"pixels\": " + std::to_string(report.TotalPixels) +
                       ", \"distinct_colours\": " + std::to_string(report.Classes->size());
    if (report.Failed != nullptr && !report.Failed->empty()) {
        text += ", \"failed\": [";
        for (std::size_t i = 0; i < report.Failed->size(); ++i) {
            const TFailedFile& failed = (*report.Failed)[i];
            if (i != 0) text += ", ";
            text += "{" + JsonFileMembers(failed.File) +
                    ", \"status\": " + std::to_string(failed.Status) +
                    ", \"message\": " + JsonString(failed.Message) + "}";
        }
        text += "]";
    }
    text += ", \"classes\": [";
    for (std::size_t i = 0; i < report.Shown.size(); ++i) {
        const TColourClass& c = (*report.Classes)[report.Shown[i]];
        text += i == 0 ? "\n" : ",\n";
        text += "{\"red\": " + std::to_string(PixelRed(c.Colour)) +
                ", \"green\": " + std::to_string(PixelGreen(c.Colour)) +
                ", \"blue\": " + std::to_string(PixelBlue(c.Colour));
        if (report.Alpha) text += ", \"alpha\": " + std::to_string(PixelAlpha(c.Colour));
        text += ", \"hex\": \"" + Hex(c.Colour) + "\", \"pixels\": " + std::to_string(c.Pixels) +
                ", \"share\": " + Decimal(Share(report, c)) +
                ", \"in_files\": " + std::to_string(c.Files) +
                ", \"weight\": " + Decimal(report.Weights[report.Shown[i]]) + "}";
    }
    text += report.Shown.empty() ? "]}\n" : "\n]}\n";
    Put(sink, text);
}

}  // namespace tintora::cli
