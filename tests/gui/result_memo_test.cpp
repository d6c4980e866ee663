// The results memo on its own: which editor holds a text, reading it back,
// and what only texts of many lines ask of it: typing, selecting and
// undoing at the end of 20,001 and of a million lines, a copy that hands
// the clipboard pieces rather than text, and pasting it back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_text.h"
#include "app/large_text_edit.h"
#include "app/memo_view.h"
#include "app/text_slice_mime.h"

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

std::shared_ptr<const std::vector<TColourCount>> Tally(std::size_t colours) {
    auto tally = std::make_shared<std::vector<TColourCount>>();
    tally->reserve(colours);
    for (std::size_t i = 0; i < colours; ++i) {
        tally->push_back(
            {0xFF000000u | static_cast<TPixel>(i), static_cast<std::uint32_t>(i % 7 + 1)});
    }
    return tally;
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
        {"ends with an empty line", "Numer of distinct colours: 0\n\n", 3, false},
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
    // Bytes that are no UTF-8 are shown, and read back, as U+FFFD.
    memo.SetText(NumberedLines(limit + 1) + "\n\xFF!");
    EXPECT_TRUE(memo.Text().endsWith(QString(QChar::ReplacementCharacter) + "!"));
}

TEST(ResultMemo, ListingsOfEitherSizeAreTheAnalysisText) {
    for (const std::size_t colours : {std::size_t{3}, TResultMemo::kEditorLineLimit - 3,
                                      TResultMemo::kEditorLineLimit - 2, std::size_t{100000}}) {
        SCOPED_TRACE(colours);
        const auto tally = Tally(colours);
        TResultMemo memo;
        memo.SetListing(tally);
        EXPECT_EQ(memo.ShowsLargeText(), colours + 3 > TResultMemo::kEditorLineLimit);
        EXPECT_EQ(memo.Text(), Utf8(AnalysisText(*tally)));
        EXPECT_EQ(memo.LineCount(), colours + 3);
    }
}

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
}

// At the end of 20,001 lines and of a listing of a million colours: typing,
// a selection by characters, deleting it, and every step undone, the text
// read back at each.
TEST(ResultMemo, LongTextsAreTypedIntoSelectedAndUndoneAtTheirEnd) {
    const auto tally = Tally(1'000'000);
    const struct {
        const char* name;
        std::function<void(TResultMemo&)> fill;
        std::string text;
    } cases[] = {
        {"20,001 lines",
         [](TResultMemo& memo) {
             memo.SetText(NumberedLines(TResultMemo::kEditorLineLimit) + "\n");
         },
         NumberedLines(TResultMemo::kEditorLineLimit) + "\n"},
        {"a million colours", [&tally](TResultMemo& memo) { memo.SetListing(tally); },
         AnalysisText(*tally)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TResultMemo memo;
        memo.resize(185, 485);
        memo.show();
        c.fill(memo);
        ASSERT_TRUE(memo.ShowsLargeText());
        TLargeTextEdit* editor = memo.LargeView();
        const QString original = Utf8(c.text);

        Press(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, "typed");
        EXPECT_EQ(memo.Text(), original + "typed");
        EXPECT_GT(editor->TopLine(), memo.LineCount() - 40);  // scrolled to the end
        Press(editor, Qt::Key_Left, Qt::ShiftModifier);
        Press(editor, Qt::Key_Left, Qt::ShiftModifier);
        EXPECT_EQ(editor->SelectedText(), "ed");
        // Up into the listing, still selecting: the end of the line before,
        // its break and the whole typed word; down again, the two letters.
        Press(editor, Qt::Key_Up, Qt::ShiftModifier);
        const QString selected = editor->SelectedText();
        const QString lineBefore = original.section('\n', -2, -2);
        ASSERT_TRUE(selected.endsWith("\ntyped")) << selected.toStdString();
        EXPECT_TRUE(lineBefore.endsWith(selected.chopped(6))) << selected.toStdString();
        Press(editor, Qt::Key_Down, Qt::ShiftModifier);
        EXPECT_EQ(editor->SelectedText(), "ed");
        Press(editor, Qt::Key_Backspace);
        EXPECT_EQ(memo.Text(), original + "typ");
        Press(editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), original + "typed");
        Press(editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), original);
        EXPECT_FALSE(editor->CanUndo());
        Press(editor, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), original + "typed");
    }
}

