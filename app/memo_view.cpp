/*
 * Lays out, draws and scrolls a result text, choosing between two stacked views by line count.
 * TResultMemo fills one view, brings it to the front and then empties the other, so its later
 * queries ask the front view only. TLineListView keeps no line heights: it fetches lines from its
 * source and wraps them again whenever it paints, scrolls or looks for the line under the mouse.
 * The value of its vertical scroll bar is the index of the top line, and the selection runs
 * between anchor_ and current_ while selected_ is set.
 */
#include "app/memo_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>
#include <QtMath>
#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "analysis/line_source.h"

namespace tintora {

namespace {

// The editor's document margin, kept around the text (above the first
// line too), so that a listing does not shift when it moves from one view
// to the other.
constexpr int kTextMargin = 4;

// Looks no further than the line after the limit, so that a listing of
// millions of lines is not counted twice.
bool HasMoreLinesThan(const std::string& utf8, std::size_t limit) {
    const char* at = utf8.data();
    const char* const end = at + utf8.size();
    // Each pass steps over one '\n', so limit passes prove at least limit + 1 lines. With limit 2,
    // "a\nb" is false, but "a\nb\n" is true, as the empty piece after the last '\n' counts as a
    // line.
    for (std::size_t lines = 1; lines <= limit; ++lines) {
        const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (found == nullptr) return false;
        at = static_cast<const char*>(found) + 1;
    }
    return true;
}

}  // namespace

TLineListView::TLineListView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
}

void TLineListView::SetText(std::string utf8) {
    SetLines(std::make_unique<TTextLines>(std::move(utf8)));
}

void TLineListView::SetLines(std::unique_ptr<const TLineSource> lines) {
    // The source must report at least one line: the methods here take Count() - 1 as the last
    // index, which would wrap round at zero.
    lines_ = std::move(lines);
    current_ = anchor_ = 0;
    selected_ = false;
    verticalScrollBar()->setValue(0);
    UpdateScrollRange();
    viewport()->update();
}

QString TLineListView::Lines(std::size_t first, std::size_t last) const {
    std::string utf8;
    lines_->Append(first, last, utf8);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString TLineListView::Text() const { return Lines(0, lines_->Count() - 1); }

QString TLineListView::Line(std::size_t index) const {
    if (index >= lines_->Count()) return {};
    return Lines(index, index);
}

std::size_t TLineListView::TopLine() const {
    return static_cast<std::size_t>(std::max(verticalScrollBar()->value(), 0));
}

QString TLineListView::SelectedText() const {
    if (!selected_) return {};
    return Lines(std::min(anchor_, current_), std::max(anchor_, current_));
}

void TLineListView::SelectAll() {
    anchor_ = 0;
    // The view does not scroll here, and a following Shift+Up shortens the selection from its end.
    current_ = lines_->Count() - 1;
    selected_ = true;
    viewport()->update();
}

void TLineListView::Copy() const {
    if (selected_) QApplication::clipboard()->setText(SelectedText());
}

void TLineListView::ShowFromStart() {
    current_ = anchor_ = 0;
    selected_ = false;
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

QMenu* TLineListView::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    QAction* copy = menu->addAction(tr("&Copy"), this, [this] { Copy(); });
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected_);
    menu->addSeparator();
    QAction* all = menu->addAction(tr("Select All"), this, [this] { SelectAll(); });
    all->setShortcut(QKeySequence::SelectAll);
    return menu;
}

int TLineListView::LayOut(QTextLayout& layout, std::size_t line) const {
    // As the editor lays out a block of its own: words wrapped at the width
    // between the margins (a word longer than that broken anywhere), each
    // row as high as the font's ascent, descent and leading, rounded up.
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setFont(font());
    layout.setText(Line(line));
    layout.setTextOption(option);
    // A 300 pixel viewport leaves 292 for the text; the floor of 1 keeps the width positive in a
    // very narrow one.
    const qreal width = std::max(viewport()->width() - 2 * kTextMargin, 1);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLeadingIncluded(true);
        row.setLineWidth(width);
        row.setPosition(QPointF(kTextMargin, height));
        height += row.height();
    }
    layout.endLayout();
    // Never zero, so that the loops adding up heights gain at least a pixel per line and end at
    // the viewport's height, even in a listing of millions.
    return std::max(qCeil(height), 1);
}

int TLineListView::LineHeight(std::size_t line) const {
    QTextLayout layout;
    return LayOut(layout, line);
}

std::size_t TLineListView::LinesFittingFrom(std::size_t top) const {
    std::size_t fitting = 0;
    // In a viewport 100 pixels high with 15 pixel lines, the bottoms run 19, 34 and on to 94 for
    // the sixth line; the seventh would reach 109, so six fit.
    int bottom = kTextMargin;
    for (std::size_t line = top; line < lines_->Count(); ++line) {
        bottom += LineHeight(line);
        if (bottom > viewport()->height()) break;
        ++fitting;
    }
    return std::max<std::size_t>(fitting, 1);
}

