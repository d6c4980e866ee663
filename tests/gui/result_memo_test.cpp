// The results memo on its own: which view holds a text, reading the text
// back, selecting and copying, and moving through a long listing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "app/memo_view.h"

namespace tintora {
namespace {

// "line 0" to "line N-1", joined by line ends.
std::string NumberedLines(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        text += "line " + std::to_string(i);
    }
    return text;
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

TEST(ResultMemo, TextReadsBackExactlyInEitherView) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t lines;
        bool large;
    };
    const std::size_t limit = TResultMemo::kEditorLineLimit;
    const std::vector<Case> cases = {
        {"empty", "", 1, false},
        {"one line", "Aborted", 1, false},
        {"ends with an empty line", "Numer of distinct colours: 0\n", 2, false},
        {"accented", "Count of #FF0000\xC3\xA9: 2", 1, false},
        {"at the editor's limit", NumberedLines(limit), limit, false},
        {"one line more", NumberedLines(limit + 1), limit + 1, true},
        {"large, ending with an empty line", NumberedLines(limit + 5) + "\n", limit + 6, true},
        {"large, accented", NumberedLines(limit + 1) + "\n\xC3\xA9\xE2\x82\xAC", limit + 2, true},
        {"many lines", NumberedLines(300000), 300000, true},
    };
    TResultMemo memo;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        memo.SetText(c.text);
        EXPECT_EQ(memo.Text(), Utf8(c.text));
        EXPECT_EQ(memo.LineCount(), c.lines);
        EXPECT_EQ(memo.ShowsLargeText(), c.large);
        EXPECT_EQ(memo.ActiveView(), c.large ? static_cast<QWidget*>(memo.LargeView())
                                             : static_cast<QWidget*>(memo.Editor()));
        // The view not on show keeps no copy of the text.
        if (c.large) {
            EXPECT_TRUE(memo.Editor()->toPlainText().isEmpty());
        } else {
            EXPECT_EQ(memo.LargeView()->LineCount(), 1u);
        }
        // Set as UTF-16 text, the same.
        memo.SetText(Utf8(c.text));
        EXPECT_EQ(memo.Text(), Utf8(c.text));
        EXPECT_EQ(memo.ShowsLargeText(), c.large);
    }
}

TEST(ResultMemo, LinesOfTheLargeViewAreTheTextsLines) {
    TLineListView view;
    view.SetText("first\n\n(1, 2, 3): 4\n\xC3\xA9");
    ASSERT_EQ(view.LineCount(), 4u);
    EXPECT_EQ(view.Line(0), "first");
    EXPECT_EQ(view.Line(1), "");
    EXPECT_EQ(view.Line(2), "(1, 2, 3): 4");
    EXPECT_EQ(view.Line(3), QString::fromUtf8("\xC3\xA9"));
    EXPECT_EQ(view.Line(4), "");
}

// Lines of every length from empty to longer than a scan block, some with
// two-byte characters, so that line ends fall on every offset within the
// blocks the index is built from and on both sides of the lines it keeps.
TEST(ResultMemo, EveryLineOfALongTextIsFoundByItsNumber) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000; ++i) {
        std::string line(static_cast<std::size_t>(i * 7 % 41), static_cast<char>('a' + i % 26));
        if (i % 5 == 0) line += "\xC3\xA9";
        lines.push_back(line);
    }
    for (const bool lineEndAtTheEnd : {false, true}) {
        SCOPED_TRACE(lineEndAtTheEnd ? "ending with a line end" : "ending in a line");
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\n") + lines[i];
        if (lineEndAtTheEnd) text += "\n";
        TLineListView view;
        view.SetText(text);
        ASSERT_EQ(view.LineCount(), lines.size() + (lineEndAtTheEnd ? 1 : 0));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(view.Line(i), Utf8(lines[i])) << "line " << i;
        }
        if (lineEndAtTheEnd) {
            EXPECT_EQ(view.Line(lines.size()), "");
        }
        view.SelectAll();
        EXPECT_EQ(view.SelectedText(), Utf8(text));
    }
}

TEST(ResultMemo, SelectAllAndCopyGiveTheWholeText) {
    for (const std::size_t lines : {std::size_t{3}, std::size_t{300000}}) {
        SCOPED_TRACE(lines);
        TResultMemo memo;
        memo.SetText(NumberedLines(lines));
        QApplication::clipboard()->setText("old");
        memo.SelectAll();
        memo.Copy();
        EXPECT_EQ(QApplication::clipboard()->text(), memo.Text());
    }
    // From the keyboard and from the context menu of the large view.
    TResultMemo memo;
    const std::string text = NumberedLines(30000);
    memo.SetText(text);
    QApplication::clipboard()->setText("old");
    Press(memo.LargeView(), Qt::Key_A, Qt::ControlModifier);
    Press(memo.LargeView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Utf8(text));

    memo.LargeView()->ShowFromStart();
    QApplication::clipboard()->setText("old");
    std::unique_ptr<QMenu> menu(memo.LargeView()->CreateContextMenu(nullptr));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);  // Copy, a separator, Select All
    EXPECT_FALSE(actions[0]->isEnabled());
    actions[2]->trigger();
    menu.reset(memo.LargeView()->CreateContextMenu(nullptr));
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), Utf8(text));
}

