#pragma once
// Where the long-text editor puts its text, and where its caret goes: the
// plain text box's own rules, kept so that the two cannot be told apart.
//
// Each line is laid out alone, as the box lays out a block: words wrapped
// at the viewport's width less the document margin on both sides (a word
// longer than that broken anywhere), rows one under the other; the last
// line is one margin taller. The view shows from a row of a line (TTop); at
// the very top of the text a margin stands above the first row, and
// anywhere else the top row touches the viewport's edge. Only lines near
// the screen are ever laid out, and the last few are kept for reuse until
// the text, the font or the width changes.
//
// Coordinates: a line's rows have y from 0 (its block); "document" y
// counts from the top of the top line's block, which the viewport shows at
// -VerticalOffset(top).
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTextLayout>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "analysis/piece_text.h"

namespace tintora {

// The first row shown: a line and a row of it.
struct TTop {
    std::size_t Line = 0;
    int Row = 0;
    friend auto operator<=>(const TTop&, const TTop&) = default;
};

// What the view shows: its top, and the part of a pixel by which the box
// leaves its text off the rows after scrolling whole pixels (it scrolls
// the screen by the whole pixels of a move and keeps the rest).
struct TView {
    TTop Top;
    qreal Fracture = 0;
};

class TTextGeometry {
public:
    // The text box's document margin.
    static constexpr qreal kMargin = 4;

    explicit TTextGeometry(const TPieceText& text) : text_(text) {}

    // Each of these forgets the lines laid out.
    void SetFont(const QFont& font);
    void SetViewport(int width, int height);
    void TextChanged() { lines_.clear(); }
    // Forgets them too once they are more than a few screens need. Only
    // between two uses: a line handed out stays valid until the next call
    // of any of these.
    void Trim();

    // A line with its layout, and the UTF-16 places of its UTF-8 columns.
    struct TLine {
        std::string Utf8;
        QString Text;
        QTextLayout Layout;
        qreal Height = 0;  // its block's, the last line's margin included
        int ToText(std::size_t column) const;
        std::size_t ToColumn(int position) const;
        // The row holding a column.
        QTextLine RowOf(std::size_t column) const;
    };
    const TLine& Line(std::size_t line) const;
    int ViewportHeight() const { return height_; }
    int ViewportWidth() const { return width_; }

    // How far the top row's block starts above the viewport (less the
    // margin at the very top), as the top alone puts it, and as the view
    // shows it.
    qreal VerticalOffset(TTop top) const;
    qreal Offset(const TView& view) const { return VerticalOffset(view.Top) + view.Fracture; }
    // The view moved to top, its fracture carried as the box carries it.
    TView MovedTo(const TView& view, TTop top) const;
    // The top from which the last line's last row shows whole, with room
    // for the margin below it.
    TTop LastTop() const;
    TTop Clamped(TTop top) const;
    // The rows shown from LastTop() on: what the box pages by.
    long long PageRows() const;
    // top moved by rows (down when positive), within 0 and LastTop().
    TTop ScrolledBy(TTop top, long long rows) const;
    // The document y of a line's block seen from top; lines more than
    // about two screens away are only said to be above or below.
    qreal BlockTop(TTop top, std::size_t line) const;
    // The caret's rectangle in the viewport.
    QRectF CaretRect(const TView& view, TTextPosition at, int caretWidth) const;
    // The position under a viewport point: the line whose rows span its
    // height (lines above the top line for a point above), and within it a
    // row above the point counts as its end, one below as its start.
    TTextPosition PositionAt(const TView& view, QPointF point) const;
    // The top that shows the caret, moved no more than needed.
    TTop Showing(const TView& view, TTextPosition caret) const;

    // The caret's steps: a grapheme or a word on, over line ends; a row's
    // start or end; the row above or below at x (false when none).
    TTextPosition Next(TTextPosition at, bool words) const;
    TTextPosition Previous(TTextPosition at, bool words) const;
    TTextPosition PreviousCodePoint(TTextPosition at) const;
    TTextPosition RowStart(TTextPosition at) const;
    TTextPosition RowEnd(TTextPosition at) const;
    bool RowAbove(TTextPosition& at, qreal x) const;
    bool RowBelow(TTextPosition& at, qreal x) const;
    bool IsFirstRow(TTextPosition at) const;
    bool IsLastRow(TTextPosition at) const;
    qreal X(TTextPosition at) const;
    // The word under a position, as a double click selects it: back to its
    // start, then on to its end, a run of punctuation counting as a word.
    TTextPosition WordStart(TTextPosition at) const;
    TTextPosition WordEnd(TTextPosition at) const;

private:
    std::unique_ptr<TLine> LaidOut(std::size_t line) const;

    const TPieceText& text_;
    QFont font_;
    int width_ = 0;
    int height_ = 0;
    // The lines laid out since the last change, by number.
    mutable std::unordered_map<std::size_t, std::unique_ptr<TLine>> lines_;
};

}  // namespace tintora