std::size_t TLineListView::TopShowingWhole(std::size_t line) const {
    int bottom = kTextMargin + LineHeight(line);
    std::size_t top = line;
    while (top > 0) {
        bottom += LineHeight(top - 1);
        if (bottom > viewport()->height()) break;
        --top;
    }
    return top;
}

void TLineListView::UpdateScrollRange() {
    // The scroll bar counts lines, not pixels, as the editor's does; its
    // end is the top line from which the last line shows whole. It counts
    // in int; a listing has at most 2^24 colour lines.
    const std::size_t lastTop = std::min(TopShowingWhole(lines_->Count() - 1),
                                         static_cast<std::size_t>(std::numeric_limits<int>::max()));
    QScrollBar* bar = verticalScrollBar();
    // Set before the page step: a shorter range can pull the bar's value back, and VisibleLines
    // measures from the resulting top line.
    bar->setRange(0, static_cast<int>(lastTop));
    // At most one line per pixel of the viewport's height.
    bar->setPageStep(static_cast<int>(VisibleLines()));
}

QRect TLineListView::LineRect(std::size_t line) const {
    int y = kTextMargin;
    for (std::size_t shown = TopLine(); shown < lines_->Count() && y < viewport()->height();
         ++shown) {
        const int height = LineHeight(shown);
        if (shown == line) return QRect(0, y, viewport()->width(), height);
        y += height;
    }
    return {};
}

std::size_t TLineListView::LineAt(int y) const {
    const std::size_t top = TopLine();
    // During a drag above the viewport this answers the line before the top one, so each move
    // event scrolls up by one line.
    if (y < 0) return top == 0 ? 0 : top - 1;
    int bottom = kTextMargin;
    for (std::size_t line = top; line < lines_->Count(); ++line) {
        bottom += LineHeight(line);
        if (y < bottom) return line;
    }
    return lines_->Count() - 1;
}

void TLineListView::ScrollIntoView(std::size_t line) {
    // Scrolls no further than needed: a line above the top becomes the top, and one below or cut
    // off at the bottom is brought up until it shows whole.
    const std::size_t top = TopLine();
    if (line < top) {
        verticalScrollBar()->setValue(static_cast<int>(line));
    } else if (line >= top + LinesFittingFrom(top)) {
        verticalScrollBar()->setValue(static_cast<int>(TopShowingWhole(line)));
    }
}

void TLineListView::MoveTo(std::size_t line, bool extend) {
    // Callers may pass an index past the end, such as current_ + 1 on the last line.
    line = std::min(line, lines_->Count() - 1);
    if (extend && !selected_) {
        anchor_ = current_;
        selected_ = true;
    } else if (!extend) {
        selected_ = false;
        anchor_ = line;
    }
    current_ = line;
    ScrollIntoView(line);
    viewport()->update();
}

void TLineListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const int width = viewport()->width();
    const std::size_t first = std::min(anchor_, current_);
    const std::size_t last = std::max(anchor_, current_);
    const QPalette& colours = palette();
    int y = kTextMargin;
    for (std::size_t line = TopLine(); line < lines_->Count() && y < viewport()->height(); ++line) {
        QTextLayout layout;
        const int height = LayOut(layout, line);
        const QRect box(0, y, width, height);
        const bool inSelection = selected_ && line >= first && line <= last;
        if (inSelection) painter.fillRect(box, colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(inSelection ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(&painter, QPointF(0, y));
        if (line == current_ && hasFocus()) {
            painter.setPen(QPen(colours.color(QPalette::Text), 1, Qt::DotLine));
            // A one pixel pen draws the right and bottom edges just outside the rectangle's size,
            // so shrinking it by one keeps the outline within the line.
            painter.drawRect(box.adjusted(0, 0, -1, -1));
        }
        y += height;
    }
}

void TLineListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new width wraps the lines anew and a new height changes how many fit, so range and page
    // step are both out of date.
    UpdateScrollRange();
}

void TLineListView::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Copy) {
        Copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        SelectAll();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const std::size_t page = static_cast<std::size_t>(VisibleLines());
    const std::size_t lastLine = lines_->Count() - 1;
    switch (event->key()) {
        case Qt::Key_Up:
            // Up and Page Up stop at 0 themselves, because an unsigned index below zero would wrap
            // to a huge one, which MoveTo would turn into the last line. The downward keys leave
            // the limit to MoveTo.
            MoveTo(current_ == 0 ? 0 : current_ - 1, extend);
            break;
        case Qt::Key_Down:
            MoveTo(current_ + 1, extend);
            break;
        case Qt::Key_PageUp:
            MoveTo(current_ > page ? current_ - page : 0, extend);
            break;
        case Qt::Key_PageDown:
            MoveTo(current_ + page, extend);
            break;
        case Qt::Key_Home:
            MoveTo(0, extend);
            break;
        case Qt::Key_End:
            MoveTo(lastLine, extend);
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TLineListView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) return;  // the context menu keeps the selection
    const std::size_t line = LineAt(event->position().toPoint().y());
    if (event->modifiers() & Qt::ShiftModifier) {
        MoveTo(line, true);
    } else {
        // A click selects its line, so that it can be copied at once.
        anchor_ = current_ = line;
        // MoveTo without extending would clear the selection, so the state is set directly; a
        // following drag extends from this anchor.
        selected_ = true;
        viewport()->update();
    }
}

