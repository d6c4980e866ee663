// Build tool: turns the name lists of data/names/ into C++ tables, so that
// the program needs no file at run time. Each list is read in its own
// source's layout and checked line by line; a line that is none of it
// stops the build with the file, the line and what is wrong.
//
//   make_name_tables OUT.cpp css.txt x11.txt xkcd.txt
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct TName {
    std::string Name;
    unsigned Colour;
};

[[noreturn]] void Fail(const std::string& file, std::size_t line, const std::string& problem) {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + problem);
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// "#rrggbb", either case.
unsigned HexColour(const std::string& text, const std::string& file, std::size_t line) {
    if (text.size() != 7 || text[0] != '#' ||
        text.find_first_not_of("0123456789abcdefABCDEF", 1) != std::string::npos) {
        Fail(file, line, "\"" + text + "\" is no #rrggbb colour");
    }
    return static_cast<unsigned>(std::stoul(text.substr(1), nullptr, 16));
}

void CheckName(const std::string& name, const std::string& file, std::size_t line) {
    if (name.empty()) Fail(file, line, "a colour without a name");
    for (const unsigned char c : name) {
        if (c < 0x20 || c >= 0x7F) Fail(file, line, "a name of other than printable ASCII");
    }
}

// "name<TAB>#rrggbb", optionally with a tab after (the xkcd list's own
// layout, whose first line is its licence).
std::vector<TName> ReadTabbed(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot be read");
    std::vector<TName> names;
    std::string text;
    for (std::size_t line = 1; std::getline(in, text); ++line) {
        if (text.rfind("License:", 0) == 0 || Trimmed(text).empty()) continue;
        const auto tab = text.find('\t');
        if (tab == std::string::npos) Fail(file, line, "no tab between name and colour");
        const std::string name = text.substr(0, tab);
        CheckName(name, file, line);
        names.push_back({name, HexColour(Trimmed(text.substr(tab + 1)), file, line)});
    }
    return names;
}

// X11's rgb.txt: "! comment" lines, else "R G B<blanks>name words".
std::vector<TName> ReadRgbTxt(const std::string& file) {
    std::ifstream in(file);
    if (!in) Fail(file, 0, "cannot be read");
    std::vector<TName> names;
    std::string text;
    for (std::size_t line = 1; std::getline(in, text); ++line) {
        if (text.rfind("!", 0) == 0 || Trimmed(text).empty()) continue;
        std::istringstream fields(text);
        int channel[3];
        for (int& c : channel) {
            if (!(fields >> c) || c < 0 || c > 255) Fail(file, line, "no red, green and blue of 0 to 255");
        }
        std::string rest;
        std::getline(fields, rest);
        const std::string name = Trimmed(rest);
        CheckName(name, file, line);
        names.push_back({name, static_cast<unsigned>(channel[0] << 16 | channel[1] << 8 | channel[2])});
    }
    return names;
}

std::string Quoted(const std::string& name) {
    std::string quoted = "\"";
    for (const char c : name) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

void WriteTable(std::ostream& out, const char* table, const std::vector<TName>& names) {
    out << "const TNamedColour " << table << "[" << names.size() << "] = {\n";
    char hex[16];
    for (const TName& n : names) {
        std::snprintf(hex, sizeof hex, "0x%06X", n.Colour);
        out << "    {" << Quoted(n.Name) << ", " << hex << "},\n";
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: make_name_tables OUT.cpp css.txt x11.txt xkcd.txt\n";
        return 2;
    }
    try {
        const std::string out = argv[1];
        std::ostringstream text;
        text << "// Written by make_name_tables from data/names/; do not edit.\n"
                "#include \"analysis/near/name_tables.h\"\n\n"
                "namespace tintora::near {\n\n";
        WriteTable(text, "kCssNames", ReadTabbed(argv[2]));
        WriteTable(text, "kX11Names", ReadRgbTxt(argv[3]));
        WriteTable(text, "kXkcdNames", ReadTabbed(argv[4]));
        text << "}  // namespace tintora::near\n";
        // Written beside and renamed, so that a build stopped half way
        // leaves no table cut short.
        const std::string part = out + ".part";
        {
            std::ofstream file(part, std::ios::binary | std::ios::trunc);
            file << text.str();
            if (!file.flush()) throw std::runtime_error(part + ": cannot be written");
        }
        if (std::rename(part.c_str(), out.c_str()) != 0) {
            throw std::runtime_error(out + ": cannot be put in place");
        }
    } catch (const std::exception& e) {
        std::cerr << "make_name_tables: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