TEST(ResultMemo, KeysMoveAndSelectWholeLines) {
    TLineListView view;
    view.resize(185, 200);
    view.show();
    view.SetText(NumberedLines(100000));
    const auto page = static_cast<std::size_t>(view.verticalScrollBar()->pageStep());
    ASSERT_GT(page, 1u);

    Press(&view, Qt::Key_PageDown);
    Press(&view, Qt::Key_PageDown);
    EXPECT_EQ(view.CurrentLine(), 2 * page);
    EXPECT_EQ(view.TopLine(), page + 1);  // the current line is the last shown
    EXPECT_FALSE(view.HasSelection());

    Press(&view, Qt::Key_Down, Qt::ShiftModifier);
    Press(&view, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(
        view.SelectedText(),
        QString("line %1\nline %2\nline %3").arg(2 * page).arg(2 * page + 1).arg(2 * page + 2));
    Press(&view, Qt::Key_Up);
    EXPECT_FALSE(view.HasSelection());
    QApplication::clipboard()->setText("kept");
    view.Copy();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");

    Press(&view, Qt::Key_End);
    EXPECT_EQ(view.CurrentLine(), 99999u);
    EXPECT_EQ(view.TopLine(), 100000 - page);
    Press(&view, Qt::Key_Down);
    EXPECT_EQ(view.CurrentLine(), 99999u);
    Press(&view, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(view.TopLine(), 0u);
    EXPECT_EQ(view.SelectedText(), Utf8(NumberedLines(100000)));
    Press(&view, Qt::Key_PageUp);
    EXPECT_EQ(view.CurrentLine(), 0u);
}

// Lines wrapped over several rows are moved through, scrolled to and
// clicked as wholes: the current line always shows whole, the last line
// can be reached, and a click on any of a line's rows selects that line.
TEST(ResultMemo, WrappedLinesAreShownAndPickedWhole) {
    TLineListView view;
    view.resize(185, 120);
    view.show();
    std::string text;
    const std::size_t lines = 40;
    for (std::size_t i = 0; i < lines; ++i) {
        if (i > 0) text += '\n';
        // Every third line is long enough to wrap over several rows.
        text += i % 3 == 0 ? "a long line " + std::to_string(i) + std::string(20, ' ') +
                                 "that goes on well past the width of the memo"
                           : "line " + std::to_string(i);
    }
    view.SetText(text);
    const int viewportHeight = view.viewport()->height();
    const int rowHeight = view.LineRect(1).height();
    ASSERT_GT(rowHeight, 0);
    ASSERT_GE(view.LineRect(0).height(), 2 * rowHeight);
    EXPECT_EQ(view.LineRect(0).top(), 4);  // the editor's margin

    auto showsWhole = [&](std::size_t line) {
        const QRect box = view.LineRect(line);
        return !box.isEmpty() && box.top() >= 0 && box.bottom() < viewportHeight;
    };
    for (std::size_t line = 1; line < lines; ++line) {
        Press(&view, Qt::Key_Down);
        ASSERT_EQ(view.CurrentLine(), line);
        ASSERT_TRUE(showsWhole(line)) << "down to line " << line;
    }
    EXPECT_EQ(static_cast<int>(view.TopLine()), view.verticalScrollBar()->maximum());
    for (std::size_t line = lines - 1; line-- > 0;) {
        Press(&view, Qt::Key_Up);
        ASSERT_TRUE(showsWhole(line)) << "up to line " << line;
    }
    Press(&view, Qt::Key_End);
    EXPECT_TRUE(showsWhole(lines - 1));
    // Nothing is left below the last line at the end of the range.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    EXPECT_TRUE(showsWhole(lines - 1));

    view.ShowFromStart();
    const QRect first = view.LineRect(0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, first.bottom() - rowHeight / 2));
    EXPECT_EQ(view.CurrentLine(), 0u);
    EXPECT_EQ(view.SelectedText(), QString::fromStdString(text.substr(0, text.find('\n'))));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(20, first.bottom() + rowHeight / 2));
    EXPECT_EQ(view.CurrentLine(), 1u);
}

TEST(ResultMemo, WheelScrollsAndShowFromStartReturnsToTheTop) {
    TResultMemo memo;
    memo.resize(185, 200);
    memo.show();
    memo.SetText(NumberedLines(50000));
    TLineListView* view = memo.LargeView();
    QWheelEvent down(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &down);
    EXPECT_GT(view->TopLine(), 0u);
    Press(view, Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(view->HasSelection());

    memo.ShowFromStart();
    EXPECT_EQ(view->TopLine(), 0u);
    EXPECT_EQ(view->CurrentLine(), 0u);
    EXPECT_FALSE(view->HasSelection());
    EXPECT_EQ(memo.focusWidget(), view);
    // Painting reads only the lines on show.
    EXPECT_FALSE(view->grab().isNull());
}

}  // namespace
}  // namespace tintora
