#include "cli/results/allowed_colours.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>

#include "cli/results/result_reader.h"
#include "cli/text/descriptor_text.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

std::string_view Trimmed(std::string_view line) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    return line;
}

// Calls take(line, number) for each line, number from 1.
template <class Take>
void ForEachLine(const std::string& text, Take take) {
    std::size_t start = 0;
    for (std::size_t number = 1; start < text.size(); ++number) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        take(std::string_view(text).substr(start, end - start), number);
        start = end + 1;
    }
}

[[noreturn]] void Broken(const std::string& file, std::size_t line, const std::string& rule) {
    throw EConvertError(file + ": line " + std::to_string(line) + ": " + rule);
}

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A decimal 0..255 at the start of text, passing over blanks before it.
bool TakeChannel(std::string_view& text, std::uint32_t& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    std::size_t digits = 0;
    value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
        if (value > 255) return false;
        ++digits;
    }
    if (digits == 0) return false;
    text.remove_prefix(digits);
    // A channel ends at a blank or the end of the line, never inside a word.
    return text.empty() || text.front() == ' ' || text.front() == '\t';
}

}  // namespace

void AllowGimpPalette(const std::string& text, const std::string& file, TAllowedColours& into) {
    ForEachLine(text, [&](std::string_view raw, std::size_t number) {
        const std::string_view line = Trimmed(raw);
        if (number == 1) {
            if (line != "GIMP Palette")
                Broken(file, number, "a GIMP palette starts with \"GIMP Palette\"");
            return;
        }
        if (line.empty() || line.front() == '#' || line.starts_with("Name:") ||
            line.starts_with("Columns:")) {
            return;
        }
        // "R G B" and an optional name.
        std::string_view rest = line;
        std::uint32_t red = 0, green = 0, blue = 0;
        if (!TakeChannel(rest, red) || !TakeChannel(rest, green) || !TakeChannel(rest, blue)) {
            Broken(file, number,
                   "a palette line is red, green and blue, each 0 to 255, then a name");
        }
        into.Allow((red << 16) | (green << 8) | blue);
    });
}

void AllowHexLines(const std::string& text, const std::string& file, TAllowedColours& into) {
    const bool deep = into.Depth() == 16;
    ForEachLine(text, [&](std::string_view raw, std::size_t number) {
        const std::string_view line = Trimmed(raw);
        if (line.empty()) return;
        bool shaped = (line.size() == 7 || line.size() == 13) && line[0] == '#';
        for (std::size_t i = 1; shaped && i < line.size(); ++i) shaped = IsHexDigit(line[i]);
        if (!shaped) {
            Broken(file, number,
                   deep ? "a line of allowed colours is #RRGGBB or #RRRRGGGGBBBB"
                        : "a line of allowed colours is #RRGGBB");
        }
        const std::uint64_t value = std::stoull(std::string(line.substr(1)), nullptr, 16);
        if (line.size() == 7) {
            into.Allow(static_cast<TPixel>(value));
        } else if (deep) {
            into.AllowWide(value);
        } else {
            Broken(file, number, "#RRRRGGGGBBBB is a 16-bit colour: check with --depth 16");
        }
    });
}

namespace {

TAllowedColours ReadAllowedColoursWhole(const std::string& file, int depth) {
    TAllowedColours allowed(depth);
    // Opened once and read once, so that a pipe or a process substitution
    // gives the same colours as a file. A saved result may be large: it is
    // streamed, not read whole.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(file + ": " + std::strerror(errno));
    const TDescriptorCloser closer(fd);
    char head[64];
    const std::string_view start(head, ReadUpTo(fd, head, sizeof head, file));
    const std::size_t firstText = start.find_first_not_of(" \t\r\n");
    if (firstText != std::string_view::npos && start[firstText] == '{') {
        TSavedResultSink sink;
        sink.File = [](const std::string&) {};
        sink.Colour = [&allowed](TPixel colour, std::uint64_t) { allowed.Allow(colour); };
        if (depth == 16) {
            sink.WideColour = [&allowed](TWidePixel colour, std::uint64_t) {
                allowed.AllowWide(colour);
            };
        }
        ReadSavedResults(fd, file, start, sink);
        // A result of no colours (an --allow-empty run's) allows as little
        // as an empty palette.
        if (allowed.Empty()) {
            throw EConvertError(file +
                                ": the result lists no colour, so every colour would be "
                                "a stray");
        }
        return allowed;
    }
    std::string text = std::string(start) + ReadToEnd(fd, file);
    // Editors on some systems put a byte-order mark before UTF-8 text.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (text.starts_with("GIMP Palette")) {
        AllowGimpPalette(text, file, allowed);
    } else {
        AllowHexLines(text, file, allowed);
    }
    if (allowed.Empty()) {
        throw EConvertError(file +
                            ": the palette allows no colour, so every colour would be a "
                            "stray");
    }
    return allowed;
}

}  // namespace

TAllowedColours ReadAllowedColours(const std::string& file, int depth) {
    try {
        return ReadAllowedColoursWhole(file, depth);
    } catch (const std::bad_alloc&) {
        // A palette of no end (a device, an endless pipe) is named as the
        // file that took the memory, not left to whoever catches last.
        throw EOutOfMemory(file + ": out of memory");
    }
}

}  // namespace tintora::cli
