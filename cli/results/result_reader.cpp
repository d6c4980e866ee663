#include "cli/results/result_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <streambuf>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/colour_words.h"
#include "platform/descriptor_read.h"
#include "platform/exceptions.h"

namespace tintora::cli {

namespace {

// A read-only stream buffer over a descriptor that knows where in the text
// its reader is: the line and the column of the last byte handed out.
class TCountingInput : public std::streambuf {
public:
    // prefix: bytes already read from fd, handed out first.
    TCountingInput(int fd, std::string name, std::string_view prefix)
        : fd_(fd), name_(std::move(name)) {
        const std::size_t kept = std::min(prefix.size(), sizeof buffer_);
        // An empty prefix may have no bytes at all behind it (null).
        if (kept != 0) std::memcpy(buffer_, prefix.data(), kept);
        setg(buffer_, buffer_, buffer_ + kept);
    }

    std::string Place() const {
        std::uint64_t line = lines_ + 1;
        std::uint64_t lineStart = lineStart_;
        for (const char* at = eback(); at < gptr(); ++at) {
            if (*at == '\n') {
                ++line;
                lineStart = before_ + static_cast<std::uint64_t>(at - eback()) + 1;
            }
        }
        const std::uint64_t consumed = before_ + static_cast<std::uint64_t>(gptr() - eback());
        const std::uint64_t column = consumed > lineStart ? consumed - lineStart : 1;
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
    }

protected:
    int_type underflow() override {
        // The lines of the buffer read out are counted once, when it goes.
        const char* end = egptr();
        for (const char* at = eback(); at < end; ++at) {
            if (*at == '\n') {
                ++lines_;
                lineStart_ = before_ + static_cast<std::uint64_t>(at - eback()) + 1;
            }
        }
        before_ += static_cast<std::uint64_t>(end - eback());
        const std::size_t got = ReadUpTo(fd_, buffer_, sizeof buffer_, name_);
        setg(buffer_, buffer_, buffer_ + got);
        return got == 0 ? traits_type::eof() : traits_type::to_int_type(buffer_[0]);
    }

private:
    int fd_;
    std::string name_;
    char buffer_[64 * 1024];
    std::uint64_t before_ = 0;     // bytes of the buffers read out
    std::uint64_t lines_ = 0;      // line ends among them
    std::uint64_t lineStart_ = 0;  // offset of the byte after the last of them
};

// The parser's events checked against the shape of a result, one state per
// level: outside any result; inside a result's object; in its "files"
// array; in its "colours" array; inside one colour's object; in its
// "failed" array; inside one failed file's object. Anything else (another
// member, a nested value, a number of the wrong kind) stops the parse with
// the rule it broke. A line of JSON Lines for a file that failed ("file",
// "status", "error") is a result of no colours that records the failure.
class TResultEvents : public nlohmann::json_sax<nlohmann::json> {
public:
    TResultEvents(const TSavedResultSink& sink, const TCountingInput& input)
        : sink_(sink), input_(input), seen_(MakeColourWords()) {}

    // Set when a parse ends on a broken rule.
    std::string Problem;
    std::uint64_t Results = 0;

    bool null() override {
        if (level_ == TLevel::FilesBytes) {
            nameBytes_.emplace_back();  // that name is UTF-8 and stands as it is
            return true;
        }
        return Refuse("null is no value of a result");
    }
    bool boolean(bool) override { return Refuse("true or false is no value of a result"); }
    bool number_integer(number_integer_t) override { return Negative(); }
    bool number_unsigned(number_unsigned_t value) override { return Whole(value); }
    bool number_float(number_float_t, const string_t& text) override {
        if (!text.empty() && text[0] == '-') return Negative();
        return Refuse(What() + " is not a whole number of 0 or more (" + text + ")");
    }
    bool string(string_t& text) override;
    bool binary(binary_t&) override { return Refuse("binary data is no value of a result"); }
    bool start_object(std::size_t) override;
    bool end_object() override;
    bool start_array(std::size_t) override;
    bool end_array() override;
    bool key(string_t& name) override;
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // The parser's words after its own "at line L, column C: ".
        std::string message = e.what();
        const std::size_t column = message.find("column ");
        const std::size_t text = message.find(": ", column == std::string::npos ? 0 : column);
        if (text != std::string::npos) message = message.substr(text + 2);
        // Its own line and column count from the start of this result only.
        if (Problem.empty()) Problem = input_.Place() + ": " + message;
        return false;
    }

private:
    enum class TLevel { Outside, Result, Files, FilesBytes, Colours, Colour, Failed, Failure };
    struct TColourFields {
        std::optional<std::uint64_t> Red, Green, Blue, Count;
        std::optional<std::uint64_t> Hex;
    };

