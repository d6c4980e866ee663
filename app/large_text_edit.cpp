#include "app/large_text_edit.h"

#include <QApplication>
#include <QByteArrayView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTimerEvent>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <exception>
#include <new>
#include <utility>

#include "app/text_slice_mime.h"

namespace tintora {

namespace {

std::string ValidUtf8(std::string utf8) {
    if (QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())).isValidUtf8()) {
        return utf8;
    }
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdString();
}

// Text from the clipboard or an input method, with its line breaks as the
// text box turns them into lines: CR LF, CR and the Unicode separators.
std::string LinesOf(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    text.replace(QChar::LineSeparator, QChar(u'\n'));
    return text.toStdString();
}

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

QString WithShortcut(const QString& text, QKeySequence::StandardKey key) {
    if (QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus)) return text;
    return text + u'\t' + QKeySequence(key).toString(QKeySequence::NativeText);
}

void SetThemeIcon(QAction* action, const char* name) {
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(name));
    if (!icon.isNull()) action->setIcon(icon);
}

}  // namespace

TLargeTextEdit::TLargeTextEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_KeyCompression);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhMultiLine);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    geometry_.SetFont(font());
    geometry_.SetViewport(viewport()->width(), viewport()->height());
    ShowError = [this](const QString& message) {
        QMessageBox::critical(window(), QGuiApplication::applicationDisplayName(), message);
    };
}

void TLargeTextEdit::SetText(std::string utf8) {
    SetLines(std::make_shared<const TTextLines>(ValidUtf8(std::move(utf8))));
}

void TLargeTextEdit::SetLines(std::shared_ptr<const TLineSource> lines) {
    text_ = TPieceText(std::move(lines));
    geometry_.TextChanged();
    history_.Clear();
    caret_ = anchor_ = {};
    top_ = {};
    fracture_ = 0;
    selecting_ = false;
    CaretMoved();
}