void TLineListView::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the set of held buttons is tested.
    if (!(event->buttons() & Qt::LeftButton)) return;
    MoveTo(LineAt(event->position().toPoint().y()), true);
}

void TLineListView::contextMenuEvent(QContextMenuEvent* event) {
    std::unique_ptr<QMenu> menu(CreateContextMenu(this));
    menu->exec(event->globalPos());
}

void TLineListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The current line's outline is drawn only with the focus, so gaining or losing it needs a
    // repaint.
    viewport()->update();
}

void TLineListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

TResultMemo::TResultMemo(QWidget* parent) : QWidget(parent) {
    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("memoEditor"));
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The memo holds the focus after every analysis; if it kept Tab for a
    // tab character, the keyboard could never leave it for the buttons.
    editor_->setTabChangesFocus(true);
    largeView_ = new TLineListView(this);
    largeView_->setObjectName(QStringLiteral("memoLargeView"));
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(editor_),
                                      static_cast<QAbstractScrollArea*>(largeView_)}) {
        // Hidden bars keep their range and value, which the list view scrolls by, and take no
        // width from the text in either view.
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(editor_);
    stack_->addWidget(largeView_);
    Activate(editor_);
}

QWidget* TResultMemo::ActiveView() const { return stack_->currentWidget(); }

bool TResultMemo::ShowsLargeText() const { return ActiveView() == largeView_; }

void TResultMemo::Activate(QWidget* view) {
    QWidget* const previous = ActiveView();
    // Read before the switch, since hiding the focused view would move the focus. The window's
    // focusWidget() also answers while the window is inactive, when hasFocus() would be false.
    const bool hadFocus = window()->focusWidget() == previous && previous != view;
    // Only the view on show may take the focus, so that the tab chain
    // passes the memo once.
    QWidget* const hidden = view == editor_ ? static_cast<QWidget*>(largeView_) : editor_;
    hidden->setFocusPolicy(Qt::NoFocus);
    view->setFocusPolicy(Qt::StrongFocus);
    stack_->setCurrentWidget(view);
    setFocusProxy(view);
    if (hadFocus) view->setFocus();
}

void TResultMemo::SetText(std::string utf8) {
    // Exactly 20000 lines still go to the editor, 20001 to the list view. The other view is
    // emptied last, so that a replaced text does not stay in memory.
    if (!HasMoreLinesThan(utf8, kEditorLineLimit)) {
        editor_->setPlainText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        Activate(editor_);
        largeView_->Clear();
    } else {
        largeView_->SetText(std::move(utf8));
        Activate(largeView_);
        editor_->clear();
    }
}

void TResultMemo::SetListing(std::shared_ptr<const std::vector<TColourCount>> tally) {
    auto lines = std::make_unique<TListingLines>(std::move(tally));
    // A short listing is written out whole and takes the path of ordinary text; a long one is
    // handed over as a line source without building its text.
    if (lines->Count() <= kEditorLineLimit) {
        std::string utf8;
        lines->Append(0, lines->Count() - 1, utf8);
        SetText(std::move(utf8));
        return;
    }
    largeView_->SetLines(std::move(lines));
    Activate(largeView_);
    editor_->clear();
}

void TResultMemo::SetText(const QString& text) {
    // A text has one line more than it has line ends, hence the strict comparison: 19999 line ends
    // make 20000 lines and stay in the editor, the same limit as in the other overload.
    if (static_cast<std::size_t>(text.count(QLatin1Char('\n'))) < kEditorLineLimit) {
        editor_->setPlainText(text);
        Activate(editor_);
        largeView_->Clear();
    } else {
        SetText(text.toStdString());
    }
}

QString TResultMemo::Text() const {
    return ShowsLargeText() ? largeView_->Text() : editor_->toPlainText();
}

std::size_t TResultMemo::LineCount() const {
    return ShowsLargeText() ? largeView_->LineCount()
                            : static_cast<std::size_t>(editor_->blockCount());
}

void TResultMemo::ShowFromStart() {
    if (ShowsLargeText()) {
        largeView_->ShowFromStart();
    } else {
        QTextCursor caret = editor_->textCursor();
        // The cursor is a copy, so the move shows only after setTextCursor; moving without keeping
        // the anchor also drops the selection.
        caret.movePosition(QTextCursor::Start);
        editor_->setTextCursor(caret);
    }
    ActiveView()->setFocus();
}

void TResultMemo::SelectAll() {
    if (ShowsLargeText()) {
        largeView_->SelectAll();
    } else {
        editor_->selectAll();
    }
}

void TResultMemo::Copy() const {
    if (ShowsLargeText()) {
        largeView_->Copy();
    } else {
        editor_->copy();
    }
}

}  // namespace tintora