    bool Refuse(const std::string& rule) {
        const std::string said =
            level_ == TLevel::Outside ? "not a result of analyze --format json" : rule;
        if (Problem.empty()) Problem = input_.Place() + ": " + said;
        return false;
    }
    std::string What() const { return key_.empty() ? "a value" : "\"" + key_ + "\""; }
    bool Negative() { return Refuse(What() + " is not a whole number of 0 or more"); }
    bool Whole(std::uint64_t value);
    bool Once(bool& met) {
        if (met) return Refuse("\"" + key_ + "\" is given twice");
        met = true;
        return true;
    }

    const TSavedResultSink& sink_;
    const TCountingInput& input_;
    TLevel level_ = TLevel::Outside;
    std::string key_;
    // Its exact bytes, for a name given with "file_bytes" (one that is not
    // UTF-8, whose text shows U+FFFD); false with a problem kept when the
    // text is no hexadecimal.
    bool TakeBytes(const std::string& hex) {
        static constexpr std::string_view kDigits = "0123456789abcdef";
        if (hex.size() % 2 != 0) return Refuse("\"" + key_ + "\" is not hexadecimal bytes");
        std::string bytes;
        for (std::size_t i = 0; i < hex.size(); i += 2) {
            const std::size_t high = kDigits.find(hex[i]);
            const std::size_t low = kDigits.find(hex[i + 1]);
            if (high == std::string_view::npos || low == std::string_view::npos) {
                return Refuse("\"" + key_ + "\" is not hexadecimal bytes");
            }
            bytes.push_back(static_cast<char>(high * 16 + low));
        }
        nameBytes_.emplace_back(std::move(bytes));
        return true;
    }

