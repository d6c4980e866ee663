#pragma once
// The text of the memo's long-text editor, held as runs of lines
// ("pieces") of sources that never change: the listing an analysis made,
// and a small text of its own for each edit. A text of millions of lines is
// so edited, undone and copied without ever being written out whole: an
// edit replaces the lines it touches by new pieces, what it replaced is
// kept (as pieces) to take it back, and a copy is a list of pieces.
//
// A position is a line and a byte offset into that line's UTF-8, which
// callers keep at the start of a character. The text always has a line,
// and lines are joined by '\n': a text ending in '\n' ends with an empty
// line.
#include <compare>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/line_source.h"

namespace tintora {

struct TTextPosition {
    std::size_t Line = 0;
    std::size_t Column = 0;  // bytes into the line
    friend auto operator<=>(const TTextPosition&, const TTextPosition&) = default;
};

// Lines [First, First + Count) of Source.
struct TLinePiece {
    std::shared_ptr<const TLineSource> Source;
    std::size_t First = 0;
    std::size_t Count = 0;
};

// A sequence of lines made of pieces: a text, a copied stretch of it, or
// what an edit replaced. Copying one shares its sources.
class TPieceLines {
public:
    // No lines at all.
    TPieceLines() = default;
    explicit TPieceLines(std::vector<TLinePiece> pieces);
    // The lines of a text held whole.
    static TPieceLines OfText(std::string utf8);

    std::size_t Count() const { return starts_.back(); }
    std::size_t PieceCount() const { return pieces_.size(); }
    // A line; one past the end (a caller's slip) is empty, never a read
    // outside the pieces.
    std::string Line(std::size_t line) const;
    // Lines first to last (last < Count(); nothing otherwise) joined by '\n'.
    void Write(std::size_t first, std::size_t last, const TTextSink& sink) const;
    // Every line joined by '\n' (nothing for no lines), and its size.
    void Write(const TTextSink& sink) const;
    std::size_t Size() const;
    std::string Text() const;
    // Lines [first, first + count) as pieces of the same sources.
    std::vector<TLinePiece> Pieces(std::size_t first, std::size_t count) const;
    const std::vector<TLinePiece>& Pieces() const { return pieces_; }

    // Puts lines [first, first + count) out and with in their place;
    // answers the pieces put out. first + count <= Count().
    std::vector<TLinePiece> Replace(std::size_t first, std::size_t count,
                                    std::vector<TLinePiece> with);

private:
    // The piece holding line; line < Count().
    std::size_t PieceOf(std::size_t line) const;
    // Pieces [from, to) taken out, then with inserted at from.
    void Splice(std::size_t from, std::size_t to, std::vector<TLinePiece> with);

    std::vector<TLinePiece> pieces_;
    // starts_[i]: the first line of piece i; the last entry is Count().
    std::vector<std::size_t> starts_{0};
};

// What an edit did, in enough detail to take it back: from line First,
// Inserted lines stand where the lines Removed stood.
struct TTextEdit {
    std::size_t First = 0;
    std::size_t Inserted = 0;
    std::vector<TLinePiece> Removed;
};

class TPieceText {
public:
    // One empty line.
    TPieceText();
    explicit TPieceText(std::shared_ptr<const TLineSource> lines);

    std::size_t LineCount() const { return lines_.Count(); }
    std::string Line(std::size_t line) const { return lines_.Line(line); }
    std::size_t LineLength(std::size_t line) const { return Line(line).size(); }
    TTextPosition End() const;
    // position moved into the text: a line that is there, a column no
    // further than its line's end.
    TTextPosition Clamped(TTextPosition position) const;

    // The text from one position to another (either way round), as lines.
    TPieceLines Slice(TTextPosition from, TTextPosition to) const;
    void Write(const TTextSink& sink) const { lines_.Write(sink); }
    std::string Text() const { return lines_.Text(); }
    const TPieceLines& Lines() const { return lines_; }

    // Puts with in place of the text from one position to the other;
    // answers the edit that takes it back, and where the inserted text ends.
    struct TReplaced {
        TTextEdit Undo;
        TTextPosition End;
    };
    TReplaced Replace(TTextPosition from, TTextPosition to, const TPieceLines& with);
    TReplaced Replace(TTextPosition from, TTextPosition to, std::string_view utf8);
    // Carries out an edit (the one that takes back another); answers the
    // edit that takes it back in turn.
    TTextEdit Apply(const TTextEdit& edit);

private:
    TPieceLines lines_;
};

}  // namespace tintora
