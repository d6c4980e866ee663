// The long-text editor's mouse and wheel, as the plain text box takes
// them: a click places the caret, Shift extends the selection, a drag
// selects (by words after a double click, by lines after a triple one,
// scrolling while held outside), the middle button pastes the X11
// selection, and the wheel scrolls by rows.
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>

#include "app/large_text_edit.h"

namespace tintora {

void TLargeTextEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] {
        const QPointF point = event->position();
        if (tripleClick_.isActive() &&
            (point - tripleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
            // A third click selects the line with its line break.
            tripleClick_.stop();
            anchor_ = unitStart_ = {caret_.Line, 0};
            caret_ = unitEnd_ = geometry_.Next({caret_.Line, text_.LineLength(caret_.Line)}, false);
            unit_ = TMouseUnit::Lines;
        } else {
            const TTextPosition at = geometry_.PositionAt(View(), point);
            if (event->modifiers() == Qt::ShiftModifier) {
                selecting_ = true;
                ExtendMouseSelection(point);
                return;
            }
            // A press in the selection leaves it for a drag, until released.
            if (HasSelection() && at >= std::min(anchor_, caret_) &&
                at <= std::max(anchor_, caret_)) {
                pressedInSelection_ = true;
                return;
            }
            unit_ = TMouseUnit::Characters;
            caret_ = anchor_ = at;
        }
        selecting_ = true;
        CaretMoved();
    });
}

void TLargeTextEdit::ExtendMouseSelection(QPointF point) {
    const TTextPosition at = geometry_.PositionAt(View(), point);
    switch (unit_) {
        case TMouseUnit::Characters:
            caret_ = at;
            break;
        case TMouseUnit::Words: {
            // Past the word first selected, to the nearer end of the word
            // under the mouse.
            if (at >= unitStart_ && at <= unitEnd_) {
                anchor_ = unitStart_;
                caret_ = unitEnd_;
                break;
            }
            // As the box does: nothing where the word's start is no move
            // from the mouse's place, or the word is empty.
            const TTextPosition start = geometry_.WordStart(at);
            if (start == at) break;
            const TTextPosition end = geometry_.WordEnd(start);
            if (end == start) break;
            const qreal startX = geometry_.X(start);
            const qreal endX = geometry_.X(end);
            if (geometry_.Line(at.Line).RowOf(start.Column).lineNumber() !=
                    geometry_.Line(at.Line).RowOf(end.Column).lineNumber() ||
                point.x() < startX || point.x() > endX) {
                break;
            }
            anchor_ = at < unitStart_ ? unitEnd_ : unitStart_;
            caret_ = point.x() - startX < endX - point.x() ? start : end;
            break;
        }
        case TMouseUnit::Lines:
            if (at >= unitStart_ && at <= unitEnd_) {
                anchor_ = unitStart_;
                caret_ = unitEnd_;
            } else if (at < unitStart_) {
                anchor_ = unitEnd_;
                caret_ = {at.Line, 0};
            } else {
                anchor_ = unitStart_;
                caret_ = geometry_.Next({at.Line, text_.LineLength(at.Line)}, false);
            }
            break;
    }
    wantedX_ = -1;
    pageYKept_ = false;
    caretOn_ = hasFocus();
    viewport()->update();
}

void TLargeTextEdit::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton) || !(selecting_ || pressedInSelection_)) return;
    Guarded([&] {
        if (pressedInSelection_) return;  // no drag and drop of text here
        ExtendMouseSelection(event->position());
        const bool outside = !viewport()->rect().contains(event->position().toPoint());
        if (outside && !autoScroll_.isActive()) autoScroll_.start(100, this);
        if (!outside) autoScroll_.stop();
    });
}

void TLargeTextEdit::mouseReleaseEvent(QMouseEvent* event) {
    Guarded([&] {
        if (event->button() == Qt::LeftButton) {
            if (pressedInSelection_) {
                pressedInSelection_ = false;
                caret_ = anchor_ = geometry_.PositionAt(View(), event->position());
                unit_ = TMouseUnit::Characters;
                CaretMoved();
            } else if (selecting_) {
                selecting_ = false;
                OfferSelection();
            }
            if (autoScroll_.isActive()) {
                autoScroll_.stop();
                ShowCaretWhereItIs();
            }
        } else if (event->button() == Qt::MiddleButton &&
                   QGuiApplication::clipboard()->supportsSelection()) {
            // The X11 way of pasting: where the middle button lets go.
            caret_ = anchor_ = geometry_.PositionAt(View(), event->position());
            InsertFromMimeData(QGuiApplication::clipboard()->mimeData(QClipboard::Selection));
        }
    });
}

void TLargeTextEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    Guarded([&] {
        pressedInSelection_ = false;
        caret_ = anchor_ = geometry_.PositionAt(View(), event->position());
        const TTextGeometry::TLine& laid = geometry_.Line(caret_.Line);
        if (laid.RowOf(caret_.Column).textLength() > 0) WordAt(caret_, anchor_, caret_);
        unitStart_ = std::min(anchor_, caret_);
        unitEnd_ = std::max(anchor_, caret_);
        // A drag goes on by words only from a word selected.
        unit_ = HasSelection() ? TMouseUnit::Words : TMouseUnit::Characters;
        selecting_ = true;
        tripleClickAt_ = event->position();
        tripleClick_.start(QApplication::doubleClickInterval(), this);
        caretOn_ = hasFocus();
        OfferSelection();
    });
}

void TLargeTextEdit::wheelEvent(QWheelEvent* event) {
    // As the box's scroll bar takes the wheel: rows, as many a notch as
    // the desktop says (three), parts of a notch saved up, a page at most;
    // with Ctrl or Shift a page, however far the wheel turned.
    Guarded([&] {
        const qreal notches = event->angleDelta().y() / qreal(QWheelEvent::DefaultDeltasPerStep);
        const long long page = geometry_.PageRows();
        long long rows = 0;
        if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            rows = std::clamp(static_cast<long long>(notches * page), -page, page);
            wheelRows_ = 0;
        } else {
            if (wheelRows_ != 0 && (notches < 0) != (wheelRows_ < 0)) wheelRows_ = 0;
            wheelRows_ += notches * QApplication::wheelScrollLines();
            rows = std::clamp(static_cast<long long>(wheelRows_), -page, page);
            wheelRows_ -= static_cast<long long>(wheelRows_);
        }
        if (rows == 0) return;
        const TTop before = top_;
        SetTop(geometry_.ScrolledBy(top_, -rows));
        if (top_ == before) wheelRows_ = 0;
    });
    event->accept();
}

}  // namespace tintora