    // The result being read.
    bool named_ = false, bytesMet_ = false, distinctMet_ = false, coloursMet_ = false,
         depthMet_ = false;
    int depth_ = 8;
    // The 16-bit colours of the result being read, each listed once.
    std::unordered_set<std::uint64_t> wideSeen_;
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> nameBytes_;
    std::uint64_t distinct_ = 0;
    std::uint64_t listed_ = 0;
    TColourFields colour_;
    // A failed file's members, in a "failed" array or an error line.
    std::optional<std::string> failedName_, failedBytes_, failedMessage_;
    std::optional<std::uint64_t> failedStatus_;
    bool failedMet_ = false;
    bool FailureDone();
    // The number of the result (from 1) that last listed each colour.
    TColourWords seen_;
};

bool TResultEvents::Whole(std::uint64_t value) {
    if ((level_ == TLevel::Failure || level_ == TLevel::Result) && key_ == "status") {
        if (failedStatus_) return Refuse("\"status\" is given twice");
        // A failure's status: 0 would make a run that carries it a success.
        if (value == 0 || value > 255) {
            return Refuse("\"status\" is " + std::to_string(value) + ", not 1 to 255");
        }
        failedStatus_ = value;
        return true;
    }
    if (level_ == TLevel::Result && key_ == "distinct_colours") {
        if (!Once(distinctMet_)) return false;
        distinct_ = value;
        return true;
    }
    if (level_ == TLevel::Result && key_ == "depth") {
        if (!Once(depthMet_)) return false;
        if (value != 8 && value != 16) {
            return Refuse("\"depth\" is " + std::to_string(value) + ", not 8 or 16");
        }
        if (coloursMet_) return Refuse("\"depth\" follows \"colours\"; it must come before them");
        depth_ = static_cast<int>(value);
        return true;
    }
    if (level_ != TLevel::Colour) return Refuse("a number is out of place");
    std::optional<std::uint64_t>* field = nullptr;
    if (key_ == "red") field = &colour_.Red;
    if (key_ == "green") field = &colour_.Green;
    if (key_ == "blue") field = &colour_.Blue;
    if (key_ == "count") field = &colour_.Count;
    if (field == nullptr) return Refuse("\"" + key_ + "\" is no number of a colour");
    if (*field) return Refuse("\"" + key_ + "\" is given twice");
    const std::uint64_t most = depth_ == 16 ? 65535 : 255;
    if (key_ != "count" && value > most) {
        return Refuse("\"" + key_ + "\" is " + std::to_string(value) + ", not 0 to " +
                      std::to_string(most));
    }
    *field = value;
    return true;
}

bool TResultEvents::string(string_t& text) {
    if (level_ == TLevel::Failure || (level_ == TLevel::Result && key_ == "error")) {
        std::optional<std::string>* field = key_ == "file"                         ? &failedName_
                                            : key_ == "file_bytes"                 ? &failedBytes_
                                            : key_ == "message" || key_ == "error" ? &failedMessage_
                                                                                   : nullptr;
        if (field == nullptr) return Refuse("\"" + key_ + "\" is no text of a failed file");
        if (*field) return Refuse("\"" + key_ + "\" is given twice");
        *field = text;
        return true;
    }
    if (level_ == TLevel::Files) {
        names_.push_back(text);
        return true;
    }
    if (level_ == TLevel::FilesBytes) return TakeBytes(text);
    if (level_ == TLevel::Result && key_ == "file") {
        if (!Once(named_)) return false;
        names_.push_back(text);
        return true;
    }
    if (level_ == TLevel::Result && key_ == "file_bytes") {
        if (!Once(bytesMet_)) return false;
        return TakeBytes(text);
    }
    if (level_ == TLevel::Colour && key_ == "hex") {
        if (colour_.Hex) return Refuse("\"hex\" is given twice");
        const std::size_t digits = depth_ == 16 ? 12 : 6;
        const bool shaped = text.size() == 1 + digits && text[0] == '#' &&
                            text.find_first_not_of("0123456789ABCDEFabcdef", 1) == string_t::npos;
        if (!shaped) return Refuse(depth_ == 16 ? "\"hex\" is not #RRRRGGGGBBBB" : "\"hex\" is not #RRGGBB");
        colour_.Hex = std::strtoull(text.c_str() + 1, nullptr, 16);
        return true;
    }
    if (level_ == TLevel::Colour && key_ == "count") {
        return Refuse("\"count\" is not a whole number of 0 or more (a string)");
    }
    return Refuse("a string is out of place");
}

bool TResultEvents::start_object(std::size_t) {
    if (level_ == TLevel::Outside) {
        level_ = TLevel::Result;
        ++Results;
        named_ = bytesMet_ = distinctMet_ = coloursMet_ = failedMet_ = depthMet_ = false;
        depth_ = 8;
        wideSeen_.clear();
        failedName_.reset();
        failedBytes_.reset();
        failedMessage_.reset();
        failedStatus_.reset();
        names_.clear();
        nameBytes_.clear();
        listed_ = 0;
        key_.clear();
        return true;
    }
    if (level_ == TLevel::Colours) {
        level_ = TLevel::Colour;
        colour_ = {};
        key_.clear();
        return true;
    }
    if (level_ == TLevel::Failed) {
        level_ = TLevel::Failure;
        failedName_.reset();
        failedBytes_.reset();
        failedMessage_.reset();
        failedStatus_.reset();
        key_.clear();
        return true;
    }
    return Refuse("an object is out of place");
}

// A failed file whole: its name (or exact bytes), status and words.
bool TResultEvents::FailureDone() {
    if (!failedName_ || !failedStatus_ || !failedMessage_) {
        return Refuse("a failed file lacks \"file\", \"status\" or its message");
    }
    std::string name = *failedName_;
    if (failedBytes_) {
        const std::size_t before = nameBytes_.size();
        if (!TakeBytes(*failedBytes_)) return false;
        name = *nameBytes_.back();
        nameBytes_.resize(before);
    }
    if (sink_.Failed) {
        sink_.Failed({name, static_cast<int>(*failedStatus_), *failedMessage_});
    }
    failedName_.reset();
    failedBytes_.reset();
    failedMessage_.reset();
    failedStatus_.reset();
    return true;
}

bool TResultEvents::end_object() {
    if (level_ == TLevel::Failure) {
        if (!FailureDone()) return false;
        level_ = TLevel::Failed;
        return true;
    }
    // A line for a file that failed: no colours, only why.
    if (failedMessage_) {
        if (distinctMet_ || coloursMet_ || failedMet_) {
            return Refuse("a failed file's line holds colours too");
        }
        if (!named_ || names_.size() != 1) return Refuse("a failed file's line names no \"file\"");
        failedName_ = names_.front();
        if (bytesMet_ && nameBytes_.size() == 1 && nameBytes_.front()) {
            failedName_ = *nameBytes_.front();
        }
        if (!FailureDone()) return false;
        level_ = TLevel::Outside;
        return true;
    }
    if (failedStatus_ && level_ == TLevel::Result) {
        return Refuse("\"status\" belongs to a failed file's line, which has \"error\"");
    }
    if (level_ == TLevel::Colour) {
        if (!colour_.Red || !colour_.Green || !colour_.Blue || !colour_.Hex || !colour_.Count) {
            return Refuse("a colour lacks red, green, blue, hex or count");
        }
        const int shift = depth_ == 16 ? 16 : 8;
        const std::uint64_t rgb =
            (*colour_.Red << (2 * shift)) | (*colour_.Green << shift) | *colour_.Blue;
        if (rgb != *colour_.Hex) return Refuse("\"hex\" is not the colour's red, green and blue");
        if (depth_ == 16) {
            if (!wideSeen_.insert(rgb).second) return Refuse("a colour is listed twice");
            ++listed_;
            sink_.WideColour(~kWideRgbMask | rgb, *colour_.Count);
        } else {
            std::uint32_t& last = seen_[rgb];
            if (last == Results) return Refuse("a colour is listed twice");
            last = static_cast<std::uint32_t>(Results);
            ++listed_;
            sink_.Colour(0xFF000000u | static_cast<TPixel>(rgb), *colour_.Count);
        }
        level_ = TLevel::Colours;
        return true;
    }
    // The end of a result: whole only with every member and every colour.
    if (!named_) return Refuse("the result names no \"file\" or \"files\"");
    if (!distinctMet_) return Refuse("the result has no \"distinct_colours\"");
    if (!coloursMet_) return Refuse("the result has no \"colours\"");
    if (listed_ != distinct_) {
        return Refuse("the result lists " + std::to_string(listed_) + " colours of its " +
                      std::to_string(distinct_) +
                      " distinct colours (written with --top?); only a whole result is read");
    }
    if (bytesMet_ && nameBytes_.size() != names_.size()) {
        return Refuse("the result's bytes of names do not match its names");
    }
    for (std::size_t i = 0; i < names_.size(); ++i) {
        const bool exact = bytesMet_ && nameBytes_[i].has_value();
        sink_.File(exact ? *nameBytes_[i] : names_[i]);
    }
    level_ = TLevel::Outside;
    return true;
}

bool TResultEvents::start_array(std::size_t) {
    if (level_ == TLevel::Result && key_ == "files") {
        if (!Once(named_)) return false;
        level_ = TLevel::Files;
        return true;
    }
    if (level_ == TLevel::Result && key_ == "files_bytes") {
        if (!Once(bytesMet_)) return false;
        level_ = TLevel::FilesBytes;
        return true;
    }
    if (level_ == TLevel::Result && key_ == "colours") {
        if (!Once(coloursMet_)) return false;
        if (depth_ == 16 && !sink_.WideColour) {
            return Refuse("a result of 16-bit colours (\"depth\": 16) is taken only with --depth 16");
        }
        if (sink_.Depth) {
            const std::string problem = sink_.Depth(depth_);
            if (!problem.empty()) return Refuse(problem);
        }
        level_ = TLevel::Colours;
        return true;
    }
    if (level_ == TLevel::Result && key_ == "failed") {
        if (!Once(failedMet_)) return false;
        level_ = TLevel::Failed;
        return true;
    }
    return Refuse("an array is out of place");
}

bool TResultEvents::end_array() {
    level_ = TLevel::Result;
    key_.clear();
    return true;
}

bool TResultEvents::key(string_t& name) {
    static const char* const kResultMembers[] = {
        "file",    "file_bytes", "files", "files_bytes", "depth", "distinct_colours",
        "colours", "failed",     "status", "error"};
    static const char* const kColourMembers[] = {"red", "green", "blue", "hex", "count"};
    static const char* const kFailureMembers[] = {"file", "file_bytes", "status", "message"};
    const auto known = [&name](const auto& members) {
        return std::any_of(std::begin(members), std::end(members),
                           [&name](const char* member) { return name == member; });
    };
    const bool isKnown = level_ == TLevel::Result    ? known(kResultMembers)
                         : level_ == TLevel::Failure ? known(kFailureMembers)
                                                     : known(kColourMembers);
    if (!isKnown) {
        return Refuse("\"" + name + "\" is no member of a result");
    }
    key_ = name;
    return true;
}

// Passes over blanks; false at the end of the text.
bool MoreText(std::istream& in) {
    for (;;) {
        const auto c = in.peek();
        if (c == std::char_traits<char>::eof()) return false;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return true;
        in.get();
    }
}

struct TCloseFile {
    void operator()(int* fd) const {
        if (*fd != STDIN_FILENO) ::close(*fd);
        delete fd;
    }
};

}  // namespace

void ReadSavedResults(const std::string& file, const TSavedResultSink& sink) {
    const bool standardInput = file == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EInOutError(file + ": " + std::strerror(errno));
    const std::unique_ptr<int, TCloseFile> closer(new int(fd));
    ReadSavedResults(fd, file, {}, sink);
}

void ReadSavedResults(int fd, const std::string& file, std::string_view prefix,
                      const TSavedResultSink& sink) {
    TCountingInput buffer(fd, file, prefix);
    std::istream in(&buffer);
    // A read failure raised by the buffer must reach the caller, not end
    // up as a flag on the stream.
    in.exceptions(std::ios::badbit);
    TResultEvents events(sink, buffer);
    const auto broken = [&file](const std::string& problem) {
        return EConvertError(file + ": " + problem);
    };
    while (MoreText(in)) {
        // Not strict: the parse ends with the result's closing brace, and
        // the next result, if any, follows.
        if (!nlohmann::json::sax_parse(in, &events, nlohmann::json::input_format_t::json, false)) {
            throw broken(events.Problem);
        }
    }
    if (events.Results == 0) throw broken(buffer.Place() + ": no result in the file");
}

}  // namespace tintora::cli
