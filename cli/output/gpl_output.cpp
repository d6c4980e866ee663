#include "cli/output/gpl_output.h"

#include <cstdio>

#include "cli/output/colour_name_text.h"
#include "cli/text/utf8_text.h"

namespace tintora::cli {

namespace {

// GIMP shows the colours in this many columns; 16 keeps a palette of 256 square.
constexpr int kColumns = 16;

// GIMP reads a palette as UTF-8 text: a broken sequence of the name (a file
// name's bytes need not be UTF-8) becomes U+FFFD, and a control character
// a space, so that the name stays on its line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (std::size_t at = 0; at < text.size();) {
        const TUtf8Step step = Utf8StepAt(text, at);
        if (!step.Valid) {
            line += "\xEF\xBF\xBD";
        } else if (step.CodePoint < 0x20 || step.CodePoint == 0x7F) {
            line += ' ';
        } else {
            line.append(text, at, step.Length);
        }
        at += step.Length;
    }
    return line;
}

std::string Heading(const std::string& name) {
    return "GIMP Palette\nName: " + OneLine(name) + "\nColumns: " + std::to_string(kColumns) +
           "\n#\n";
}

// "RRR GGG BBB<TAB>" and the name.
void AppendLine(std::string& text, TPixel colour, const char* name, std::size_t length) {
    char line[16];
    const int size = std::snprintf(line, sizeof line, "%3u %3u %3u\t", unsigned{PixelRed(colour)},
                                   unsigned{PixelGreen(colour)}, unsigned{PixelBlue(colour)});
    text.append(line, static_cast<std::size_t>(size));
    text.append(name, length);
    text += '\n';
}

template <class Entry>
void WritePalette(const std::string& name, const Entry* entries, std::size_t count,
                  const TTextSink& sink, const near::TColourNamer* names) {
    std::string text = Heading(name);
    char label[64];
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel colour = entries[i].Colour;
        const int length = std::snprintf(label, sizeof label, "#%02X%02X%02X %llu",
                                         unsigned{PixelRed(colour)}, unsigned{PixelGreen(colour)},
                                         unsigned{PixelBlue(colour)},
                                         static_cast<unsigned long long>(entries[i].Count));
        if (names == nullptr) {
            AppendLine(text, colour, label, static_cast<std::size_t>(length));
        } else {
            const std::string named = OneLine(NameText(names->Nearest(colour))) + " " + label;
            AppendLine(text, colour, named.data(), named.size());
        }
        if (text.size() >= 64 * 1024) {
            sink(text.data(), text.size());
            text.clear();
        }
    }
    if (!text.empty()) sink(text.data(), text.size());
}

}  // namespace

void WriteGimpPalette(const std::string& name, const TColourCount* entries, std::size_t count,
                      const TTextSink& sink, const near::TColourNamer* names) {
    WritePalette(name, entries, count, sink, names);
}

void WriteGimpPalette(const std::string& name, const TColourTotal* entries, std::size_t count,
                      const TTextSink& sink, const near::TColourNamer* names) {
    WritePalette(name, entries, count, sink, names);
}

void WriteGimpPaletteLines(const std::string& name, const std::vector<TPaletteLine>& lines,
                           const TTextSink& sink) {
    std::string text = Heading(name);
    for (const TPaletteLine& line : lines) {
        const std::string label = OneLine(line.Name);
        AppendLine(text, line.Colour, label.data(), label.size());
    }
    sink(text.data(), text.size());
}

}  // namespace tintora::cli
