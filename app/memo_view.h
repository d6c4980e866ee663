#pragma once
// The results memo. Short texts (a count, "Aborted", the listing of an
// ordinary picture) live in an editable plain-text box. A listing of many
// thousands of lines would take that box about a minute per few million
// lines to lay out, so such a text goes to a view that draws only the lines
// on screen: a text held whole with an index of its lines, or an analysis
// listing whose lines are written out only as they are drawn or copied.
#include <QAbstractScrollArea>
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "analysis/line_source.h"

class QMenu;
class QPlainTextEdit;
class QTextLayout;
class QStackedLayout;

namespace tintora {

// A read-only view of many short lines: whole-line selection, copy, and
// keyboard and wheel scrolling. Each line is wrapped and placed as the
// editable box lays out a line of its own, so a text looks the same in
// either view; only the lines on screen are ever laid out.
class TLineListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TLineListView(QWidget* parent = nullptr);

    // Lines are separated by '\n'; a text ending in '\n' ends with an empty
    // line, and the empty text is one empty line.
    void SetText(std::string utf8);
    void SetLines(std::unique_ptr<const TLineSource> lines);
    void Clear() { SetText(std::string()); }
    QString Text() const;
    std::size_t LineCount() const { return lines_->Count(); }
    QString Line(std::size_t index) const;

    // The line the keyboard works on; with nothing selected it is only
    // outlined.
    std::size_t CurrentLine() const { return current_; }
    std::size_t TopLine() const;
    // Where a line stands in the viewport, all its rows; empty when it is
    // not on screen.
    QRect LineRect(std::size_t line) const;
    bool HasSelection() const { return selected_; }
    // The selected lines joined by '\n', without a line end after the last.
    QString SelectedText() const;
    void SelectAll();
    void Copy() const;
    // The first line current, nothing selected, scrolled to the top.
    void ShowFromStart();
    // Copy and Select All, as the editor offers them.
    QMenu* CreateContextMenu(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The line laid out at the viewport's width, its rows placed from y 0;
    // answers its height in pixels.
    int LayOut(QTextLayout& layout, std::size_t line) const;
    int LineHeight(std::size_t line) const;
    // The lines shown whole from top on, at least one.
    std::size_t LinesFittingFrom(std::size_t top) const;
    // The topmost line from which the lines up to line all show whole.
    std::size_t TopShowingWhole(std::size_t line) const;
    std::size_t VisibleLines() const { return LinesFittingFrom(TopLine()); }
    void UpdateScrollRange();
    std::size_t LineAt(int y) const;
    // Moves the current line, extending the selection from its anchor when
    // asked to, and scrolls it into view.
    void MoveTo(std::size_t line, bool extend);
    void ScrollIntoView(std::size_t line);

    QString Lines(std::size_t first, std::size_t last) const;

    std::unique_ptr<const TLineSource> lines_ = std::make_unique<TTextLines>();
    std::size_t current_ = 0;
    std::size_t anchor_ = 0;
    bool selected_ = false;
};

// One memo for both kinds of text. Whichever view holds the text is shown
// and takes the focus for the memo.
class TResultMemo : public QWidget {
    Q_OBJECT
public:
    // Up to this many lines the text goes to the editable box.
    static constexpr std::size_t kEditorLineLimit = 20000;

    explicit TResultMemo(QWidget* parent = nullptr);

    // Replaces the whole text in one step.
    void SetText(std::string utf8);
    void SetText(const QString& text);
    // The analysis listing of tally (see TListingLines), shared rather than
    // copied.
    void SetListing(std::shared_ptr<const std::vector<TColourCount>> tally);
    QString Text() const;
    std::size_t LineCount() const;
    bool ShowsLargeText() const;

    // Caret at the start with nothing selected, scrolled to the top, and
    // the keyboard focus on the memo if the window lets it take it.
    void ShowFromStart();
    void SelectAll();
    void Copy() const;

    QPlainTextEdit* Editor() const { return editor_; }
    TLineListView* LargeView() const { return largeView_; }
    // The view now showing the text.
    QWidget* ActiveView() const;

private:
    void Activate(QWidget* view);

    QPlainTextEdit* editor_ = nullptr;
    TLineListView* largeView_ = nullptr;
    QStackedLayout* stack_ = nullptr;
};

}  // namespace tintora