// A copy of the whole listing hands the clipboard its pieces: the text is
// written only when read, as UTF-8 bytes or as a string, and equals the
// analysis text. Pasted back into the memo, the pieces go in, not a text.
TEST(ResultMemo, CopiesAreHandedOverAsPiecesAndWrittenWhenRead) {
    const auto tally = Tally(1'000'000);
    const std::string expected = AnalysisText(*tally);
    TResultMemo memo;
    memo.SetListing(tally);
    TLargeTextEdit* editor = memo.LargeView();
    QApplication::clipboard()->setText("old");
    Press(editor, Qt::Key_A, Qt::ControlModifier);
    Press(editor, Qt::Key_C, Qt::ControlModifier);
    const auto* copied = qobject_cast<const TTextSliceMime*>(QApplication::clipboard()->mimeData());
    ASSERT_NE(copied, nullptr);
    EXPECT_LE(copied->Lines().PieceCount(), 3u);
    EXPECT_EQ(copied->formats(), QStringList{"text/plain"});
    const QByteArray bytes = copied->data("text/plain");
    EXPECT_EQ(bytes.size(), static_cast<qsizetype>(expected.size()));
    EXPECT_TRUE(bytes == QByteArray::fromStdString(expected));
    EXPECT_EQ(QApplication::clipboard()->text(), Utf8(expected));

    // Edited afterwards, the memo leaves the copy as it was.
    QTest::keyClicks(editor, "x");
    EXPECT_EQ(memo.Text(), "x");
    EXPECT_TRUE(copied->data("text/plain") == QByteArray::fromStdString(expected));
    // Pasted twice: two million lines more, still as pieces.
    Press(editor, Qt::Key_V, Qt::ControlModifier);
    Press(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->LineCount(), 2 * (tally->size() + 3) - 1);
    EXPECT_LE(editor->Document().Lines().PieceCount(), 8u);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    Press(editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), "x");

    // From the context menu, a selection within a line.
    memo.SetListing(tally);
    editor->SetCaret({3, 1});
    editor->SetCaret({3, 6}, true);
    std::unique_ptr<QMenu> menu(editor->CreateContextMenu(nullptr));
    for (QAction* action : menu->actions()) {
        if (action->objectName() == "edit-copy") action->trigger();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), editor->SelectedText());
}

