#include "app/memo_view.h"

#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cstring>
#include <memory>
#include <utility>

#include "analysis/line_source.h"
#include "app/large_text_edit.h"
#include "app/text_slice_mime.h"

namespace tintora {

namespace {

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

// A position of the plain box as the long-text editor counts it: the
// line, and the UTF-8 bytes before it in that line.
TTextPosition PositionOf(const QTextDocument& document, int position) {
    const QTextBlock block = document.findBlock(position);
    const QString before = block.text().left(position - block.position());
    return {static_cast<std::size_t>(block.blockNumber()),
            static_cast<std::size_t>(before.toUtf8().size())};
}

}  // namespace

// The plain text box, which hands a paste that would take it over the line
// limit to the memo, for the long-text editor: the memo's own copy of
// millions of lines is never written out for it, nor laid out in it.
class TResultMemo::TPlainEditor final : public QPlainTextEdit {
public:
    TPlainEditor(TResultMemo* memo) : QPlainTextEdit(memo), memo_(memo) {}

    // What the box shows, as the long-text editor counts it: the top row,
    // and the part of a pixel by which the box leaves its rows off.
    TView View() const {
        const QTextBlock block = firstVisibleBlock();
        const TTop top{static_cast<std::size_t>(block.blockNumber()),
                       verticalScrollBar()->value() - block.firstLineNumber()};
        qreal rowsAbove = 0;
        if (top.Row > 0 && top.Row <= block.layout()->lineCount()) {
            rowsAbove = block.layout()->lineAt(top.Row - 1).naturalTextRect().bottom();
        }
        if (top == TTop{}) rowsAbove -= document()->documentMargin();
        return {top, -contentOffset().y() - rowsAbove};
    }

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override {
        // The memo's own copy is never empty, and is not read to know.
        if (qobject_cast<const TTextSliceMime*>(source) != nullptr) return true;
        return QPlainTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData* source) override {
        const QTextCursor selection = textCursor();
        const auto selectedLines = static_cast<std::size_t>(
            document()->findBlock(selection.selectionEnd()).blockNumber() -
            document()->findBlock(selection.selectionStart()).blockNumber());
        const std::size_t kept = static_cast<std::size_t>(blockCount()) - selectedLines;
        std::size_t pasted = 1;
        if (const auto* own = qobject_cast<const TTextSliceMime*>(source)) {
            pasted = own->Lines().Count();
        } else if (source->hasText()) {
            pasted += static_cast<std::size_t>(source->text().count(u'\n'));
        }
        if (kept + pasted - 1 > kEditorLineLimit) return memo_->PasteLong(source);
        QPlainTextEdit::insertFromMimeData(source);
    }

private:
    TResultMemo* memo_;
};

TResultMemo::TResultMemo(QWidget* parent) : QWidget(parent) {
    editor_ = new TPlainEditor(this);
    editor_->setObjectName(QStringLiteral("memoEditor"));
    editor_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The memo holds the focus after every analysis; if it kept Tab for a
    // tab character, the keyboard could never leave it for the buttons.
    editor_->setTabChangesFocus(true);
    largeView_ = new TLargeTextEdit(this);
    largeView_->setObjectName(QStringLiteral("memoLargeView"));
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(editor_),
                                      static_cast<QAbstractScrollArea*>(largeView_)}) {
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
    auto lines = std::make_shared<const TListingLines>(std::move(tally));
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

void TResultMemo::PasteLong(const QMimeData* source) {
    // The box's text and selection go to the long-text editor, the paste
    // goes in there, and taking it back leaves the text as the box had it.
    const QTextCursor cursor = editor_->textCursor();
    const TTextPosition anchor = PositionOf(*editor_->document(), cursor.anchor());
    const TTextPosition caret = PositionOf(*editor_->document(), cursor.position());
    const TView view = static_cast<const TPlainEditor*>(editor_)->View();
    // Shown first, which gives it the box's size: hidden, it kept whatever
    // size it last had, and would wrap and scroll for that.
    Activate(largeView_);
    largeView_->SetText(editor_->toPlainText().toStdString());
    largeView_->SetCaret(anchor);
    largeView_->SetCaret(caret, true);
    // The paste scrolls, as it would have in the box, from the box's view.
    largeView_->SetView(view);
    largeView_->PasteFrom(source);
    editor_->clear();
}

void TResultMemo::SetErrorShower(std::function<void(const QString& message)> show) {
    largeView_->ShowError = std::move(show);
}

void TResultMemo::Copy() {
    if (ShowsLargeText()) {
        largeView_->Copy();
    } else {
        editor_->copy();
    }
}

}  // namespace tintora
