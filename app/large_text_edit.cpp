#include "app/large_text_edit.h"

#include <QByteArrayView>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOption>
#include <QTextCharFormat>
#include <QTimerEvent>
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
    geometry_.Trim();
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
    // The box selects all where it stands: the view goes to the caret at
    // the end only with the next key that shows it.
    wantedX_ = -1;
    pageYKept_ = false;
    caretOn_ = hasFocus();
    viewport()->update();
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
    geometry_.Trim();
    caret_ = anchor_ = {};
    top_ = {};
    fracture_ = 0;
    CaretMoved();
}

void TLargeTextEdit::SetView(TView view) {
    geometry_.Trim();
    top_ = geometry_.Clamped(view.Top);
    fracture_ = top_ == view.Top ? view.Fracture : 0;
    viewport()->update();
}

QMenu* TLargeTextEdit::CreateContextMenu(QWidget* parent) {
    // The text box's own menu, item by item, each acting on this editor.
    auto* menu = new QMenu(parent);
    auto add = [this, menu](const QString& text, const char* name, const char* icon, bool enabled,
                            void (TLargeTextEdit::*slot)()) {
        QAction* action = menu->addAction(
            text, this, [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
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

void TLargeTextEdit::paintEvent(QPaintEvent* event) {
    // A line that cannot be laid out for want of memory is not drawn; an
    // error box from inside a paint would ask for more paints.
    try {
        Paint(event->rect());
    } catch (const std::bad_alloc&) {
    }
}

void TLargeTextEdit::Paint(QRect clip) {
    geometry_.Trim();
    QPainter painter(viewport());
    // The box keeps its right margin clear of the selection's full width.
    clip.setRight(
        std::min(clip.right(),
                 viewport()->width() - static_cast<int>(TTextGeometry::kMargin) + CaretWidth()));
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
    Guarded([this] { SetTop(top_); });
}

void TLargeTextEdit::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange) {
        geometry_.SetFont(font());
        Guarded([this] { SetTop(top_); });
    }
}

void TLargeTextEdit::scrollContentsBy(int, int) {
    // The view keeps no scroll bars: View() alone says what is shown.
    viewport()->update();
}

void TLargeTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    Guarded([&] {
        if (!event->commitString().isEmpty()) InsertTyped(event->commitString());
        event->accept();
    });
}

QVariant TLargeTextEdit::inputMethodQuery(Qt::InputMethodQuery query) const {
    try {
        return InputMethodAnswer(query);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

QVariant TLargeTextEdit::InputMethodAnswer(Qt::InputMethodQuery query) const {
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

void TLargeTextEdit::contextMenuEvent(QContextMenuEvent* event) {
    Guarded([&] {
        QMenu* menu = CreateContextMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    });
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
        if (HasSelection())
            caretOn_ &= style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected) != 0;
        viewport()->update();
    } else if (event->timerId() == tripleClick_.timerId()) {
        tripleClick_.stop();
    } else if (event->timerId() == autoScroll_.timerId()) {
        // As the box scrolls a drag held outside the view: the selection
        // follows the mouse first, then the view moves a row, sooner the
        // further out the mouse is (beside the view, only the wait
        // changes).
        Guarded([&] {
            const QPoint point = viewport()->mapFromGlobal(QCursor::pos());
            ExtendMouseSelection(point);
            const QRect visible = viewport()->rect();
            if (visible.contains(point)) autoScroll_.stop();
            const int deltaY = std::max(point.y() - visible.top(), visible.bottom() - point.y()) -
                               visible.height();
            const int deltaX = std::max(point.x() - visible.left(), visible.right() - point.x()) -
                               visible.width();
            int delta = std::max(deltaX, deltaY);
            if (delta < 0) return;
            delta = std::max(delta, 7);
            autoScroll_.start(4900 / (delta * delta), this);
            if (deltaY > 0) {
                SetTop(geometry_.ScrolledBy(top_, point.y() < visible.center().y() ? -1 : 1));
            }
        });
    } else {
        QAbstractScrollArea::timerEvent(event);
    }
}

}  // namespace tintora
