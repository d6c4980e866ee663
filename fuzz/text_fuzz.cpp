// The long-text editor's text and its undo steps driven by arbitrary bytes:
// edits of each kind as the editor makes them (typing or pasting over a
// selection, a character deleted before or after the caret, a line end or
// nothing in place of a selection), copies of the text put back elsewhere,
// undo and redo in any order. After each edit the text must be the same edit made to a plain
// string, line by line; each undo must bring back a text met before (steps
// may take in several edits), each redo one met after, and the caret must
// lie in the text. Undoing every step gives the first text back, doing
// them again the last. Any difference aborts, and is a finding.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/edit_history.h"
#include "analysis/line_source.h"
#include "analysis/piece_text.h"

namespace {

using namespace tintora;

[[noreturn]] void Finding(const char* what, std::size_t step) {
    std::fprintf(stderr, "%s (step %zu)\n", what, step);
    std::abort();
}

class TBytes {
public:
    TBytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool More() const { return at_ < size_; }
    std::uint8_t Next() { return at_ < size_ ? data_[at_++] : 0; }
    std::size_t Below(std::size_t n) { return n == 0 ? 0 : (Next() | std::size_t{Next()} << 8) % n; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') starts.push_back(i + 1);
    }
    return starts;
}

TTextPosition At(const std::string& text, std::size_t offset) {
    const std::vector<std::size_t> starts = LineStarts(text);
    const auto line = static_cast<std::size_t>(
        std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1);
    return {line, offset - starts[line]};
}

std::size_t Offset(const std::string& text, TTextPosition at) {
    return LineStarts(text)[at.Line] + at.Column;
}

void ExpectSame(const TPieceText& text, const std::string& plain, std::size_t step) {
    if (text.Text() != plain || text.Lines().Size() != plain.size()) {
        Finding("the text is not the plain string", step);
    }
    const std::vector<std::size_t> starts = LineStarts(plain);
    if (text.LineCount() != starts.size()) Finding("the lines are counted otherwise", step);
    for (std::size_t line = 0; line < starts.size(); ++line) {
        const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : plain.size();
        if (text.Line(line) != plain.substr(starts[line], end - starts[line])) {
            Finding("a line is not the plain string's", step);
        }
    }
    if (text.End() != At(plain, plain.size())) Finding("the end is elsewhere", step);
}

// Printable ASCII and line ends, so that every byte starts a character.
std::string TextOf(TBytes& bytes, std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint8_t b = bytes.Next();
        text += b % 7 == 0 ? '\n' : static_cast<char>(' ' + b % 95);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBytes bytes(data, size);
    // A text held whole, or an analysis's listing, whose lines are made
    // only when they are asked for.
    std::string plain;
    std::shared_ptr<const TLineSource> source;
    if (bytes.Next() & 1) {
        auto tally = std::make_shared<std::vector<TColourCount>>(bytes.Below(24));
        for (TColourCount& entry : *tally) {
            entry = {0xFF000000u | static_cast<TPixel>(bytes.Below(1 << 16) * 0x9E37u & 0xFFFFFF),
                     static_cast<std::uint32_t>(1 + bytes.Below(100000))};
        }
        plain = AnalysisText(*tally);
        source = std::make_shared<TListingLines>(tally);
    } else {
        plain = TextOf(bytes, bytes.Below(64));
        source = std::make_shared<TTextLines>(plain);
    }
    TPieceText text(source);
    ExpectSame(text, plain, 0);
    TEditHistory history;
    // The texts the steps go through, and where the text stands among them.
    std::vector<std::string> states{plain};
    std::size_t now = 0;
    for (std::size_t step = 0; bytes.More() && step < 400; ++step) {
        const std::uint8_t op = bytes.Next() % 8;
        if (op == 6 || op == 7) {
            const bool back = op == 6;
            if (back ? !history.CanUndo() : !history.CanRedo()) continue;
            const TTextPosition caret = back ? history.Undo(text) : history.Redo(text);
            plain = text.Text();
            // The nearest text met before (after) that is this one: an edit
            // that changed nothing leaves two alike.
            std::size_t met = back ? now - 1 : now + 1;
            if (back) {
                while (met > 0 && states[met] != plain) --met;
            } else {
                while (met + 1 < states.size() && states[met] != plain) ++met;
            }
            if (met >= states.size() || states[met] != plain) {
                Finding(back ? "an undo met no earlier text" : "a redo met no later text", step);
            }
            now = met;
            if (text.Clamped(caret) != caret) Finding("the caret lies outside the text", step);
            ExpectSame(text, plain, step);
            continue;
        }
        // Each kind of edit as the editor makes it: typing and pasting put
        // text in place of a selection (typing never a line end), deleting
        // takes one character before or after the caret, and the others put
        // a line end or nothing in place of a selection.
        std::size_t from = bytes.Below(plain.size() + 1);
        std::size_t to = std::min(plain.size(), from + bytes.Below(24));
        TEditKind kind = TEditKind::Other;
        std::string inserted;
        bool slice = false;
        switch (op) {
            case 0:
                kind = TEditKind::Typing;
                if (bytes.Next() % 4 != 0) to = from;
                for (std::size_t n = 1 + bytes.Below(3); n > 0; --n) {
                    inserted += static_cast<char>(' ' + bytes.Next() % 95);
                }
                break;
            case 1:
                kind = TEditKind::Pasting;
                inserted = TextOf(bytes, 1 + bytes.Below(12));
                break;
            case 2:
                if (plain.empty()) continue;
                kind = TEditKind::DeletingBackward;
                from = std::max<std::size_t>(from, 1) - 1;
                to = from + 1;
                break;
            case 3:
                if (plain.empty()) continue;
                kind = TEditKind::DeletingForward;
                from = std::min(from, plain.size() - 1);
                to = from + 1;
                break;
            case 4:
                inserted = bytes.Next() & 1 ? "\n" : "";
                break;
            default:
                kind = TEditKind::Pasting;
                slice = true;
                break;
        }
        TTextPosition start = At(plain, from);
        TTextPosition end = At(plain, to);
        if (bytes.Next() & 1) std::swap(start, end);
        TPieceText::TReplaced done;
        if (slice) {
            // A stretch of the text itself, as a copy and paste makes it.
            const std::size_t a = bytes.Below(plain.size() + 1);
            const std::size_t b = std::min(plain.size(), a + 1 + bytes.Below(48));
            if (a == b) continue;
            inserted = plain.substr(a, b - a);
            const TPieceLines copy = text.Slice(At(plain, b), At(plain, a));
            if (copy.Text() != inserted) Finding("a slice is not the plain string's", step);
            done = text.Replace(start, end, copy);
        } else {
            done = text.Replace(start, end, inserted);
        }
        const std::size_t low = std::min(from, to), high = std::max(from, to);
        plain.replace(low, high - low, inserted);
        if (done.End != At(plain, low + inserted.size())) Finding("the edit ends elsewhere", step);
        ExpectSame(text, plain, step);
        history.Record(std::move(done.Undo), kind,
                       {std::min(start, end), std::max(start, end), done.End});
        states.resize(now + 1);
        states.push_back(plain);
        now = states.size() - 1;
        if (Offset(plain, done.End) != low + inserted.size()) Finding("the end is no offset", step);
    }
    while (history.CanUndo()) history.Undo(text);
    if (text.Text() != states.front()) Finding("undoing every step is not the first text", 0);
    while (history.CanRedo()) history.Redo(text);
    if (text.Text() != states.back()) Finding("doing every step again is not the last text", 0);
    return 0;
}
