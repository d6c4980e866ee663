// The long-text editor's keys, as the plain text box takes them: its
// shortcuts before the window's, pages, moves (the caret keeping its x from
// row to row), edits, and typed text last.
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <algorithm>

#include "app/large_text_edit.h"

namespace tintora {

namespace {

// The text box's keys for editing, which it takes before any shortcut.
bool IsCommonEditShortcut(const QKeyEvent* key) {
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier ||
        modifiers == Qt::KeypadModifier) {
        if (key->key() < Qt::Key_Escape) return true;
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Delete:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_Backspace:
            case Qt::Key_Left:
            case Qt::Key_Right:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_Tab:
                return true;
            default:
                return false;
        }
    }
    for (const QKeySequence::StandardKey standard :
         {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Redo,
          QKeySequence::Undo, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
          QKeySequence::MoveToStartOfDocument, QKeySequence::MoveToEndOfDocument,
          QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
          QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine,
          QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
          QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument,
          QKeySequence::SelectAll}) {
        if (key->matches(standard)) return true;
    }
    return false;
}

// Whether a key's text is typed into the text, as the text box decides.
bool IsTypedText(const QKeyEvent* key) {
    const QString text = key->text();
    if (text.isEmpty()) return false;
    const QChar c = text.at(0);
    if (c.category() == QChar::Other_Format) return true;
    // Ctrl and Ctrl+Shift type nothing; AltGr (Ctrl+Alt) does.
    if (key->modifiers() == Qt::ControlModifier ||
        key->modifiers() == (Qt::ShiftModifier | Qt::ControlModifier)) {
        return false;
    }
    return c.isPrint() || c.category() == QChar::Other_PrivateUse ||
           (c.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate()) || c == u'\t';
}

}  // namespace

