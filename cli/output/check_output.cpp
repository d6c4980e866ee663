#include "cli/output/check_output.h"

#include "cli/output/analysis_output.h"
#include "cli/output/colour_fields.h"
#include "cli/text/json_text.h"
#include "cli/text/terminal_text.h"

namespace tintora::cli {

namespace {

// What a JSON object says after its file: its depth, for 16-bit strays.
const char* DepthMember(TPixel) { return ""; }
const char* DepthMember(TWidePixel) { return ", \"depth\": 16"; }

void Put(const TTextSink& sink, const std::string& text) { sink(text.data(), text.size()); }

template <class Word>
void WriteText(const std::string& file, const std::vector<TStrayColourOf<Word>>& strays,
               const TTextSink& sink) {
    // One line per finding, whatever bytes the name holds.
    const std::string name = EscapeControls(file);
    std::string text;
    for (const TStrayColourOf<Word>& s : strays) {
        const TColourChannels c = ChannelsOf(s.Colour);
        text += name + ": " + HexText(s.Colour) + " (" + std::to_string(c.Red) + ", " +
                std::to_string(c.Green) + ", " + std::to_string(c.Blue) +
                "): " + std::to_string(s.Count) + (s.Count == 1 ? " pixel" : " pixels") +
                ", first at x " + std::to_string(s.X) + ", y " + std::to_string(s.Y) + ", in x " +
                std::to_string(s.X0) + ".." + std::to_string(s.X1) + ", y " + std::to_string(s.Y0) +
                ".." + std::to_string(s.Y1) + "\n";
    }
    Put(sink, text);
}

template <class Word>
void WriteCsvRows(const std::string& file, const std::vector<TStrayColourOf<Word>>& strays,
                  const TTextSink& sink) {
    const std::string first = CsvField(file) + ",";
    std::string text;
    for (const TStrayColourOf<Word>& s : strays) {
        const TColourChannels c = ChannelsOf(s.Colour);
        text += first + std::to_string(c.Red) + "," + std::to_string(c.Green) + "," +
                std::to_string(c.Blue) + "," + HexText(s.Colour) + "," + std::to_string(s.Count) +
                "," + std::to_string(s.X) + "," + std::to_string(s.Y) + "," + std::to_string(s.X0) +
                "," + std::to_string(s.Y0) + "," + std::to_string(s.X1) + "," +
                std::to_string(s.Y1) + "\n";
    }
    Put(sink, text);
}

template <class Word>
std::string JsonArray(const std::vector<TStrayColourOf<Word>>& strays) {
    std::string text = "[";
    for (std::size_t i = 0; i < strays.size(); ++i) {
        const TStrayColourOf<Word>& s = strays[i];
        const TColourChannels c = ChannelsOf(s.Colour);
        if (i != 0) text += ", ";
        text += "{\"red\": " + std::to_string(c.Red) + ", \"green\": " + std::to_string(c.Green) +
                ", \"blue\": " + std::to_string(c.Blue) + ", \"hex\": \"" + HexText(s.Colour) +
                "\", \"count\": " + std::to_string(s.Count) + ", \"x\": " + std::to_string(s.X) +
                ", \"y\": " + std::to_string(s.Y) + ", \"x0\": " + std::to_string(s.X0) +
                ", \"y0\": " + std::to_string(s.Y0) + ", \"x1\": " + std::to_string(s.X1) +
                ", \"y1\": " + std::to_string(s.Y1) + "}";
    }
    return text + "]";
}

template <class Word>
void WriteJsonLine(const std::string& file, const std::vector<TStrayColourOf<Word>>& strays,
                   const TTextSink& sink, const std::string& overlay) {
    std::string text = "{" + JsonFileMembers(file) + DepthMember(Word{}) +
                       ", \"stray_colours\": " + JsonArray(strays);
    if (!overlay.empty()) text += ", " + JsonNameMembers("overlay", overlay);
    Put(sink, text + "}\n");
}

}  // namespace

void WriteStrayText(const std::string& file, const std::vector<TStrayColour>& strays,
                    const TTextSink& sink) {
    WriteText(file, strays, sink);
}

void WriteStrayText(const std::string& file, const std::vector<TWideStrayColour>& strays,
                    const TTextSink& sink) {
    WriteText(file, strays, sink);
}

void WriteStrayCsvHeader(const TTextSink& sink) {
    Put(sink, "file,red,green,blue,hex,count,x,y,x0,y0,x1,y1\n");
}

void WriteStrayCsvRows(const std::string& file, const std::vector<TStrayColour>& strays,
                       const TTextSink& sink) {
    WriteCsvRows(file, strays, sink);
}

void WriteStrayCsvRows(const std::string& file, const std::vector<TWideStrayColour>& strays,
                       const TTextSink& sink) {
    WriteCsvRows(file, strays, sink);
}

std::string StrayJsonArray(const std::vector<TStrayColour>& strays) { return JsonArray(strays); }

void WriteStrayJsonLine(const std::string& file, const std::vector<TStrayColour>& strays,
                        const TTextSink& sink, const std::string& overlay) {
    WriteJsonLine(file, strays, sink, overlay);
}

void WriteStrayJsonLine(const std::string& file, const std::vector<TWideStrayColour>& strays,
                        const TTextSink& sink, const std::string& overlay) {
    WriteJsonLine(file, strays, sink, overlay);
}

}  // namespace tintora::cli
