/*
 * Turns a tally that is already ordered and cut to length into text, CSV or JSON and passes the
 * characters to the caller's sink. The overloads for the three entry types forward to the shared
 * templates WriteCsvRows, WriteJsonObject and WriteTextWith, so a change of layout there reaches
 * 8-bit and 16-bit listings together. Those templates write through a TPieceWriter, which gathers
 * small pieces and passes on the rest when it is destroyed. Code that also calls the sink directly
 * must therefore do so before a writer holds text, or after it is gone. The number of distinct
 * colours is passed apart from the entry count, because a listing may show fewer entries than the
 * tally holds.
 */
#include "cli/output/analysis_output.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <type_traits>

#include "cli/output/colour_fields.h"
#include "cli/output/colour_name_text.h"
#include "cli/text/decimal_text.h"
#include "cli/text/json_text.h"

namespace tintora::cli {

namespace {

// Names are of 8-bit colours: --names refuses --depth 16 beforehand.
template <class Entry>
constexpr bool kEightBit = !std::is_same_v<Entry, TWideColourTotal>;

}  // namespace

namespace {

// Collects short pieces in a buffer that stays in the cache and hands it to
// the sink when it is full.
class TPieceWriter {
public:
    // Keeps a reference to the sink, so the sink must outlive the writer.
    explicit TPieceWriter(const TTextSink& sink) : sink_(sink) {}
    // The last partial buffer goes out here, so the output is complete only once the writer has
    // left its scope.
    ~TPieceWriter() { Flush(); }
    // A copy would hold the same pending characters and send them to the sink a second time.
    TPieceWriter(const TPieceWriter&) = delete;
    TPieceWriter& operator=(const TPieceWriter&) = delete;