QString TLargeTextEdit::Text() const {
    const std::string utf8 = text_.Text();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString TLargeTextEdit::Line(std::size_t line) const {
    if (line >= LineCount()) return {};
    const std::string utf8 = text_.Line(line);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString TLargeTextEdit::SelectedText() const {
    const std::string utf8 = text_.Slice(anchor_, caret_).Text();
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void TLargeTextEdit::SetCaret(TTextPosition position, bool keepAnchor) {
    caret_ = text_.Clamped(position);
    if (!keepAnchor) anchor_ = caret_;
    CaretMoved();
}

QRect TLargeTextEdit::LineRect(std::size_t line) const {
    if (line < top_.Line || line >= LineCount()) return {};
    const qreal top = geometry_.BlockTop(top_, line) - geometry_.Offset(View());
    if (top >= viewport()->height()) return {};
    return QRectF(0, top, viewport()->width(), geometry_.Line(line).Height).toAlignedRect();
}

void TLargeTextEdit::SetTop(TTop top) {
    top = geometry_.Clamped(top);
    if (top == top_) return;
    const TView moved = geometry_.MovedTo(View(), top);
    top_ = moved.Top;
    // Unseen, the box moves to whole rows.
    fracture_ = isVisible() ? moved.Fracture : 0;
    viewport()->update();
}

void TLargeTextEdit::ShowCaretWhereItIs() {
    SetTop(geometry_.Clamped(top_));
    SetTop(geometry_.Showing(View(), caret_));
}

void TLargeTextEdit::CaretMoved() {
    wantedX_ = -1;
    pageYKept_ = false;
    ShowCaretWhereItIs();
    caretOn_ = hasFocus();
    viewport()->update();
}

void TLargeTextEdit::RestartBlinking() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    caretOn_ = hasFocus();
    if (caretOn_ && flash >= 2) {
        blink_.start(flash / 2, this);
    } else {
        blink_.stop();
    }
    viewport()->update();
}

int TLargeTextEdit::CaretWidth() const { return style()->pixelMetric(QStyle::PM_TextCursorWidth); }

void TLargeTextEdit::WordAt(TTextPosition at, TTextPosition& start, TTextPosition& end) const {
    start = geometry_.WordStart(at);
    end = geometry_.WordEnd(start);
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
        while (row < layout.lineCount() && layout.lineAt(row).naturalTextRect().top() < pageTop - h) {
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
        const bool moved = down ? geometry_.RowBelow(next, wantedX_) : geometry_.RowAbove(next, wantedX_);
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
        Left, Right, WordLeft, WordRight, Up, Down, RowStart, RowEnd, LineStart, LineEnd,
        Start, End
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

void TLargeTextEdit::Replace(TTextPosition from, TTextPosition to, const TPieceLines& with,
                             TEditKind kind) {
    from = text_.Clamped(from);
    to = text_.Clamped(to);
    if (to < from) std::swap(from, to);
    TPieceText::TReplaced replaced = text_.Replace(from, to, with);
    geometry_.TextChanged();
    history_.Record(std::move(replaced.Undo), kind, {from, to, replaced.End});
    caret_ = anchor_ = replaced.End;
    CaretMoved();
}

void TLargeTextEdit::ReplaceSelection(const TPieceLines& with, TEditKind kind) {
    Replace(anchor_, caret_, with, kind);
}

void TLargeTextEdit::InsertTyped(const QString& text) {
    const std::string utf8 = LinesOf(text);
    const bool breaksLine = utf8.find('\n') != std::string::npos;
    ReplaceSelection(TPieceLines::OfText(utf8), breaksLine ? TEditKind::Other : TEditKind::Typing);
}

void TLargeTextEdit::InsertFromMimeData(const QMimeData* source) {
    if (source == nullptr) return;
    if (const auto* own = qobject_cast<const TTextSliceMime*>(source)) {
        // The memo's own copy goes back in as its pieces, however long.
        if (own->Lines().Count() > 1 || !own->Lines().Line(0).empty()) {
            ReplaceSelection(own->Lines(), TEditKind::Pasting);
        }
        return;
    }
    if (!source->hasText()) return;
    const QString text = source->text();
    if (text.isEmpty()) return;
    ReplaceSelection(TPieceLines::OfText(LinesOf(text)), TEditKind::Pasting);
}

bool TLargeTextEdit::CanPaste() const {
    const QMimeData* source = QGuiApplication::clipboard()->mimeData();
    if (source == nullptr) return false;
    // The memo's own copy is never empty; another program's text is read
    // to know whether it is.
    if (qobject_cast<const TTextSliceMime*>(source) != nullptr) return true;
    return source->hasText() && !source->text().isEmpty();
}

QMimeData* TLargeTextEdit::SelectionMimeData() const {
    return new TTextSliceMime(text_.Slice(anchor_, caret_));
}

void TLargeTextEdit::OfferSelection() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection()) {
        clipboard->setMimeData(SelectionMimeData(), QClipboard::Selection);
    }
}

void TLargeTextEdit::Guarded(const std::function<void()>& action) {
    geometry_.Trim();
    try {
        action();
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    }
    viewport()->update();
}

void TLargeTextEdit::SelectAll() {
    anchor_ = {};
    caret_ = text_.End();
    CaretMoved();
}

void TLargeTextEdit::Copy() {
    if (HasSelection()) QGuiApplication::clipboard()->setMimeData(SelectionMimeData());
}

void TLargeTextEdit::Cut() {
    if (!HasSelection()) return;
    Copy();
    DeleteSelection();
}

void TLargeTextEdit::Paste() { InsertFromMimeData(QGuiApplication::clipboard()->mimeData()); }

void TLargeTextEdit::Undo() {
    if (!history_.CanUndo()) return;
    caret_ = anchor_ = history_.Undo(text_);
    geometry_.TextChanged();
    CaretMoved();
}

void TLargeTextEdit::Redo() {
    if (!history_.CanRedo()) return;
    caret_ = anchor_ = history_.Redo(text_);
    geometry_.TextChanged();
    CaretMoved();
}

void TLargeTextEdit::DeleteSelection() {
    if (HasSelection()) ReplaceSelection(TPieceLines::OfText({}), TEditKind::Other);
}

void TLargeTextEdit::PasteFrom(const QMimeData* source) {
    Guarded([&] { InsertFromMimeData(source); });
}

void TLargeTextEdit::ShowFromStart() {
    caret_ = anchor_ = {};
    top_ = {};
    fracture_ = 0;
    CaretMoved();
}

QMenu* TLargeTextEdit::CreateContextMenu(QWidget* parent) {
    // The text box's own menu, item by item, each acting on this editor.
    auto* menu = new QMenu(parent);
    auto add = [this, menu](const QString& text, const char* name, const char* icon, bool enabled,
                            void (TLargeTextEdit::*slot)()) {
        QAction* action =
            menu->addAction(text, this, [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
        action->setEnabled(enabled);
        action->setObjectName(QString::fromLatin1(name));
        SetThemeIcon(action, icon);
    };
    add(WithShortcut(tr("&Undo"), QKeySequence::Undo), "edit-undo", "edit-undo", CanUndo(),
        &TLargeTextEdit::Undo);
    add(WithShortcut(tr("&Redo"), QKeySequence::Redo), "edit-redo", "edit-redo", CanRedo(),
        &TLargeTextEdit::Redo);
    menu->addSeparator();
    add(WithShortcut(tr("Cu&t"), QKeySequence::Cut), "edit-cut", "edit-cut", HasSelection(),
        &TLargeTextEdit::Cut);
    add(WithShortcut(tr("&Copy"), QKeySequence::Copy), "edit-copy", "edit-copy", HasSelection(),
        &TLargeTextEdit::Copy);
    add(WithShortcut(tr("&Paste"), QKeySequence::Paste), "edit-paste", "edit-paste", CanPaste(),
        &TLargeTextEdit::Paste);
    add(tr("Delete"), "edit-delete", "edit-delete", HasSelection(),
        &TLargeTextEdit::DeleteSelection);
    menu->addSeparator();
    const bool empty = LineCount() == 1 && text_.LineLength(0) == 0;
    add(WithShortcut(tr("Select All"), QKeySequence::SelectAll), "select-all", "edit-select-all",
        !empty, &TLargeTextEdit::SelectAll);
    return menu;
}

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

void TLargeTextEdit::paintEvent(QPaintEvent* event) {
    geometry_.Trim();
    QPainter painter(viewport());
    // The box keeps its right margin clear of the selection's full width.
    QRect clip = event->rect();
    clip.setRight(std::min(clip.right(), viewport()->width() - static_cast<int>(TTextGeometry::kMargin) +
                                             CaretWidth()));
    painter.setClipRect(clip);
    const QPalette& colours = palette();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QTextCharFormat selectionFormat;
    selectionFormat.setBackground(colours.brush(group, QPalette::Highlight));
    selectionFormat.setForeground(colours.brush(group, QPalette::HighlightedText));
    QStyleOption option;
    option.initFrom(this);
    if (style()->styleHint(QStyle::SH_RichText_FullWidthSelection, &option, this)) {
        selectionFormat.setProperty(QTextFormat::FullWidthSelection, true);
    }
    const TTextPosition first = std::min(anchor_, caret_);
    const TTextPosition last = std::max(anchor_, caret_);
    painter.setPen(colours.text().color());
    qreal y = -geometry_.Offset(View());
    for (std::size_t line = top_.Line; line < LineCount(); ++line) {
        const TTextGeometry::TLine& laid = geometry_.Line(line);
        if (y + laid.Height >= clip.top() && y <= clip.bottom()) {
            // A selection that runs on past a line's end takes its line
            // break, one place after its last character.
            QList<QTextLayout::FormatRange> selections;
            if (HasSelection() && line >= first.Line && line <= last.Line) {
                const int from = line == first.Line ? laid.ToText(first.Column) : -1;
                const int to = line == last.Line ? laid.ToText(last.Column)
                                                 : static_cast<int>(laid.Text.size()) + 1;
                if (to > from) selections.append({from, to - from, selectionFormat});
            }
            laid.Layout.draw(&painter, QPointF(0, y), selections, clip);
            if (caretOn_ && line == caret_.Line) {
                laid.Layout.drawCursor(&painter, QPointF(0, y), laid.ToText(caret_.Column),
                                       CaretWidth());
            }
        }
        y += laid.Height;
        if (y > viewport()->height()) break;
    }
}

void TLargeTextEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    geometry_.SetViewport(viewport()->width(), viewport()->height());
    SetTop(top_);
}

void TLargeTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        geometry_.SetFont(font());
        SetTop(top_);
    }
}

void TLargeTextEdit::scrollContentsBy(int, int) {
    // The view keeps no scroll bars: View() alone says what is shown.
    viewport()->update();
}

void TLargeTextEdit::keyPressEvent(QKeyEvent* event) {
    Guarded([&] { KeyPressed(event); });
}

void TLargeTextEdit::KeyPressed(QKeyEvent* event) {
    // In the text box's order: pages, then select all and copy, moves,
    // edits, and last typed text.
    const bool pageUp = event->matches(QKeySequence::MoveToPreviousPage) ||
                        event->matches(QKeySequence::SelectPreviousPage);
    const bool pageDown =
        event->matches(QKeySequence::MoveToNextPage) || event->matches(QKeySequence::SelectNextPage);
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
            const bool selection = clipboard->supportsSelection() &&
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

void TLargeTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
        event->accept();
    });
}

