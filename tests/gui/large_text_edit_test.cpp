// The long-text editor against the plain text box: the same keys, clicks
// and menus on the same text in both must leave the same text, caret and
// selection, and draw the same pixels, so that a user cannot tell one from
// the other. Then what only the long text has: millions of lines edited,
// undone and copied without being written out.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimerEvent>
#include <QWheelEvent>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/analysis_text.h"
#include "analysis/line_source.h"
#include "app/large_text_edit.h"

namespace tintora {
namespace {

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A text with what moves a caret in more than one way: rows wrapped at
// spaces and inside a long word, punctuation, a character outside the BMP,
// an accent typed after its letter, empty lines, a last line without end.
const std::string kMixedText =
    "Numer of distinct colours: 3\n"
    "\n"
    "(255, 0, 0): 3\n"
    "a long line that wraps over several rows of the memo, word after word\n"
    "averyveryverylongwordwithoutanyspacethatmustbebrokenanywhereinthememo\n"
    "caf\xC3\xA9 e\xCC\x81t\xC3\xA9 \xF0\x9F\x98\x80 smile\n"
    "\n"
    "last";

// The plain box, with what it shows at its top: the first line's number and
// its first row shown (its scroll bar counts rows).
class TPlainBox : public QPlainTextEdit {
public:
    std::size_t TopLine() const {
        return static_cast<std::size_t>(firstVisibleBlock().blockNumber());
    }
    int TopRow() const {
        return verticalScrollBar()->value() - firstVisibleBlock().firstLineNumber();
    }
};

struct TTwoEditors {
    TPlainBox plain;
    TLargeTextEdit large;

    explicit TTwoEditors(const std::string& text, QSize size = QSize(185, 200)) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(&plain),
                                            static_cast<QAbstractScrollArea*>(&large)}) {
            editor->setFont(font);
            editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            editor->resize(size);
            editor->show();
        }
        plain.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        plain.setTabChangesFocus(true);
        plain.setPlainText(Utf8(text));
        large.SetText(text);
        QApplication::processEvents();
    }
};

// The large editor's position as the plain box counts: UTF-16 units from
// the start, each line end one.
int PlainPosition(const TLargeTextEdit& editor, TTextPosition at) {
    int position = 0;
    for (std::size_t line = 0; line < at.Line; ++line) position += editor.Line(line).size() + 1;
    const std::string line = editor.Document().Line(at.Line);
    return position + static_cast<int>(Utf8(line.substr(0, at.Column)).size());
}

struct TState {
    QString text;
    int caret;
    int anchor;
    std::size_t topLine;
    int topRow;
    friend bool operator==(const TState&, const TState&) = default;
};

std::ostream& operator<<(std::ostream& out, const TState& state) {
    out << "caret " << state.caret << ", anchor " << state.anchor << ", top line " << state.topLine
        << " row " << state.topRow << ", text ";
    if (state.text.size() > 200) return out << "of " << state.text.size() << " characters";
    return out << "\"" << state.text.toStdString() << "\"";
}

TState StateOf(const TPlainBox& editor) {
    return {editor.toPlainText(), editor.textCursor().position(), editor.textCursor().anchor(),
            editor.TopLine(), editor.TopRow()};
}

TState StateOf(const TLargeTextEdit& editor) {
    return {editor.Text(), PlainPosition(editor, editor.Caret()),
            PlainPosition(editor, editor.Anchor()), editor.Top().Line, editor.Top().Row};
}

using TAction = std::function<void(QWidget* editor)>;

TAction Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1) {
    return [=](QWidget* editor) {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(editor, static_cast<Qt::Key>(key), modifiers);
    };
}

TAction Type(const QString& text) {
    return [=](QWidget* editor) { QTest::keyClicks(editor, text); };
}

// An item of the editor's context menu chosen.
TAction MenuItem(const char* name) {
    return [=](QWidget* editor) {
        auto* large = qobject_cast<TLargeTextEdit*>(editor);
        QMenu* menu = large != nullptr ? large->CreateContextMenu(nullptr)
                                       : static_cast<QPlainTextEdit*>(editor)
                                             ->createStandardContextMenu();
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QLatin1String(name)) action->trigger();
        }
        delete menu;
    };
}