    // Flushing before the copy keeps pieces whole and in order. With 65530 characters held, a
    // piece of 10 exceeds the 6 left, so the buffer is sent and the piece starts the next one.
    // used_ never exceeds kRoom, so the subtraction cannot wrap.
    void Text(const char* text, std::size_t size) {
        if (size > kRoom - used_) Flush();
        // A piece larger than the whole buffer goes straight to the sink. The flush above has
        // already sent what came before it.
        if (size > kRoom) {
            sink_(text, size);
            return;
        }
        std::memcpy(buffer_ + used_, text, size);
        used_ += size;
    }
    template <std::size_t N>
    void Literal(const char (&text)[N]) {
        // N counts the terminating null of the literal, which must not reach the output.
        Text(text, N - 1);
    }
    void Number(std::uint64_t value) {
        // The largest 64-bit value has 20 digits, so to_chars cannot run out of room and its error
        // code needs no check. It also ignores the locale, so the LC_NUMERIC setting made in main
        // cannot alter these numbers.
        char digits[24];
        const auto result = std::to_chars(digits, digits + sizeof digits, value);
        Text(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    // #RRGGBB or #RRRRGGGGBBBB: alpha has a field of its own.
    template <class Word>
    void HexColour(Word colour) {
        // The characters are not null-terminated here; the length comes from what PutHex returns.
        char hex[kMostHexCharacters];
        Text(hex, PutHex(hex, colour, false));
    }
    // With nothing pending the sink is not called, so an empty listing or a second flush passes no
    // empty piece.
    void Flush() {
        if (used_ != 0) sink_(buffer_, used_);
        used_ = 0;
    }

private:
    // The buffer is a member, so a writer declared as a local variable takes these 64 KiB from the
    // stack.
    static constexpr std::size_t kRoom = 64 * 1024;
    const TTextSink& sink_;
    char buffer_[kRoom];
    std::size_t used_ = 0;
};

}  // namespace

// Text without special characters is returned unchanged, the empty text included. Otherwise the
// field is put in quotes and inner quotes are doubled: a"b,c becomes "a""b,c".
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

// ChannelsOf field by field: the four channels held across the writer's
// calls would cost a listing instructions at every colour.
template <class Entry>
void WriteCsvRows(const std::string& firstField, const Entry* entries, std::size_t count,
                  const TListingExtras& extras, TPieceWriter& out) {
    const bool alpha = extras.Alpha;
    for (std::size_t i = 0; i < count; ++i) {
        const auto colour = entries[i].Colour;
        // Written as it stands: the caller has already quoted the file name and added its comma,
        // or passes an empty text for a table without a file column. A row then reads
        // a.png,16,32,48,#102030,5.
        out.Text(firstField.data(), firstField.size());
        out.Number(ChannelsOf(colour).Red);
        out.Literal(",");
        out.Number(ChannelsOf(colour).Green);
        out.Literal(",");
        out.Number(ChannelsOf(colour).Blue);
        out.Literal(",");
        if (alpha) {
            out.Number(ChannelsOf(colour).Alpha);
            out.Literal(",");
        }
        out.HexColour(colour);
        out.Literal(",");
        out.Number(entries[i].Count);
        // Decided at compile time, so the name lookup is not even instantiated for 16-bit entries.
        if constexpr (kEightBit<Entry>) {
            if (extras.Names != nullptr) {
                // No comma is written between the count and this text, so the name fields have to
                // bring their own.
                const std::string name = CsvNameFields(extras.Names->Nearest(colour));
                out.Text(name.data(), name.size());
            }
        }
        out.Literal("\n");
    }
}

// nameMember is the object's first member(s), e.g. "file": "a.png".
template <class Entry>
void WriteJsonObject(const std::string& nameMember, std::size_t distinctColours,
                     const Entry* entries, std::size_t count, bool oneLine,
                     const TListingExtras& extras, const TTextSink& sink) {
    TPieceWriter out(sink);
    out.Literal("{");
    out.Text(nameMember.data(), nameMember.size());
    // Depth is mentioned only when it differs from 8, so 8-bit output has no such member.
    if (extras.Depth != 8) {
        out.Literal(", \"depth\": ");
        out.Number(static_cast<std::uint64_t>(extras.Depth));
    }
    out.Literal(", \"distinct_colours\": ");
    out.Number(distinctColours);
    // Frames and pixels appear together or not at all; Pixels is not read unless Frames holds a
    // value.
    if (extras.Frames) {
        out.Literal(", \"frames\": ");
        out.Number(*extras.Frames);
        out.Literal(", \"pixels\": ");
        out.Number(extras.Pixels);
    }
    // Brings its own leading comma or is empty, so it can be written without a test.
    const std::string failed = JsonFailedMember(extras.Failed);
    out.Text(failed.data(), failed.size());
    out.Literal(", \"colours\": [");
    for (std::size_t i = 0; i < count; ++i) {
        const auto colour = entries[i].Colour;
        // The comma goes before an entry rather than after it, so none trails the last one. On one
        // line a space follows it; otherwise a line break precedes each entry, the first included.
        if (i != 0) out.Literal(",");
        if (oneLine) {
            if (i != 0) out.Literal(" ");
        } else {
            out.Literal("\n");
        }
        out.Literal("{\"red\": ");
        out.Number(ChannelsOf(colour).Red);
        out.Literal(", \"green\": ");
        out.Number(ChannelsOf(colour).Green);
        out.Literal(", \"blue\": ");
        out.Number(ChannelsOf(colour).Blue);
        if (extras.Alpha) {
            out.Literal(", \"alpha\": ");
            out.Number(ChannelsOf(colour).Alpha);
        }
        out.Literal(", \"hex\": \"");
        out.HexColour(colour);
        out.Literal("\", \"count\": ");
        out.Number(entries[i].Count);
        if constexpr (kEightBit<Entry>) {
            if (extras.Names != nullptr) {
                // Added inside the colour's object right after the count; like the failed member
                // it has to supply its own separator.
                const std::string named =
                    JsonNamedMember(extras.Names->List(), extras.Names->Nearest(colour));
                out.Text(named.data(), named.size());
            }
        }
        out.Literal("}");
    }
    // Puts the closing bracket on its own line. With no entries this is skipped, so both layouts
    // give "colours": [].
    if (count != 0 && !oneLine) out.Literal("\n");
    // The line end also closes the record when the object is one line of JSON Lines.
    out.Literal("]}\n");
}

// The header's columns must stay in the order in which WriteCsvRows writes its fields. Header and
// rows share one writer, so a short table reaches the sink in a single call.
template <class Entry>
void WriteCsv(const Entry* entries, std::size_t count, const TTextSink& sink,
              const TListingExtras& extras) {
    TPieceWriter out(sink);
    if (extras.Alpha) {
        out.Literal("red,green,blue,alpha,hex,count");
    } else {
        out.Literal("red,green,blue,hex,count");
    }
    if (extras.Names != nullptr) out.Text(kCsvNameHeader, std::strlen(kCsvNameHeader));
    out.Literal("\n");
    WriteCsvRows("", entries, count, extras, out);
}

// Declared here because the overloads below call it before its definition. The unnamed namespace
// reopened at the end is the same one within this source file, so both name one template.
template <class Entry>
void WriteTextWith(std::size_t distinctColours, const Entry* entries, std::size_t count,
                   const TListingExtras& extras, const TTextSink& sink);

}  // namespace

// Plain overloads like this one let callers pass any of the entry types while the templates stay
// local to this source file.
void WriteAnalysisCsv(const TColourCount* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras) {
    WriteCsv(entries, count, sink, extras);
}

void WriteAnalysisCsv(const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras) {
    WriteCsv(entries, count, sink, extras);
}

// Writes the header alone, straight to the sink. Call it once before the rows of the first file,
// with the same extras as the rows, or the columns will not match.
void WriteAnalysisCsvHeaderWithFile(const TTextSink& sink, const TListingExtras& extras) {
    std::string header =
        extras.Alpha ? "file,red,green,blue,alpha,hex,count" : "file,red,green,blue,hex,count";
    if (extras.Names != nullptr) header += kCsvNameHeader;
    header += "\n";
    sink(header.data(), header.size());
}

// Rows only, so it can be called once per file after the header. The name is quoted once here and
// then repeated on each row; a file without entries adds nothing.
void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourCount* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras) {
    TPieceWriter out(sink);
    WriteCsvRows(CsvField(file) + ",", entries, count, extras, out);
}

void WriteAnalysisCsvRowsWithFile(const std::string& file, const TColourTotal* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras) {
    TPieceWriter out(sink);
    WriteCsvRows(CsvField(file) + ",", entries, count, extras, out);
}

void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourCount* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, false, extras, sink);
}

