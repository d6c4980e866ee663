#include "app/text_geometry.h"

#include <QRect>
#include <QStringView>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cmath>

namespace tintora {

namespace {

// Enough for several screens of lines.
constexpr std::size_t kLinesKept = 512;

// The characters at which the box's word moves stop within a run of
// letters.
bool IsWordSeparator(QChar c) {
    return QStringView(u".,?!@#$:;-<>[](){}=/+%&^*'\"`~|\\").contains(c);
}

}  // namespace

int TTextGeometry::TLine::ToText(std::size_t column) const {
    int units = 0;
    for (std::size_t i = 0; i < column && i < Utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Utf8[i]);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

std::size_t TTextGeometry::TLine::ToColumn(int position) const {
    std::size_t bytes = 0;
    for (int i = 0; i < position && i < Text.size(); ++i) {
        const char16_t unit = Text.at(i).unicode();
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < Text.size() &&
                   Text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

QTextLine TTextGeometry::TLine::RowOf(std::size_t column) const {
    const QTextLine row = Layout.lineForTextPosition(ToText(column));
    return row.isValid() ? row : Layout.lineAt(Layout.lineCount() - 1);
}

void TTextGeometry::SetFont(const QFont& font) {
    font_ = font;
    lines_.clear();
}

void TTextGeometry::SetViewport(int width, int height) {
    if (width != width_) lines_.clear();
    width_ = width;
    height_ = height;
}

void TTextGeometry::Trim() {
    if (lines_.size() > kLinesKept) lines_.clear();
}

std::unique_ptr<TTextGeometry::TLine> TTextGeometry::LaidOut(std::size_t line) const {
    auto laid = std::make_unique<TLine>();
    laid->Utf8 = text_.Line(line);
    laid->Text = QString::fromUtf8(laid->Utf8.data(), static_cast<qsizetype>(laid->Utf8.size()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout& layout = laid->Layout;
    layout.setFont(font_);
    layout.setText(laid->Text);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const qreal available = (width_ > 0 ? qreal(width_) : qreal(INT_MAX)) - 2 * kMargin;
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(available);
        row.setPosition(QPointF(kMargin, height));
        height += row.height();
        if (row.leading() < 0) height += qCeil(row.leading());
    }
    layout.endLayout();
    laid->Height = layout.boundingRect().bottom();
    if (line + 1 == text_.LineCount()) laid->Height += kMargin;
    return laid;
}

const TTextGeometry::TLine& TTextGeometry::Line(std::size_t line) const {
    std::unique_ptr<TLine>& kept = lines_[line];
    if (!kept) kept = LaidOut(line);
    return *kept;
}

qreal TTextGeometry::VerticalOffset(TTop top) const {
    qreal offset = 0;
    if (top.Row > 0) {
        const QTextLayout& layout = Line(top.Line).Layout;
        if (top.Row <= layout.lineCount()) {
            offset = layout.lineAt(top.Row - 1).naturalTextRect().bottom();
        }
    }
    if (top == TTop{}) offset -= kMargin;
    return offset;
}

TView TTextGeometry::MovedTo(const TView& view, TTop top) const {
    if (top == view.Top) return view;
    // The screen moves by the whole pixels of the move, towards zero.
    const qreal moved = -BlockTop(view.Top, top.Line) + Offset(view) - VerticalOffset(top);
    const qreal whole = std::trunc(moved);
    return {top, whole == 0 ? 0 : moved - whole};
}

TTop TTextGeometry::LastTop() const {
    // Whole lines from the end while they fit, then the rows of the next
    // line up that still do.
    const qreal visible = height_ - kMargin - 1;
    qreal y = 0;
    for (std::size_t line = text_.LineCount(); line-- > 0;) {
        const TLine& laid = Line(line);
        y += laid.Height;
        if (y > visible) {
            for (int row = 0; row < laid.Layout.lineCount(); ++row) {
                if (laid.Layout.lineAt(row).naturalTextRect().top() >= y - visible) {
                    return {line, row};
                }
            }
            // None of its rows fits: the top is the line after it, unless
            // it is the last, whose last row then stands at the top.
            if (line + 1 < text_.LineCount()) return {line + 1, 0};
            return {line, laid.Layout.lineCount() - 1};
        }
    }
    return {};
}

long long TTextGeometry::PageRows() const {
    const TTop last = LastTop();
    long long rows = Line(last.Line).Layout.lineCount() - last.Row;
    for (std::size_t line = last.Line + 1; line < text_.LineCount(); ++line) {
        rows += Line(line).Layout.lineCount();
    }
    return rows;
}

TTop TTextGeometry::Clamped(TTop top) const {
    top.Line = std::min(top.Line, text_.LineCount() - 1);
    top.Row = std::clamp(top.Row, 0, Line(top.Line).Layout.lineCount() - 1);
    return std::min(top, LastTop());
}

TTop TTextGeometry::ScrolledBy(TTop top, long long rows) const {
    const TTop last = LastTop();
    for (; rows > 0 && top < last; --rows) {
        if (top.Row + 1 < Line(top.Line).Layout.lineCount()) {
            ++top.Row;
        } else {
            top = {top.Line + 1, 0};
        }
    }
    for (; rows < 0 && top != TTop{}; ++rows) {
        if (top.Row > 0) {
            --top.Row;
        } else {
            --top.Line;
            top.Row = Line(top.Line).Layout.lineCount() - 1;
        }
    }
    return std::min(top, last);
}

qreal TTextGeometry::BlockTop(TTop top, std::size_t line) const {
    // As far as the box itself measures: two screens down, one screen up
    // beyond the top line's height; past that a line is only known to lie
    // further off.
    const qreal topHeight = Line(top.Line).Height;
    qreal y = 0;
    if (line > top.Line) {
        for (std::size_t at = top.Line; at < line; ++at) {
            if (y - topHeight > 2 * height_) break;
            y += Line(at).Height;
        }
    } else {
        for (std::size_t at = top.Line; at > line; --at) {
            if (y + topHeight < -height_) break;
            y -= Line(at - 1).Height;
        }
    }
    return y;
}

QRectF TTextGeometry::CaretRect(const TView& view, TTextPosition at, int caretWidth) const {
    const TLine& laid = Line(at.Line);
    const QTextLine row = laid.RowOf(at.Column);
    return QRectF(row.cursorToX(laid.ToText(at.Column)),
                  BlockTop(view.Top, at.Line) + row.y() - Offset(view), caretWidth, row.height());
}

TTextPosition TTextGeometry::PositionAt(const TView& view, QPointF point) const {
    const TTop top = view.Top;
    const qreal y = point.y() + Offset(view);
    std::size_t line = top.Line;
    qreal offset = 0;
    while (line + 1 < text_.LineCount() && offset + Line(line).Height <= y) {
        offset += Line(line).Height;
        ++line;
    }
    // Going up, the box subtracts the height of the line it leaves.
    while (line > 0 && offset > y) {
        offset -= Line(line).Height;
        --line;
    }
    const TLine& laid = Line(line);
    int position = 0;
    for (int i = 0; i < laid.Layout.lineCount(); ++i) {
        const QTextLine row = laid.Layout.lineAt(i);
        const QRectF rect = row.naturalTextRect();
        if (rect.top() > y - offset) {
            position = std::min(position, row.textStart());
        } else if (rect.bottom() <= y - offset) {
            position = std::max(position, row.textStart() + row.textLength());
        } else {
            position = row.xToCursor(point.x());
            break;
        }
    }
    return {line, laid.ToColumn(position)};
}

TTop TTextGeometry::Showing(const TView& view, TTextPosition caret) const {
    // The box's test is on the caret's rectangle in whole pixels.
    const TTop top = view.Top;
    const TLine& laid = Line(caret.Line);
    const QTextLine row = laid.RowOf(caret.Column);
    const qreal offset = Offset(view);
    const qreal blockTop = BlockTop(top, caret.Line);
    const QRect shown = QRectF(0, blockTop + row.y(), 1, row.height())
                            .toRect()
                            .translated(0, -static_cast<int>(offset));
    if (shown.top() >= 0 && shown.bottom() <= height_ - 1) return top;

    const QRectF rowRect = row.naturalTextRect().translated(0, blockTop);
    if (rowRect.bottom() >= offset + height_) {
        // The caret's row at the bottom: as many rows above it as fit.
        qreal h = row.naturalTextRect().bottom();
        std::size_t line = caret.Line;
        std::size_t below = line;
        while (h < height_ && line > 0) {
            below = line;
            --line;
            h += Line(line).Height;
        }
        const QTextLayout& layout = Line(line).Layout;
        const qreal lineOffset = VerticalOffset({line, 0});
        int first = 0;
        while (first < layout.lineCount() &&
               h - lineOffset - layout.lineAt(first).naturalTextRect().top() > height_) {
            ++first;
        }
        if (first >= layout.lineCount()) return Clamped({below, 0});
        return Clamped({line, first});
    }
    if (rowRect.top() < offset) return Clamped({caret.Line, row.lineNumber()});
    return top;
}

TTextPosition TTextGeometry::Next(TTextPosition at, bool words) const {
    const TLine& laid = Line(at.Line);
    if (at.Column >= laid.Utf8.size()) {
        return at.Line + 1 < text_.LineCount() ? TTextPosition{at.Line + 1, 0} : at;
    }
    const int next = laid.Layout.nextCursorPosition(
        laid.ToText(at.Column), words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return {at.Line, laid.ToColumn(next)};
}

TTextPosition TTextGeometry::Previous(TTextPosition at, bool words) const {
    if (at.Column == 0) {
        return at.Line > 0 ? TTextPosition{at.Line - 1, Line(at.Line - 1).Utf8.size()} : at;
    }
    const TLine& laid = Line(at.Line);
    const int previous = laid.Layout.previousCursorPosition(
        laid.ToText(at.Column), words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    return {at.Line, laid.ToColumn(previous)};
}

TTextPosition TTextGeometry::PreviousCodePoint(TTextPosition at) const {
    if (at.Column == 0) {
        return at.Line > 0 ? TTextPosition{at.Line - 1, Line(at.Line - 1).Utf8.size()} : at;
    }
    const std::string& utf8 = Line(at.Line).Utf8;
    std::size_t column = std::min(at.Column, utf8.size()) - 1;
    while (column > 0 && (static_cast<unsigned char>(utf8[column]) & 0xC0) == 0x80) --column;
    return {at.Line, column};
}

TTextPosition TTextGeometry::RowStart(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    return {at.Line, laid.ToColumn(laid.RowOf(at.Column).textStart())};
}

TTextPosition TTextGeometry::RowEnd(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    const QTextLine row = laid.RowOf(at.Column);
    if (row.textLength() == 0) return {at.Line, laid.Utf8.size()};
    int end = row.textStart() + row.textLength();
    // A row that wraps ends before the space it wrapped at.
    if (row.lineNumber() < laid.Layout.lineCount() - 1 && laid.Text.at(end - 1).isSpace()) --end;
    return {at.Line, laid.ToColumn(end)};
}

bool TTextGeometry::RowAbove(TTextPosition& at, qreal x) const {
    std::size_t line = at.Line;
    int row = Line(line).RowOf(at.Column).lineNumber() - 1;
    if (row < 0) {
        if (line == 0) return false;
        --line;
        row = Line(line).Layout.lineCount() - 1;
    }
    const TLine& laid = Line(line);
    at = {line, laid.ToColumn(laid.Layout.lineAt(row).xToCursor(x))};
    return true;
}

bool TTextGeometry::RowBelow(TTextPosition& at, qreal x) const {
    std::size_t line = at.Line;
    int row = Line(line).RowOf(at.Column).lineNumber() + 1;
    if (row >= Line(line).Layout.lineCount()) {
        if (line + 1 >= text_.LineCount()) return false;
        ++line;
        row = 0;
    }
    const TLine& laid = Line(line);
    at = {line, laid.ToColumn(laid.Layout.lineAt(row).xToCursor(x))};
    return true;
}

bool TTextGeometry::IsFirstRow(TTextPosition at) const {
    return at.Line == 0 && Line(0).RowOf(at.Column).lineNumber() == 0;
}

bool TTextGeometry::IsLastRow(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    return at.Line + 1 == text_.LineCount() &&
           laid.RowOf(at.Column).lineNumber() == laid.Layout.lineCount() - 1;
}

qreal TTextGeometry::X(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    return laid.RowOf(at.Column).cursorToX(laid.ToText(at.Column));
}

TTextPosition TTextGeometry::WordStart(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    const int length = static_cast<int>(laid.Text.size());
    int position = laid.ToText(at.Column);
    if (position == 0) return at;
    if (position == length &&
        (laid.Text.at(position - 1).isSpace() || IsWordSeparator(laid.Text.at(position - 1)))) {
        return at;
    }
    if (position < length) ++position;
    return {at.Line,
            laid.ToColumn(laid.Layout.previousCursorPosition(position, QTextLayout::SkipWords))};
}

TTextPosition TTextGeometry::WordEnd(TTextPosition at) const {
    const TLine& laid = Line(at.Line);
    const int length = static_cast<int>(laid.Text.size());
    int position = laid.ToText(at.Column);
    if (position >= length) return at;
    if (IsWordSeparator(laid.Text.at(position))) {
        ++position;
        while (position < length && IsWordSeparator(laid.Text.at(position))) ++position;
    } else {
        while (position < length && !laid.Text.at(position).isSpace() &&
               !IsWordSeparator(laid.Text.at(position))) {
            ++position;
        }
    }
    return {at.Line, laid.ToColumn(position)};
}

}  // namespace tintora