struct TScript {
    const char* name;
    int start;  // the caret's place before the first action, as the box counts
    std::vector<TAction> actions;
};

// Each script runs on both editors from the same text, caret and
// clipboard; after every action both must stand the same.
void ExpectSameAfterEachAction(const std::string& text, const std::vector<TScript>& scripts,
                               QSize size = QSize(185, 200)) {
    for (const TScript& script : scripts) {
        SCOPED_TRACE(script.name);
        TTwoEditors editors(text, size);
        std::vector<TState> plain;
        QApplication::clipboard()->setText(QStringLiteral("clip\nboard"));
        QTextCursor cursor = editors.plain.textCursor();
        cursor.setPosition(script.start);
        editors.plain.setTextCursor(cursor);
        for (const TAction& action : script.actions) {
            action(&editors.plain);
            plain.push_back(StateOf(editors.plain));
        }
        QApplication::clipboard()->setText(QStringLiteral("clip\nboard"));
        // The same place in the large editor: found by moving there.
        editors.large.SetCaret({});
        while (PlainPosition(editors.large, editors.large.Caret()) < script.start) {
            QTest::keyClick(&editors.large, Qt::Key_Right);
        }
        for (std::size_t i = 0; i < script.actions.size(); ++i) {
            script.actions[i](&editors.large);
            ASSERT_EQ(StateOf(editors.large), plain[i]) << "after action " << i;
        }
    }
}

TEST(LargeTextEdit, KeysMoveTheCaretAsInTheTextBox) {
    const int wrapped = 48;  // inside the long line of words
    const int accents = Utf8(kMixedText).indexOf(QStringLiteral("caf"));
    ExpectSameAfterEachAction(
        kMixedText,
        {
            {"characters, and a selection collapsed by Left and Right",
             0,
             {Key(Qt::Key_Right, Qt::NoModifier, 30), Key(Qt::Key_Left, Qt::NoModifier, 3),
              Key(Qt::Key_Right, Qt::ShiftModifier, 4), Key(Qt::Key_Left),
              Key(Qt::Key_Right, Qt::ShiftModifier, 2), Key(Qt::Key_Right),
              Key(Qt::Key_Left, Qt::ShiftModifier, 40), Key(Qt::Key_Right)}},
            {"graphemes and a character outside the BMP",
             accents,
             {Key(Qt::Key_Right, Qt::NoModifier, 6), Key(Qt::Key_Right, Qt::NoModifier, 6),
              Key(Qt::Key_Left, Qt::ShiftModifier, 9)}},
            {"words",
             0,
             {Key(Qt::Key_Right, Qt::ControlModifier, 12),
              Key(Qt::Key_Left, Qt::ControlModifier, 5),
              Key(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 4),
              Key(Qt::Key_Left, Qt::ControlModifier, 20)}},
            {"rows up and down keep their x",
             wrapped,
             {Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Down),
              Key(Qt::Key_Down, Qt::ShiftModifier, 3), Key(Qt::Key_Up, Qt::NoModifier, 12),
              Key(Qt::Key_Up), Key(Qt::Key_Down, Qt::NoModifier, 30), Key(Qt::Key_Down)}},
            {"row starts and ends, text start and end",
             wrapped,
             {Key(Qt::Key_End), Key(Qt::Key_End), Key(Qt::Key_Home), Key(Qt::Key_Down),
              Key(Qt::Key_End, Qt::ShiftModifier), Key(Qt::Key_Home, Qt::ShiftModifier),
              Key(Qt::Key_End, Qt::ControlModifier),
              Key(Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier),
              Key(Qt::Key_Home, Qt::ControlModifier)}},
        });
}