void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, false, extras, sink);
}

// Differs from WriteAnalysisJson only in the flag that keeps the entries on one line, which JSON
// Lines requires.
void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourCount* entries, std::size_t count, const TTextSink& sink,
                           const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, true, extras, sink);
}

void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                           const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, true, extras, sink);
}

// The reason is stored under "error" here, while JsonFailedMember stores it under "message"; a
// reader of both shapes has to know the two keys.
void WriteFailedJsonLine(const TFailedFile& failed, const TTextSink& sink) {
    const std::string line = "{" + JsonFileMembers(failed.File) +
                             ", \"status\": " + std::to_string(failed.Status) +
                             ", \"error\": " + JsonString(failed.Message) + "}\n";
    sink(line.data(), line.size());
}

// The part in brackets depends on Frames alone; without it the heading is the plain one.
std::string ListingHeading(std::size_t distinctColours, const TListingExtras& extras) {
    std::string heading = AnalysisHeading(distinctColours);
    if (extras.Frames) {
        heading += " (" + Counted(extras.Pixels, "pixel", "pixels") + " in " +
                   Counted(*extras.Frames, "frame", "frames") + ")";
    }
    return heading;
}

// Null and an empty list give the same empty text, which lets WriteJsonObject write the result
// unconditionally.
std::string JsonFailedMember(const std::vector<TFailedFile>* failed) {
    if (failed == nullptr || failed->empty()) return {};
    std::string member = ", \"failed\": [";
    for (std::size_t i = 0; i < failed->size(); ++i) {
        const TFailedFile& f = (*failed)[i];
        // The separator is part of the opening brace, so the first object follows the bracket
        // directly.
        member += (i == 0 ? "{" : ", {") + JsonFileMembers(f.File) +
                  ", \"status\": " + std::to_string(f.Status) +
                  ", \"message\": " + JsonString(f.Message) + "}";
    }
    return member + "]";
}

void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourCount* entries, std::size_t count, const TTextSink& sink,
                             const TListingExtras& extras) {
    WriteJsonObject(JsonFilesMembers(files), distinctColours, entries, count, false, extras, sink);
}

void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TColourTotal* entries, std::size_t count, const TTextSink& sink,
                             const TListingExtras& extras) {
    WriteJsonObject(JsonFilesMembers(files), distinctColours, entries, count, false, extras, sink);
}