bool TLargeTextEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsCommonEditShortcut(key)) {
            key->accept();
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TLargeTextEdit::MovePage(bool down, bool keepAnchor) {
    // As the text box pages: the view moves on by what it shows, the caret
    // moves by rows (keeping its x) until it stands as high on the screen
    // as before, or where the view can go no further, to the last (first)
    // row. That height is kept while paging goes on.
    ShowCaretWhereItIs();
    if (!pageYKept_) pageY_ = geometry_.CaretRect(View(), caret_, 1).top();
    qreal wantedY = pageY_;
    const int height = viewport()->height();
    const qreal offset = geometry_.Offset(View());
    TTop top = top_;
    if (down) {
        const qreal bottom = offset + height;
        std::size_t line = top_.Line;
        qreal h = 0;
        bool atEnd = false;
        while (h + geometry_.Line(line).Height <= bottom) {
            if (line + 1 >= LineCount()) {
                atEnd = true;
                wantedY = bottom;
                break;
            }
            h += geometry_.Line(line).Height;
            ++line;
        }
        if (!atEnd) {
            const QTextLayout& layout = geometry_.Line(line).Layout;
            int row = 0;
            while (row < layout.lineCount() - 1 &&
                   layout.lineAt(row).naturalTextRect().bottom() <= bottom - h) {
                ++row;
            }
            top = {line, row};
        }
    } else {
        const qreal pageTop = offset - height;
        std::size_t line = top_.Line;
        qreal h = 0;
        while (h >= pageTop) {
            if (line == 0) {
                if (top_ == TTop{}) wantedY = 0;
                break;
            }
            --line;
            h -= geometry_.Line(line).Height;
        }
        const QTextLayout& layout = geometry_.Line(line).Layout;
        int row = 0;
        while (row < layout.lineCount() &&
               layout.lineAt(row).naturalTextRect().top() < pageTop - h) {
            ++row;
        }
        if (row == layout.lineCount()) {
            if (line + 1 < LineCount() && line + 1 != top_.Line) {
                ++line;
                row = 0;
            } else {
                --row;
            }
        }
        top = {line, row};
    }
    SetTop(top);
    // The wanted height against the view as it now stands.
    wantedY += geometry_.Offset(View());
    if (wantedX_ < 0) wantedX_ = geometry_.X(caret_);
    auto caretY = [this](TTextPosition at) {
        return geometry_.CaretRect(View(), at, 1).top() + geometry_.Offset(View());
    };
    for (;;) {
        TTextPosition next = caret_;
        const bool moved =
            down ? geometry_.RowBelow(next, wantedX_) : geometry_.RowAbove(next, wantedX_);
        if (!moved) break;
        caret_ = next;
        if (down ? caretY(caret_) >= wantedY : caretY(caret_) <= wantedY) break;
    }
    if (!keepAnchor) anchor_ = caret_;
    ShowCaretWhereItIs();
    pageYKept_ = true;
    caretOn_ = hasFocus();
    if (keepAnchor) OfferSelection();
    viewport()->update();
}

bool TLargeTextEdit::MoveByKey(QKeyEvent* event) {
    enum class TMove {
        Left,
        Right,
        WordLeft,
        WordRight,
        Up,
        Down,
        RowStart,
        RowEnd,
        LineStart,
        LineEnd,
        Start,
        End
    };
    struct TBinding {
        QKeySequence::StandardKey Key;
        TMove Move;
        bool KeepAnchor;
    };
    // The text box's list, in its order.
    static constexpr TBinding kBindings[] = {
        {QKeySequence::MoveToNextChar, TMove::Right, false},
        {QKeySequence::MoveToPreviousChar, TMove::Left, false},
        {QKeySequence::SelectNextChar, TMove::Right, true},
        {QKeySequence::SelectPreviousChar, TMove::Left, true},
        {QKeySequence::SelectNextWord, TMove::WordRight, true},
        {QKeySequence::SelectPreviousWord, TMove::WordLeft, true},
        {QKeySequence::SelectStartOfLine, TMove::RowStart, true},
        {QKeySequence::SelectEndOfLine, TMove::RowEnd, true},
        {QKeySequence::SelectStartOfBlock, TMove::LineStart, true},
        {QKeySequence::SelectEndOfBlock, TMove::LineEnd, true},
        {QKeySequence::SelectStartOfDocument, TMove::Start, true},
        {QKeySequence::SelectEndOfDocument, TMove::End, true},
        {QKeySequence::SelectPreviousLine, TMove::Up, true},
        {QKeySequence::SelectNextLine, TMove::Down, true},
        {QKeySequence::MoveToNextWord, TMove::WordRight, false},
        {QKeySequence::MoveToPreviousWord, TMove::WordLeft, false},
        {QKeySequence::MoveToEndOfBlock, TMove::LineEnd, false},
        {QKeySequence::MoveToStartOfBlock, TMove::LineStart, false},
        {QKeySequence::MoveToNextLine, TMove::Down, false},
        {QKeySequence::MoveToPreviousLine, TMove::Up, false},
        {QKeySequence::MoveToStartOfLine, TMove::RowStart, false},
        {QKeySequence::MoveToEndOfLine, TMove::RowEnd, false},
        {QKeySequence::MoveToStartOfDocument, TMove::Start, false},
        {QKeySequence::MoveToEndOfDocument, TMove::End, false},
    };
    const auto found = std::find_if(std::begin(kBindings), std::end(kBindings),
                                    [event](const TBinding& b) { return event->matches(b.Key); });
    if (found == std::end(kBindings)) return false;
    TMove move = found->Move;
    // Selecting up from the first row goes to the start, down from the
    // last to the end.
    if (found->KeepAnchor && move == TMove::Up && geometry_.IsFirstRow(caret_)) move = TMove::Start;
    if (found->KeepAnchor && move == TMove::Down && geometry_.IsLastRow(caret_)) move = TMove::End;
    const bool collapse = !found->KeepAnchor && HasSelection();
    TTextPosition to = caret_;
    switch (move) {
        case TMove::Left:
            to = collapse ? std::min(caret_, anchor_) : geometry_.Previous(caret_, false);
            break;
        case TMove::Right:
            to = collapse ? std::max(caret_, anchor_) : geometry_.Next(caret_, false);
            break;
        case TMove::WordLeft:
            to = geometry_.Previous(caret_, true);
            break;
        case TMove::WordRight:
            to = geometry_.Next(caret_, true);
            break;
        case TMove::Up:
        case TMove::Down: {
            // The caret keeps its x over rows of any length.
            const qreal x = wantedX_ >= 0 ? wantedX_ : geometry_.X(caret_);
            if (move == TMove::Up) {
                geometry_.RowAbove(to, x);
            } else {
                geometry_.RowBelow(to, x);
            }
            caret_ = to;
            if (!found->KeepAnchor) anchor_ = caret_;
            CaretMoved();
            wantedX_ = x;
            return true;
        }
        case TMove::RowStart:
            to = geometry_.RowStart(caret_);
            break;
        case TMove::RowEnd:
            to = geometry_.RowEnd(caret_);
            break;
        case TMove::LineStart:
            to = {caret_.Line, 0};
            break;
        case TMove::LineEnd:
            to = {caret_.Line, text_.LineLength(caret_.Line)};
            break;
        case TMove::Start:
            to = {};
            break;
        case TMove::End:
            to = text_.End();
            break;
    }
    caret_ = to;
    if (!found->KeepAnchor) anchor_ = caret_;
    CaretMoved();
    return true;
}

void TLargeTextEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { KeyPressed(event); });
}