TEST(LargeTextEdit, EditsAndTheirUndoAreTheTextBoxs) {
    const int accents = Utf8(kMixedText).indexOf(QStringLiteral("caf"));
    ExpectSameAfterEachAction(
        kMixedText,
        {
            {"typing, deleting and undoing",
             20,
             {Type("abc"), Key(Qt::Key_Backspace, Qt::NoModifier, 2), Key(Qt::Key_Delete),
              Key(Qt::Key_Return), Type("de f"), Key(Qt::Key_Z, Qt::ControlModifier),
              Key(Qt::Key_Z, Qt::ControlModifier), Key(Qt::Key_Z, Qt::ControlModifier),
              Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier),
              Key(Qt::Key_Y, Qt::ControlModifier), Key(Qt::Key_Z, Qt::ControlModifier, 5)}},
            {"lines joined and split",
             44,
             {Key(Qt::Key_Home), Key(Qt::Key_Backspace), Key(Qt::Key_Backspace),
              Key(Qt::Key_End, Qt::ControlModifier), Key(Qt::Key_Up), Key(Qt::Key_End),
              Key(Qt::Key_Delete), Key(Qt::Key_Enter), Key(Qt::Key_Z, Qt::ControlModifier, 3)}},
            {"a selection typed over, deleted and undone",
             3,
             {Key(Qt::Key_Down, Qt::ShiftModifier, 3), Type("XY"),
              Key(Qt::Key_Right, Qt::ShiftModifier, 5), Key(Qt::Key_Backspace),
              Key(Qt::Key_Left, Qt::ShiftModifier, 5), Key(Qt::Key_Delete),
              Key(Qt::Key_Z, Qt::ControlModifier, 3)}},
            {"words deleted",
             35,
             {Key(Qt::Key_Backspace, Qt::ControlModifier), Key(Qt::Key_Delete, Qt::ControlModifier),
              Key(Qt::Key_Delete, Qt::ControlModifier), Key(Qt::Key_Z, Qt::ControlModifier)}},
            {"an accent and a character outside the BMP deleted",
             accents + 4,
             {Key(Qt::Key_Right, Qt::NoModifier, 2), Key(Qt::Key_Backspace), Key(Qt::Key_Delete),
              Key(Qt::Key_Right, Qt::NoModifier, 3), Key(Qt::Key_Backspace),
              Key(Qt::Key_Z, Qt::ControlModifier)}},
            {"select all, then type",
             7,
             {Key(Qt::Key_A, Qt::ControlModifier), Type("new"), Key(Qt::Key_Z, Qt::ControlModifier),
              Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_Delete)}},
            {"cut and paste",
             40,
             {Key(Qt::Key_End, Qt::ShiftModifier), Key(Qt::Key_X, Qt::ControlModifier),
              Key(Qt::Key_End, Qt::ControlModifier), Key(Qt::Key_V, Qt::ControlModifier),
              Key(Qt::Key_Insert, Qt::ShiftModifier), Key(Qt::Key_Z, Qt::ControlModifier),
              Key(Qt::Key_Home, Qt::ControlModifier), Key(Qt::Key_Right, Qt::ShiftModifier, 6),
              Key(Qt::Key_C, Qt::ControlModifier), Key(Qt::Key_End),
              Key(Qt::Key_V, Qt::ControlModifier), Type("!"), Key(Qt::Key_Z, Qt::ControlModifier)}},
            {"nothing to undo, redo, delete or take back",
             0,
             {Key(Qt::Key_Z, Qt::ControlModifier), Key(Qt::Key_Y, Qt::ControlModifier),
              Key(Qt::Key_Backspace), Key(Qt::Key_Left), Key(Qt::Key_Up),
              Key(Qt::Key_End, Qt::ControlModifier), Key(Qt::Key_Delete), Key(Qt::Key_Right),
              Key(Qt::Key_Down), Key(Qt::Key_Escape), Key(Qt::Key_F5)}},
        });
}

// Lines, some wrapped over many rows, more than fill the view: moving and
// paging through them must scroll it as the box scrolls, row for row.
std::string ManyLines() {
    std::string text;
    for (int i = 0; i < 120; ++i) {
        text += "line " + std::to_string(i);
        if (i % 17 == 5) text += " that goes on and on, well past the width of the memo, and wraps";
        if (i % 31 == 7) text += std::string(150, 'w');
        text += "\n";
    }
    return text;
}