// A paste that would take the plain box past its limit goes to the
// long-text editor with the box's text and selection: the memo's own copy
// of a million lines as pieces, another program's long text as text; taking
// it back leaves the text as the box had it.
TEST(ResultMemo, PastesTooLongForThePlainBoxGoToTheLongTextEditor) {
    const auto tally = Tally(1'000'000);
    TResultMemo memo;
    memo.SetListing(tally);
    memo.SelectAll();
    memo.Copy();
    for (const bool ownCopy : {true, false}) {
        SCOPED_TRACE(ownCopy ? "the memo's own copy" : "another program's text");
        const std::string pasted =
            ownCopy ? AnalysisText(*tally) : NumberedLines(TResultMemo::kEditorLineLimit + 10);
        if (!ownCopy) QApplication::clipboard()->setText(Utf8(pasted));
        memo.SetText(QString::fromUtf8("Count of \xC3\xA9: 3"));
        ASSERT_FALSE(memo.ShowsLargeText());
        // "é: " selected, as the box counts: after "Count of ", three characters.
        QTextCursor cursor = memo.Editor()->textCursor();
        cursor.setPosition(9);
        cursor.setPosition(12, QTextCursor::KeepAnchor);
        memo.Editor()->setTextCursor(cursor);
        QTest::keyClick(memo.Editor(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(memo.ShowsLargeText());
        EXPECT_EQ(memo.Text(), "Count of " + Utf8(pasted) + "3");
        EXPECT_TRUE(memo.Editor()->toPlainText().isEmpty());
        QTest::keyClick(memo.LargeView(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(memo.Text(), QString::fromUtf8("Count of \xC3\xA9: 3"));
        // The caret after the text put back, as the box leaves it.
        EXPECT_EQ(memo.LargeView()->Caret(), (TTextPosition{0, 13}));
    }
    // A short paste stays in the box.
    QApplication::clipboard()->setText("short");
    memo.SetText(QStringLiteral("Aborted"));
    QTest::keyClick(memo.Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_FALSE(memo.ShowsLargeText());
    EXPECT_EQ(memo.Text(), "shortAborted");
}

// The first line shown and the row of it at the top, of either editor.
using TTopRow = std::pair<std::size_t, int>;

class TPlainBox : public QPlainTextEdit {
public:
    TTopRow Top() const {
        return {static_cast<std::size_t>(firstVisibleBlock().blockNumber()),
                verticalScrollBar()->value() - firstVisibleBlock().firstLineNumber()};
    }
};

// A paste that takes the box over its limit leaves the view as the box
// itself would scroll for it: the long-text editor goes on from the box's
// view and at the box's size, also the first time it is shown and after
// the memo was resized while the box was on show.
TEST(ResultMemo, APasteOverTheLimitScrollsAsTheBoxWouldHave) {
    const QString text = Utf8(NumberedLines(TResultMemo::kEditorLineLimit));
    const struct {
        const char* name;
        int pages;
        int rows;
        int resizedHeight;  // 0: not resized
    } cases[] = {
        {"the caret in the middle of the view, which stays", 5, 4, 0},
        {"the caret on the bottom row, so the view follows it", 3, 20, 0},
        {"the memo made taller since the long text was shown", 6, 25, 420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TResultMemo memo;
        memo.resize(185, 300);
        memo.show();
        if (c.resizedHeight > 0) {
            memo.SetText(NumberedLines(TResultMemo::kEditorLineLimit + 1));
            QApplication::processEvents();
            memo.SetText(text);
            memo.resize(185, c.resizedHeight);
        }
        memo.SetText(text);
        QApplication::processEvents();
        ASSERT_FALSE(memo.ShowsLargeText());
        TPlainBox box;
        box.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box.resize(memo.Editor()->size());
        box.show();
        box.setPlainText(text);
        QApplication::processEvents();
        QApplication::clipboard()->setText(QStringLiteral("one\ntwo\nthree"));
        for (QWidget* editor : {static_cast<QWidget*>(memo.Editor()), static_cast<QWidget*>(&box)}) {
            for (int i = 0; i < c.pages; ++i) QTest::keyClick(editor, Qt::Key_PageDown);
            for (int i = 0; i < c.rows; ++i) QTest::keyClick(editor, Qt::Key_Down);
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        }
        ASSERT_TRUE(memo.ShowsLargeText());
        EXPECT_EQ(memo.Text(), box.toPlainText());
        EXPECT_EQ(TTopRow(memo.LargeView()->Top().Line, memo.LargeView()->Top().Row), box.Top());
    }
}

TEST(ResultMemo, ShowFromStartPutsTheCaretAtTheTopWithTheFocus) {
    TResultMemo memo;
    memo.resize(185, 200);
    memo.show();
    memo.activateWindow();
    memo.SetText(NumberedLines(50000));
    TLargeTextEdit* editor = memo.LargeView();
    editor->SetCaret({40000, 2});
    editor->SetCaret({40010, 0}, true);
    ASSERT_GT(editor->TopLine(), 0u);

    memo.ShowFromStart();
    EXPECT_EQ(editor->TopLine(), 0u);
    EXPECT_EQ(editor->Caret(), TTextPosition{});
    EXPECT_FALSE(editor->HasSelection());
    EXPECT_EQ(memo.focusWidget(), editor);
}

}  // namespace
}  // namespace tintora