void TLargeTextEdit::KeyPressed(QKeyEvent* event) {
    // In the text box's order: pages, then select all and copy, moves,
    // edits, and last typed text.
    const bool pageUp = event->matches(QKeySequence::MoveToPreviousPage) ||
                        event->matches(QKeySequence::SelectPreviousPage);
    const bool pageDown = event->matches(QKeySequence::MoveToNextPage) ||
                          event->matches(QKeySequence::SelectNextPage);
    if (pageUp || pageDown) {
        MovePage(pageDown, event->matches(QKeySequence::SelectPreviousPage) ||
                               event->matches(QKeySequence::SelectNextPage));
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        OfferSelection();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        event->accept();
        return;
    }
    const TPieceLines nothing = TPieceLines::OfText({});
    if (!MoveByKey(event)) {
        if ((event->key() == Qt::Key_Backspace && !(event->modifiers() & ~Qt::ShiftModifier)) ||
            event->matches(QKeySequence::Backspace)) {
            if (HasSelection()) {
                DeleteSelection();
            } else if (caret_ != TTextPosition{}) {
                // One code point, as the text box takes back: an accent
                // typed after its letter goes alone.
                Replace(geometry_.PreviousCodePoint(caret_), caret_, nothing,
                        TEditKind::DeletingBackward);
            }
        } else if (event->matches(QKeySequence::InsertParagraphSeparator) ||
                   event->matches(QKeySequence::InsertLineSeparator)) {
            ReplaceSelection(TPieceLines::OfText("\n"), TEditKind::Other);
        } else if (event->matches(QKeySequence::Undo)) {
            Undo();
        } else if (event->matches(QKeySequence::Redo)) {
            Redo();
        } else if (event->matches(QKeySequence::Cut)) {
            Cut();
        } else if (event->matches(QKeySequence::Paste)) {
            QClipboard* clipboard = QGuiApplication::clipboard();
            const bool selection =
                clipboard->supportsSelection() &&
                event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                event->key() == Qt::Key_Insert;
            InsertFromMimeData(
                clipboard->mimeData(selection ? QClipboard::Selection : QClipboard::Clipboard));
        } else if (event->matches(QKeySequence::Delete)) {
            if (HasSelection()) {
                DeleteSelection();
            } else if (const TTextPosition next = geometry_.Next(caret_, false); next != caret_) {
                Replace(caret_, next, nothing, TEditKind::DeletingForward);
            }
        } else if (event->matches(QKeySequence::DeleteEndOfWord) ||
                   event->matches(QKeySequence::DeleteStartOfWord)) {
            if (!HasSelection()) {
                caret_ = event->matches(QKeySequence::DeleteEndOfWord)
                             ? geometry_.Next(caret_, true)
                             : geometry_.Previous(caret_, true);
            }
            if (HasSelection()) DeleteSelection();
        } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
            const std::size_t length = text_.LineLength(caret_.Line);
            // As the text box does: from the last character but one, just
            // the character after the caret.
            caret_ = caret_.Column + 1 == length ? geometry_.Next(caret_, false)
                                                 : TTextPosition{caret_.Line, length};
            if (HasSelection()) DeleteSelection();
        } else if (IsTypedText(event)) {
            InsertTyped(event->text());
        } else {
            event->ignore();
            return;
        }
    }
    OfferSelection();
    event->accept();
    // As the box: a key taken shows the caret.
    caretOn_ = true;
    ShowCaretWhereItIs();
}

}  // namespace tintora
