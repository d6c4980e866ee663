/*
 * Formats colour tallies as CSV or JSON and passes the text to a sink. The public functions choose
 * the shape and the leading file fields, then call templates that serve both entry types,
 * TColourCount and TColourTotal. Those templates write through a TPieceWriter that lives for one
 * call and gathers small pieces into larger blocks. Entries come out in the order given, so
 * sorting and cutting the list belong to the caller.
 */
#include "cli/analysis_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "cli/json_text.h"

namespace tintora::cli {

namespace {

// Collects short pieces in a buffer that stays in the cache and hands it to
// the sink when it is full.
class TPieceWriter {
public:
    explicit TPieceWriter(const TTextSink& sink) : sink_(sink) {}
    // Sends the remaining text, so the functions below need no Flush of their own; the output is
    // complete once the writer goes out of scope.
    ~TPieceWriter() { Flush(); }
    // A copy would hold the same pending text and send it a second time.
    TPieceWriter(const TPieceWriter&) = delete;
    TPieceWriter& operator=(const TPieceWriter&) = delete;

    // Flushing before an oversized piece goes straight to the sink keeps the text in order. With
    // 65,530 bytes used, a 7-byte colour does not fit in the remaining 6, so the buffer is sent
    // and the colour starts at 0.
    void Text(const char* text, std::size_t size) {
        if (size > kRoom - used_) Flush();
        if (size > kRoom) {
            sink_(text, size);
            return;
        }
        std::memcpy(buffer_ + used_, text, size);
        used_ += size;
    }
    template <std::size_t N>
    void Literal(const char (&text)[N]) {
        // N counts the terminating zero, which must stay out of the output.
        Text(text, N - 1);
    }
    void Number(std::uint64_t value) {
        // The largest 64-bit value has 20 digits, so the conversion cannot run out of room. No
        // terminator is written; the length comes from the result pointer.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        Text(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    void HexColour(TPixel colour) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char hex[7] = {'#'};
        // Takes four bits at a time from bit 20 down and ignores the top byte: 0xFF204060 gives
        // #204060.
        for (int i = 0; i < 6; ++i) hex[1 + i] = kDigits[(colour >> (20 - 4 * i)) & 0xFu];
        Text(hex, sizeof hex);
    }
    void Flush() {
        if (used_ != 0) sink_(buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kRoom = 64 * 1024;
    // Held by reference, so the sink must outlive the writer.
    const TTextSink& sink_;
    char buffer_[kRoom];
    std::size_t used_ = 0;
};

}  // namespace

namespace {

// One CSV field: quoted when it holds a comma, a quote or a line break.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // A quote inside a quoted field is doubled: a"b.png becomes "a""b.png".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// firstField is either empty or a finished field with its comma, as it is copied unchanged before
// each row. Colour 0xFF204060 counted 3 times gives 32,64,96,#204060,3.
template <class Entry>
void WriteCsvRows(const std::string& firstField, const Entry* entries, std::size_t count,
                  TPieceWriter& out) {
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel colour = entries[i].Colour;
        out.Text(firstField.data(), firstField.size());
        out.Number(PixelRed(colour));
        out.Literal(",");
        out.Number(PixelGreen(colour));
        out.Literal(",");
        out.Number(PixelBlue(colour));
        out.Literal(",");
        out.HexColour(colour);
        out.Literal(",");
        out.Number(entries[i].Count);
        out.Literal("\n");
    }
}

// nameMember is the object's first member(s), e.g. "file": "a.png".
template <class Entry>
void WriteJsonObject(const std::string& nameMember, std::size_t distinctColours,
                     const Entry* entries, std::size_t count, bool oneLine, const TTextSink& sink) {
    TPieceWriter out(sink);
    out.Literal("{");
    out.Text(nameMember.data(), nameMember.size());
    out.Literal(", \"distinct_colours\": ");
    // Passed separately from count, since the listing may hold fewer entries than the picture has
    // colours.
    out.Number(distinctColours);
    out.Literal(", \"colours\": [");
    for (std::size_t i = 0; i < count; ++i) {
        const TPixel colour = entries[i].Colour;
        // The comma goes before each entry but the first, so none trails the last one.
        if (i != 0) out.Literal(",");
        if (oneLine) {
            if (i != 0) out.Literal(" ");
        } else {
            out.Literal("\n");
        }
        out.Literal("{\"red\": ");
        out.Number(PixelRed(colour));
        out.Literal(", \"green\": ");
        out.Number(PixelGreen(colour));
        out.Literal(", \"blue\": ");
        out.Number(PixelBlue(colour));
        out.Literal(", \"hex\": \"");
        out.HexColour(colour);
        out.Literal("\", \"count\": ");
        out.Number(entries[i].Count);
        out.Literal("}");
    }
    // An empty list stays "[]" in both layouts.
    if (count != 0 && !oneLine) out.Literal("\n");
    out.Literal("]}\n");
}

template <class Entry>
void WriteCsv(const Entry* entries, std::size_t count, const TTextSink& sink) {
    TPieceWriter out(sink);
    out.Literal("red,green,blue,hex,count\n");
    WriteCsvRows("", entries, count, out);
}

}  // namespace

void WriteAnalysisCsv(const TColourCount* entries, std::size_t count, const TTextSink& sink) {
    WriteCsv(entries, count, sink);
}

void WriteAnalysisCsv(const TColourTotal* entries, std::size_t count, const TTextSink& sink) {
    WriteCsv(entries, count, sink);
}

void WriteAnalysisCsvHeaderWithFile(const TTextSink& sink) {
    // The length is counted by hand, line end included, and must change with the text.
    sink("file,red,green,blue,hex,count\n", 30);
}

void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourCount* entries,
                                  std::size_t count, const TTextSink& sink) {
    TPieceWriter out(sink);
    // The name is quoted once per file, not once per row.
    WriteCsvRows(CsvField(file) + ",", entries, count, out);
}

void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourCount* entries, std::size_t count, const TTextSink& sink) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, false, sink);
}

void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourCount* entries, std::size_t count, const TTextSink& sink) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, true, sink);
}

void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourTotal* entries, std::size_t count,
                             const TTextSink& sink) {
    WriteJsonObject(JsonFilesMembers(files), distinctColours, entries, count, false, sink);
}

}  // namespace tintora::cli