void WriteAnalysisTextWith(std::size_t distinctColours, const TColourCount* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink) {
    WriteTextWith(distinctColours, entries, count, extras, sink);
}

void WriteAnalysisTextWith(std::size_t distinctColours, const TColourTotal* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink) {
    WriteTextWith(distinctColours, entries, count, extras, sink);
}


// The 16-bit overloads use the same templates; the entry type alone drops the name code and, for
// text, the shortcuts.
void WriteAnalysisCsv(const TWideColourTotal* entries, std::size_t count, const TTextSink& sink,
                      const TListingExtras& extras) {
    WriteCsv(entries, count, sink, extras);
}

void WriteAnalysisCsvRowsWithFile(const std::string& file, const TWideColourTotal* entries,
                                  std::size_t count, const TTextSink& sink,
                                  const TListingExtras& extras) {
    TPieceWriter out(sink);
    WriteCsvRows(CsvField(file) + ",", entries, count, extras, out);
}

void WriteAnalysisJson(const std::string& file, std::size_t distinctColours,
                       const TWideColourTotal* entries, std::size_t count, const TTextSink& sink,
                       const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, false, extras, sink);
}

void WriteAnalysisJsonLine(const std::string& file, std::size_t distinctColours,
                           const TWideColourTotal* entries, std::size_t count,
                           const TTextSink& sink, const TListingExtras& extras) {
    WriteJsonObject(JsonFileMembers(file), distinctColours, entries, count, true, extras, sink);
}

void WriteAnalysisJsonMerged(const std::vector<std::string>& files, std::size_t distinctColours,
                             const TWideColourTotal* entries, std::size_t count,
                             const TTextSink& sink, const TListingExtras& extras) {
    WriteJsonObject(JsonFilesMembers(files), distinctColours, entries, count, false, extras, sink);
}

void WriteAnalysisTextWith(std::size_t distinctColours, const TWideColourTotal* entries,
                           std::size_t count, const TListingExtras& extras, const TTextSink& sink) {
    WriteTextWith(distinctColours, entries, count, extras, sink);
}

namespace {

// Picks one of three routes. A plain 8-bit listing is left whole to WriteAnalysisText; one that
// adds only frames gets its heading here and its lines from WriteColourLines; alpha, names or
// 16-bit entries need the loop below.
template <class Entry>
void WriteTextWith(std::size_t distinctColours, const Entry* entries, std::size_t count,
                   const TListingExtras& extras, const TTextSink& sink) {
    constexpr bool kWide = std::is_same_v<Entry, TWideColourTotal>;
    if constexpr (!kWide) {
        // Must be tested before anything is sent, since WriteAnalysisText is given the distinct
        // count and writes the complete text.
        if (!extras.Alpha && !extras.Frames && extras.Names == nullptr) {
            WriteAnalysisText(distinctColours, entries, count, sink);
            return;
        }
    }
    // The heading goes directly to the sink, followed by an empty line. This is in order because
    // the writer below does not exist yet.
    const std::string heading = ListingHeading(distinctColours, extras) + "\n\n";
    sink(heading.data(), heading.size());
    if constexpr (!kWide) {
        if (!extras.Alpha && extras.Names == nullptr) {
            WriteColourLines(entries, count, sink);
            return;
        }
    }
    TPieceWriter out(sink);
    for (std::size_t i = 0; i < count; ++i) {
        const auto colour = entries[i].Colour;
        // With alpha a line reads (16, 32, 48, 255): 5, and a name follows after two spaces.
        out.Literal("(");
        out.Number(ChannelsOf(colour).Red);
        out.Literal(", ");
        out.Number(ChannelsOf(colour).Green);
        out.Literal(", ");
        out.Number(ChannelsOf(colour).Blue);
        if (extras.Alpha) {
            out.Literal(", ");
            out.Number(ChannelsOf(colour).Alpha);
        }
        out.Literal("): ");
        out.Number(entries[i].Count);
        if constexpr (!kWide) {
            if (extras.Names != nullptr) {
                const std::string name = "  " + NameText(extras.Names->Nearest(colour));
                out.Text(name.data(), name.size());
            }
        }
        out.Literal("\n");
    }
}

}  // namespace

}  // namespace tintora::cli