TEST(LargeTextEdit, PagesAndScrollingAreTheTextBoxs) {
    ExpectSameAfterEachAction(
        ManyLines(),
        {{"down and up a page at a time",
          3,
          {Key(Qt::Key_PageDown), Key(Qt::Key_PageDown), Key(Qt::Key_PageUp),
           Key(Qt::Key_PageDown, Qt::ShiftModifier), Key(Qt::Key_PageDown, Qt::NoModifier, 20),
           Key(Qt::Key_PageUp, Qt::NoModifier, 20), Key(Qt::Key_PageUp)}},
         {"rows down and up past the view's edges",
          2,
          {Key(Qt::Key_Down, Qt::NoModifier, 40), Key(Qt::Key_Up, Qt::NoModifier, 15),
           Key(Qt::Key_Up, Qt::NoModifier, 30), Key(Qt::Key_End, Qt::ControlModifier),
           Key(Qt::Key_Up, Qt::NoModifier, 7), Key(Qt::Key_Home, Qt::ControlModifier)}},
         {"typing at the end, and a line taken out near it",
          0,
          {Key(Qt::Key_End, Qt::ControlModifier), Type("end"), Key(Qt::Key_Return),
           Key(Qt::Key_Up, Qt::ShiftModifier, 3), Key(Qt::Key_Delete),
           Key(Qt::Key_Z, Qt::ControlModifier)}},
         // The box selects all without scrolling; the next key shows the caret.
         {"select all by key and by menu, then a key",
          3,
          {Key(Qt::Key_A, Qt::ControlModifier), Key(Qt::Key_Left), Key(Qt::Key_PageDown),
           MenuItem("select-all"), Type("x")}}});
}

TEST(LargeTextEdit, LessCommonKeysAreTheTextBoxs) {
    ExpectSameAfterEachAction(
        kMixedText,
        {{"selecting past the first and last rows",
          40,
          {Key(Qt::Key_Up, Qt::ShiftModifier, 5), Key(Qt::Key_Down, Qt::ShiftModifier, 30),
           Key(Qt::Key_Left)}},
         {"typing, then down: the caret keeps its new x",
          60,
          {Type("xyz"), Key(Qt::Key_Down), Key(Qt::Key_Down), Key(Qt::Key_Up)}},
         {"line ends typed with Shift and on the keypad",
          10,
          {Key(Qt::Key_Return, Qt::ShiftModifier), Key(Qt::Key_Enter, Qt::KeypadModifier),
           Key(Qt::Key_Z, Qt::ControlModifier)}},
         {"to the line's end with Ctrl+K",
          12,
          {Key(Qt::Key_K, Qt::ControlModifier), Key(Qt::Key_Left),
           Key(Qt::Key_K, Qt::ControlModifier), Key(Qt::Key_K, Qt::ControlModifier),
           Key(Qt::Key_Z, Qt::ControlModifier)}},
         {"Tab and typed control keys",
          5,
          {Key(Qt::Key_Tab), Key(Qt::Key_Backtab, Qt::ShiftModifier),
           Key(Qt::Key_Q, Qt::ControlModifier)}}});
}

}  // namespace
}  // namespace tintora

