#pragma once
// The memo's editor for texts of many thousands of lines, where the plain
// text box would take about a minute per few million lines to lay out and
// gigabytes to hold them. It edits a TPieceText (analysis/piece_text.h), so
// a listing of millions of colours is never written out, and lays out only
// the lines on screen. To its user it is the plain text box: the same
// caret, selection, keys, mouse, clipboard, undo and context menu, each
// line wrapped and placed where the box would put it.
//
// Positions are TTextPosition (a line and a byte of its UTF-8); where the
// text stands and where the caret goes is TTextGeometry's.
#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPointF>
#include <QRect>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "analysis/edit_history.h"
#include "analysis/line_source.h"
#include "analysis/piece_text.h"
#include "app/text_geometry.h"

class QMenu;
class QMimeData;

namespace tintora {

class TLargeTextEdit : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLargeTextEdit(QWidget* parent = nullptr);

    // Replaces the whole text, forgets the undo steps, caret at the start.
    // Text that is not UTF-8 has U+FFFD for each broken sequence.
    void SetText(std::string utf8);
    void SetLines(std::shared_ptr<const TLineSource> lines);
    void Clear() { SetText(std::string()); }
    // Lines are joined by '\n'.
    QString Text() const;
    const TPieceText& Document() const { return text_; }
    std::size_t LineCount() const { return text_.LineCount(); }
    QString Line(std::size_t line) const;

    TTextPosition Caret() const { return caret_; }
    TTextPosition Anchor() const { return anchor_; }
    // The caret moved to position, the selection from anchor kept when asked.
    void SetCaret(TTextPosition position, bool keepAnchor = false);
    bool HasSelection() const { return caret_ != anchor_; }
    QString SelectedText() const;
    std::size_t TopLine() const { return top_.Line; }
    TTop Top() const { return top_; }
    // Where a line stands in the viewport, all its rows; empty when it is
    // not on screen.
    QRect LineRect(std::size_t line) const;
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }

    // The caret at the start, nothing selected, scrolled to the top.
    void ShowFromStart();
    // The view moved to show from view's top (within the text) on, its
    // fracture kept; the caret is left where it is.
    void SetView(TView view);
    // What source holds put in place of the selection, as a paste puts it
    // (one step to undo).
    void PasteFrom(const QMimeData* source);
    // The text box's context menu: Undo, Redo, Cut, Copy, Paste, Delete,
    // Select All, each enabled as it would be there.
    QMenu* CreateContextMenu(QWidget* parent);

    // Shows what went wrong in an edit (running out of memory); a message
    // box over the window unless replaced.
    std::function<void(const QString& message)> ShowError;

public slots:
    void SelectAll();
    void Copy();
    void Cut();
    void Paste();
    void Undo();
    void Redo();
    void DeleteSelection();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void changeEvent(QEvent* event) override;

private:
    TView View() const { return {top_, fracture_}; }
    // The view moved so that the caret shows.
    void ShowCaretWhereItIs();
    void SetTop(TTop top);
    void MovePage(bool down, bool keepAnchor);
    bool MoveByKey(QKeyEvent* event);
    // The word under a position, as a double click selects it.
    void WordAt(TTextPosition at, TTextPosition& start, TTextPosition& end) const;

    // Edits: the text from one position to another replaced, the caret
    // after the inserted text, the step kept for undo.
    void Replace(TTextPosition from, TTextPosition to, const TPieceLines& with, TEditKind kind);
    void ReplaceSelection(const TPieceLines& with, TEditKind kind);
    void InsertTyped(const QString& text);
    void InsertFromMimeData(const QMimeData* source);
    bool CanPaste() const;
    QMimeData* SelectionMimeData() const;
    // The X11 selection, where there is one, follows the selection.
    void OfferSelection();
    // The caret moved (by the user or an edit): shown, on, and its x and
    // page height forgotten.
    void CaretMoved();
    void RestartBlinking();
    int CaretWidth() const;
    // Runs an action of the user's: running out of memory is shown, never
    // let into Qt's event loop.
    void Guarded(const std::function<void()>& action);
    void KeyPressed(QKeyEvent* event);
    void Paint(QRect clip);
    QVariant InputMethodAnswer(Qt::InputMethodQuery query) const;
    void ExtendMouseSelection(QPointF point);

    TPieceText text_;
    TTextGeometry geometry_{text_};
    TEditHistory history_;
    TTextPosition caret_;
    TTextPosition anchor_;
    TTop top_;
    qreal fracture_ = 0;
    // The x the caret keeps while moved up and down; below 0 when none.
    qreal wantedX_ = -1;
    // The caret's height on the screen that paging keeps, while it pages.
    qreal pageY_ = 0;
    bool pageYKept_ = false;
    // Rows the wheel turned that are not scrolled yet.
    qreal wheelRows_ = 0;

    bool caretOn_ = false;
    QBasicTimer blink_;

    // The mouse's selection: by characters, or by the words or lines a
    // double or triple click started with (which stay selected whole).
    enum class TMouseUnit { Characters, Words, Lines };
    bool selecting_ = false;
    TMouseUnit unit_ = TMouseUnit::Characters;
    TTextPosition unitStart_;
    TTextPosition unitEnd_;
    // A press inside the selection leaves it until the release.
    bool pressedInSelection_ = false;
    QBasicTimer tripleClick_;
    QPointF tripleClickAt_;
    QBasicTimer autoScroll_;
};

}  // namespace tintora
