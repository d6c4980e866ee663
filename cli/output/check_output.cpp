#include "cli/output/check_output.h"

#include "cli/output/analysis_output.h"
#include "cli/text/json_text.h"
#include "cli/text/terminal_text.h"

namespace tintora::cli {

namespace {

std::string Hex(TPixel colour) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex = "#";
    for (int i = 0; i < 6; ++i) hex.push_back(kDigits[(colour >> (20 - 4 * i)) & 0xFu]);
    return hex;
}

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

}  // namespace

void WriteStrayText(const std::string& file, const std::vector<TStrayColour>& strays,
                    const TTextSink& sink) {
    // One line per finding, whatever bytes the name holds.
    const std::string name = EscapeControls(file);
    std::string text;
    for (const TStrayColour& s : strays) {
        text += name + ": " + Hex(s.Colour) + " (" + std::to_string(PixelRed(s.Colour)) + ", " +
                std::to_string(PixelGreen(s.Colour)) + ", " + std::to_string(PixelBlue(s.Colour)) +
                "): " + std::to_string(s.Count) + (s.Count == 1 ? " pixel" : " pixels") +
                ", first at x " + std::to_string(s.X) + ", y " + std::to_string(s.Y) + ", in x " +
                std::to_string(s.X0) + ".." + std::to_string(s.X1) + ", y " + std::to_string(s.Y0) +
                ".." + std::to_string(s.Y1) + "\n";
    }
    Put(sink, text);
}

void WriteStrayCsvHeader(const TTextSink& sink) {
    Put(sink, "file,red,green,blue,hex,count,x,y,x0,y0,x1,y1\n");
}

void WriteStrayCsvRows(const std::string& file, const std::vector<TStrayColour>& strays,
                       const TTextSink& sink) {
    const std::string first = CsvField(file) + ",";
    std::string text;
    for (const TStrayColour& s : strays) {
        text += first + std::to_string(PixelRed(s.Colour)) + "," +
                std::to_string(PixelGreen(s.Colour)) + "," + std::to_string(PixelBlue(s.Colour)) +
                "," + Hex(s.Colour) + "," + std::to_string(s.Count) + "," + std::to_string(s.X) +
                "," + std::to_string(s.Y) + "," + std::to_string(s.X0) + "," +
                std::to_string(s.Y0) + "," + std::to_string(s.X1) + "," + std::to_string(s.Y1) +
                "\n";
    }
    Put(sink, text);
}

std::string StrayJsonArray(const std::vector<TStrayColour>& strays) {
    std::string text = "[";
    for (std::size_t i = 0; i < strays.size(); ++i) {
        const TStrayColour& s = strays[i];
        if (i != 0) text += ", ";
        text += "{\"red\": " + std::to_string(PixelRed(s.Colour)) +
                ", \"green\": " + std::to_string(PixelGreen(s.Colour)) +
                ", \"blue\": " + std::to_string(PixelBlue(s.Colour)) + ", \"hex\": \"" +
                Hex(s.Colour) + "\", \"count\": " + std::to_string(s.Count) +
                ", \"x\": " + std::to_string(s.X) + ", \"y\": " + std::to_string(s.Y) +
                ", \"x0\": " + std::to_string(s.X0) + ", \"y0\": " + std::to_string(s.Y0) +
                ", \"x1\": " + std::to_string(s.X1) + ", \"y1\": " + std::to_string(s.Y1) + "}";
    }
    return text + "]";
}

void WriteStrayJsonLine(const std::string& file, const std::vector<TStrayColour>& strays,
                        const TTextSink& sink, const std::string& overlay) {
    std::string text =
        "{" + JsonFileMembers(file) + ", \"stray_colours\": " + StrayJsonArray(strays);
    if (!overlay.empty()) text += ", " + JsonNameMembers("overlay", overlay);
    Put(sink, text + "}\n");
}

}  // namespace tintora::cli