namespace tintora {
namespace {

TAction Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [=](QWidget* editor) {
        auto* area = static_cast<QAbstractScrollArea*>(editor);
        QTest::mouseClick(area->viewport(), Qt::LeftButton, modifiers, at);
    };
}

TAction DoubleClick(QPoint at) {
    return [=](QWidget* editor) {
        auto* area = static_cast<QAbstractScrollArea*>(editor);
        QTest::mouseDClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
}

TAction Drag(QPoint from, QPoint to) {
    return [=](QWidget* editor) {
        QWidget* viewport = static_cast<QAbstractScrollArea*>(editor)->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(viewport, (from + to) / 2);
        QTest::mouseMove(viewport, to);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, to);
    };
}

TAction Press(QPoint at) {
    return [=](QWidget* editor) {
        auto* area = static_cast<QAbstractScrollArea*>(editor);
        QTest::mousePress(area->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
}

TAction Release(QPoint at) {
    return [=](QWidget* editor) {
        auto* area = static_cast<QAbstractScrollArea*>(editor);
        QTest::mouseRelease(area->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    };
}

// The held mouse moved, inside the view or out of it; the cursor goes
// there too, as the timer that scrolls a drag reads it.
TAction MoveHeld(QPoint to) {
    return [=](QWidget* editor) {
        QWidget* viewport = static_cast<QAbstractScrollArea*>(editor)->viewport();
        QCursor::setPos(viewport->mapToGlobal(to));
        QTest::mouseMove(viewport, to);
    };
}

// Time passing while a drag is held outside the view: the editor's timer
// of at most 100 ms (the one that scrolls a drag; the caret's blink and the
// third click wait longer) fired at the intervals it asks for, so that
// both editors see the same time whatever the machine's speed.
TAction Hold(int milliseconds) {
    return [=](QWidget* editor) {
        for (int elapsed = 0; elapsed < milliseconds;) {
            const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(editor);
            const auto drag = std::find_if(timers.begin(), timers.end(),
                                           [](const auto& timer) { return timer.interval <= 100; });
            if (drag == timers.end()) return;
            elapsed += std::max(drag->interval, 1);
            QTimerEvent tick(drag->timerId);
            QApplication::sendEvent(editor, &tick);
        }
    };
}

TAction Wheel(int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    return [=](QWidget* editor) {
        QWidget* viewport = static_cast<QAbstractScrollArea*>(editor)->viewport();
        QWheelEvent wheel(QPointF(20, 20), viewport->mapToGlobal(QPointF(20, 20)), QPoint(),
                          QPoint(0, -120 * notches), Qt::NoButton, modifiers, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &wheel);
    };
}

TEST(LargeTextEdit, TheMouseSelectsAsInTheTextBox) {
    ExpectSameAfterEachAction(
        kMixedText,
        {{"clicks, Shift+clicks and clicks outside the text",
          0,
          {Click({40, 30}), Click({120, 60}, Qt::ShiftModifier), Click({2, 2}), Click({180, 190}),
           Click({60, 45}), Click({60, 10}, Qt::ShiftModifier)}},
         {"a drag, and a click inside its selection",
          0,
          {Drag({30, 8}, {90, 70}), Click({60, 40}), Drag({150, 60}, {10, 20})}},
         {"double clicks on words, punctuation and space, then a third click",
          0,
          {DoubleClick({40, 8}), DoubleClick({14, 34}), DoubleClick({60, 34}),
           DoubleClick({100, 60}), Click({100, 60})}},
         {"a word selection dragged on", 0, {DoubleClick({60, 60}), Drag({60, 60}, {150, 73})}}});
}

// The further outside the view a drag is held, the faster it scrolls; the
// selection follows the mouse, and beside the view nothing scrolls.
TEST(LargeTextEdit, ADragHeldOutsideScrollsAsInTheTextBox) {
    ExpectSameAfterEachAction(
        ManyLines(),
        {{"held below, further below, above, beside, then back inside",
          0,
          {Press({40, 100}), MoveHeld({40, 203}), Hold(100), Hold(250), MoveHeld({40, 260}),
           Hold(30), MoveHeld({40, -30}), Hold(100), MoveHeld({260, 100}), Hold(100),
           MoveHeld({40, 150}), Hold(100), Release({40, 150})}}});
}

// Lines of one row each: the box counts a line it has not laid out yet as
// one row, whatever it will wrap to, where the large editor counts its rows.
TEST(LargeTextEdit, TheWheelScrollsAsInTheTextBox) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += "line " + std::to_string(i) + "\n";
    ExpectSameAfterEachAction(text, {{"rows a notch, a page with Shift",
                                      0,
                                      {Wheel(1), Wheel(2), Wheel(-1), Wheel(1, Qt::ShiftModifier),
                                       Wheel(40), Wheel(-3, Qt::ControlModifier), Wheel(-100)}}});
}

}  // namespace
}  // namespace tintora

namespace tintora {
namespace {

struct TMenuItem {
    QString text;
    QString name;
    bool enabled;
    bool separator;
    friend bool operator==(const TMenuItem&, const TMenuItem&) = default;
};

std::ostream& operator<<(std::ostream& out, const TMenuItem& item) {
    return out << (item.separator ? "----"
                                  : item.text.toStdString() + " (" + item.name.toStdString() +
                                        (item.enabled ? ", enabled)" : ", disabled)"));
}

std::vector<TMenuItem> Items(QMenu* menu) {
    std::vector<TMenuItem> items;
    for (const QAction* action : menu->actions()) {
        items.push_back(
            {action->text(), action->objectName(), action->isEnabled(), action->isSeparator()});
    }
    delete menu;
    return items;
}

TEST(LargeTextEdit, ContextMenuIsTheTextBoxs) {
    const struct {
        const char* name;
        std::function<void(QWidget*)> before;
        QString clipboard;
    } cases[] = {
        {"nothing done", [](QWidget*) {}, "some text"},
        {"a selection, an edit to undo, an empty clipboard",
         [](QWidget* editor) {
             QTest::keyClicks(editor, "ab");
             QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
         },
         ""},
        {"undone, so redo",
         [](QWidget* editor) {
             QTest::keyClicks(editor, "ab");
             QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
         },
         "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoEditors editors(kMixedText);
        QApplication::clipboard()->setText(c.clipboard);
        c.before(&editors.plain);
        c.before(&editors.large);
        EXPECT_EQ(Items(editors.large.CreateContextMenu(nullptr)),
                  Items(editors.plain.createStandardContextMenu()));
    }
    // An empty text has nothing to select.
    TTwoEditors empty("");
    EXPECT_EQ(Items(empty.large.CreateContextMenu(nullptr)),
              Items(empty.plain.createStandardContextMenu()));
}

// Both editors drawn in the same state must be the same picture: the text
// where the box puts it, the selection with the line breaks it takes, the
// caret, at the top of the text and scrolled into a wrapped line.
TEST(LargeTextEdit, DrawsThePixelsTheTextBoxDraws) {
    const struct {
        const char* name;
        std::vector<TAction> actions;
        bool focused;
    } cases[] = {
        {"a selection over lines, without the focus",
         {Key(Qt::Key_Right, Qt::NoModifier, 3), Key(Qt::Key_Down, Qt::ShiftModifier, 4)},
         false},
        {"the caret and a selection, with the focus",
         {Key(Qt::Key_Down, Qt::NoModifier, 2), Key(Qt::Key_End, Qt::ShiftModifier)},
         true},
        {"the caret alone", {Key(Qt::Key_Down, Qt::NoModifier, 3), Key(Qt::Key_Right)}, true},
        {"scrolled into a wrapped line",
         {Key(Qt::Key_Down, Qt::NoModifier, 24), Key(Qt::Key_Up, Qt::NoModifier, 8)},
         false},
        {"at the end",
         {Key(Qt::Key_End, Qt::ControlModifier), Key(Qt::Key_Up, Qt::ShiftModifier, 2)},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoEditors editors(ManyLines());
        std::vector<QImage> pictures;
        for (QAbstractScrollArea* editor : {static_cast<QAbstractScrollArea*>(&editors.plain),
                                            static_cast<QAbstractScrollArea*>(&editors.large)}) {
            for (const TAction& action : c.actions) action(editor);
            if (c.focused) {
                editor->activateWindow();
                editor->setFocus();
                QApplication::processEvents();
                ASSERT_TRUE(editor->hasFocus());
                // A key the box takes turns its caret on.
                QTest::keyClick(editor, Qt::Key_Shift);
            } else {
                editor->clearFocus();
            }
            pictures.push_back(editor->viewport()->grab().toImage());
        }
        ASSERT_EQ(editors.large.Top().Line, static_cast<const TPlainBox&>(editors.plain).TopLine());
        EXPECT_TRUE(pictures[0] == pictures[1]);
    }
}

}  // namespace
}  // namespace tintora