QVariant TLargeTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
        case Qt::ImEnabled:
            return isEnabled();
        case Qt::ImHints:
        case Qt::ImInputItemClipRectangle:
            return QAbstractScrollArea::inputMethodQuery(query);
        case Qt::ImReadOnly:
            return false;
        default:
            break;
    }
    const TTextGeometry::TLine& laid = geometry_.Line(caret_.Line);
    switch (query) {
        case Qt::ImCursorRectangle:
            return geometry_.CaretRect(View(), caret_, CaretWidth());
        case Qt::ImFont:
            return font();
        case Qt::ImCursorPosition:
            return laid.ToText(caret_.Column);
        case Qt::ImSurroundingText:
            return laid.Text;
        case Qt::ImAnchorPosition:
            // Within the caret's line, as the box counts it.
            return anchor_.Line == caret_.Line ? laid.ToText(anchor_.Column)
                   : anchor_ < caret_          ? 0
                                               : static_cast<int>(laid.Text.size());
        case Qt::ImCurrentSelection:
            // Only a selection within the caret's line: one of millions of
            // lines is not written out for an input method.
            if (anchor_.Line != caret_.Line) return QString();
            return SelectedText();
        default:
            return {};
    }
}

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
            if (HasSelection() && at >= std::min(anchor_, caret_) && at <= std::max(anchor_, caret_)) {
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

void TLargeTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TLargeTextEdit::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlinking();
}

void TLargeTextEdit::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretOn_ = false;
    viewport()->update();
}

void TLargeTextEdit::timerEvent(QTimerEvent* event) {
    if (event->timerId() == blink_.timerId()) {
        caretOn_ = !caretOn_;
        if (HasSelection()) caretOn_ &= style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected) != 0;
        viewport()->update();
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == autoScroll_.timerId()) {
        // A drag held above or below the view scrolls it a row at a time.
        Guarded([&] {
            const QPointF point = viewport()->mapFromGlobal(QCursor::pos());
            if (point.y() < 0) {
                SetTop(geometry_.ScrolledBy(top_, -1));
            } else if (point.y() >= viewport()->height()) {
                SetTop(geometry_.ScrolledBy(top_, 1));
            }
            ExtendMouseSelection(point);
        });
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

}  // namespace tintora
