// The main window on Qt's offscreen platform: its controls, opening files,
// the analysis with its progress bar and Abort, and what other commands do
// while an analysis is running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/large_text_edit.h"
#include "app/main_window.h"
#include "app/memo_view.h"
#include "importer/image_importer.h"
#include "viewer/image_viewer.h"

namespace tintora {
namespace {

// Runs TmainFrm inside the test and checks its widgets, the memo's text and the tally.
// WindowFixture replaces AskFileName, ShowError and AskText with functions that use its own
// fields, so a test sets nextFile or typed before the window asks. Analyze puts a pixel map into
// the importer and calls DoAnalyze, which returns when the analysis is over but runs the event
// loop between rows. DuringFirstRow relies on that to act in the middle of it, and so has to be
// called first. Three of the WindowDialogs tests answer a real dialog from a timer.
constexpr TPixel kRed = 0xFFFF0000u;
constexpr TPixel kBlue = 0xFF0000FFu;
constexpr TPixel kGreen = 0xFF00FF00u;

const QString kTwoByTwoText = QStringLiteral(
    "Numer of distinct colours: 2\n"
    "\n"
    "(255, 0, 0): 3\n"
    "(0, 0, 255): 1\n");

// The map is moved into shared ownership, so a test can keep its own reference to a map that the
// importer holds.
TPixmapRef Map(TPixmap rows) { return std::make_shared<TPixmap>(std::move(rows)); }
TPixmapRef TwoByTwo() { return Map({{kRed, kRed}, {kBlue, kRed}}); }

// Runs once the analysis yields to the event loop after its first row.
void DuringFirstRow(QObject* context, std::function<void()> action) {
    // The context owns the timer, so one that never fires goes with the window.
    auto* once = new QTimer(context);
    once->setSingleShot(true);
    QObject::connect(once, &QTimer::timeout, context, std::move(action));
    // An interval of 0 fires the next time events are processed. Nothing between this call and the
    // analysis may process events, or the action runs too early.
    once->start(0);
}

// A 24-bit bottom-up bitmap, rows given top first, two pixels wide.
QByteArray TwoPixelWideBmp(const std::vector<std::vector<TPixel>>& rows) {
    const int height = static_cast<int>(rows.size());
    const int stride = 8;  // 2 x 3 bytes, padded to 4
    const int imageSize = stride * height;
    QByteArray data;
    // Written low byte first, as the bitmap format requires, whatever the byte order of the
    // machine.
    auto put16 = [&](std::uint16_t v) {
        data.append(static_cast<char>(v & 0xFF));
        data.append(static_cast<char>(v >> 8));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v & 0xFFFF));
        put16(static_cast<std::uint16_t>(v >> 16));
    };
    // Comes out as the bytes B and M, low byte first.
    put16(0x4D42);
    // The headers take 14 + 40 = 54 bytes, so a bitmap of one row is 54 + 8 = 62 bytes long.
    put32(static_cast<std::uint32_t>(54 + imageSize));
    put32(0);
    put32(54);
    put32(40);
    put32(2);
    // A positive height means that the rows are stored from the bottom up, which is why the loop
    // below runs backwards.
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(static_cast<std::uint32_t>(imageSize));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y) {
        for (const TPixel p : rows[static_cast<std::size_t>(y)]) {
            data.append(static_cast<char>(PixelBlue(p)));
            data.append(static_cast<char>(PixelGreen(p)));
            data.append(static_cast<char>(PixelRed(p)));
        }
        // Fills the six bytes of two pixels up to the stride of 8. A row of any other width would
        // no longer match the header.
        data.append(2, '\0');
    }
    return data;
}

// GoogleTest makes a new fixture for each test, so the buttons, the memo and the tally begin in
// their start-up state.
struct WindowFixture : ::testing::Test {
    TmainFrm w;
    QTemporaryDir dir;
    QString nextFile;  // what the file dialog answers; empty = cancelled
    std::vector<QString> errors;
    // initial is the text that the window offered, recorded before typed replaces it.
    struct Query {
        QString caption, prompt, initial;
    };
    std::vector<Query> queries;
    QString typed;  // what the colour query answers
    bool confirmQuery = true;

    WindowFixture() {
        // Without its folder every fixture written would be missing; say why
        // once rather than through each test's own odd failure.
        EXPECT_TRUE(dir.isValid())
            << "cannot create a temporary folder: " << dir.errorString().toStdString();
        w.AskFileName = [this] { return nextFile; };
        w.ShowError = [this](const QString& message) { errors.push_back(message); };
        // text goes in and out: it arrives with the window's suggestion and is overwritten only
        // when the query is confirmed, so cancelling leaves it as it was.
        w.AskText = [this](const QString& caption, const QString& prompt, QString& text) {
            queries.push_back({caption, prompt, text});
            if (confirmQuery) text = typed;
            return confirmQuery;
        };
    }

    // The file is closed when it goes out of scope, so its bytes are written out before the caller
    // opens the path.
    QString WriteFile(const QString& name, const QByteArray& bytes) {
        QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly))
            << "cannot write fixture " << path.toStdString();
        file.write(bytes);
        return path;
    }
    void Open(const QString& path) {
        nextFile = path;
        w.OpenNow();
    }
    // Nothing is loaded here, so the buttons end as in kAfterStart unless a file was opened
    // before.
    void Analyze(TPixmapRef map) {
        w.ImageImporter().Image = std::move(map);
        w.DoAnalyze();
    }
    QString Memo() const { return w.memo->Text(); }
    // The widgets that Tab visits, from the memo's view on show.
    std::vector<QWidget*> TabChain() const {
        QWidget* const start = w.memo->ActiveView();
        std::vector<QWidget*> chain;
        QWidget* next = start;
        // Qt's focus chain is a ring through the widgets of the window; those that Tab does not
        // stop at are skipped. Disabled buttons stay in the list, since only the focus policy is
        // looked at. The limit of 20 ends the walk if it never stops at the start again.
        do {
            chain.push_back(next);
            do next = next->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus));
        } while (next != start && chain.size() < 20);
        return chain;
    }
    std::vector<QWidget*> ExpectedTabChain() const {
        return {w.memo->ActiveView(), w.Button1, w.Button2, w.Button3, w.Button4};
    }
    // Open..., Analyze, Abort, Quick Colour Count...
    std::vector<bool> ButtonStates() const {
        return {w.Button1->isEnabled(), w.Button2->isEnabled(), w.Button3->isEnabled(),
                w.Button4->isEnabled()};
    }
};

// A load is what turns on Analyze and Quick Colour Count..., while Abort is on only during an
// analysis.
const std::vector<bool> kAfterStart = {true, false, false, false};
const std::vector<bool> kAfterLoad = {true, true, false, true};

TEST_F(WindowFixture, ControlsStandWhereTheFormPutsThem) {
    w.show();
    EXPECT_EQ(w.windowTitle(), "Tintora");
    EXPECT_EQ(w.size(), QSize(805, 520));
    EXPECT_EQ(w.font().family(), "Tahoma");
    EXPECT_EQ(w.font().pixelSize(), 11);
    EXPECT_EQ(w.memo->font().pixelSize(), 11);

    // The three parts fill the window exactly: 620 + 185 = 805 across and 485 + 35 = 520 down.
    EXPECT_EQ(w.ImageViewer1->geometry(), QRect(0, 0, 620, 485));
    EXPECT_EQ(w.memo->geometry(), QRect(620, 0, 185, 485));
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 485, 805, 35));
    EXPECT_EQ(w.Button1->geometry(), QRect(10, 5, 75, 25));
    EXPECT_EQ(w.Button2->geometry(), QRect(91, 5, 75, 25));
    EXPECT_EQ(w.ProgressBar1->geometry(), QRect(172, 9, 149, 17));
    EXPECT_EQ(w.Button3->geometry(), QRect(327, 6, 75, 25));
    EXPECT_EQ(w.Button4->geometry(), QRect(423, 6, 114, 25));
    for (QWidget* onPanel :
         std::vector<QWidget*>{w.Button1, w.Button2, w.ProgressBar1, w.Button3, w.Button4}) {
        EXPECT_EQ(onPanel->parentWidget(), w.Panel1);
    }

    EXPECT_EQ(w.Button1->text(), "Open...");
    EXPECT_EQ(w.Button2->text(), "Analyze");
    EXPECT_EQ(w.Button3->text(), "Abort");
    EXPECT_EQ(w.Button4->text(), "Quick Colour Count...");
    EXPECT_EQ(ButtonStates(), kAfterStart);

    EXPECT_TRUE(Memo().isEmpty());
    EXPECT_FALSE(w.memo->ShowsLargeText());
    EXPECT_FALSE(w.memo->Editor()->isReadOnly());
    EXPECT_EQ(w.memo->Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    for (QAbstractScrollArea* view :
         std::vector<QAbstractScrollArea*>{w.memo->Editor(), w.memo->LargeView()}) {
        EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
    EXPECT_EQ(w.ImageViewer1->Bitmap(), nullptr);

    // Tab order: the memo, then the panel's buttons left to right.
    EXPECT_EQ(w.focusWidget(), w.memo->Editor());
    EXPECT_EQ(TabChain(), ExpectedTabChain());
}

TEST_F(WindowFixture, ViewerTakesTheSpaceLeftWhenResized) {
    w.show();
    w.resize(1000, 700);
    QApplication::processEvents();
    // The memo keeps its width and the panel its height, so the viewer gets 1000 - 185 = 815 by
    // 700 - 35 = 665.
    EXPECT_EQ(w.ImageViewer1->geometry(), QRect(0, 0, 815, 665));
    EXPECT_EQ(w.memo->geometry(), QRect(815, 0, 185, 665));
    EXPECT_EQ(w.Panel1->geometry(), QRect(0, 665, 1000, 35));
    EXPECT_EQ(w.Button4->geometry(), QRect(423, 6, 114, 25));
    const QImage viewer = w.ImageViewer1->grab().toImage();
    EXPECT_EQ(viewer.size(), QSize(815, 665));
    EXPECT_EQ(viewer.pixel(0, 0), 0xFFFFFFFFu);
    // The last pixel lies in the space just gained, which has to be painted white as well.
    EXPECT_EQ(viewer.pixel(814, 664), 0xFFFFFFFFu);
}

// Shrunk as far as it goes, the window still shows every control whole.
TEST_F(WindowFixture, SmallestWindowShowsEveryControl) {
    w.show();
    // The last two sizes fall short in one direction only: 540 is below the smallest width of 547,
    // and 130 below the smallest height of 135.
    for (const QSize asked : {QSize(1, 1), QSize(185, 105), QSize(540, 520), QSize(805, 130)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(asked.width()).arg(asked.height()).toStdString());
        w.resize(asked);
        QApplication::processEvents();
        EXPECT_GE(w.width(), w.minimumWidth());
        EXPECT_GE(w.height(), w.minimumHeight());
        for (QWidget* control :
             std::vector<QWidget*>{w.ImageViewer1, w.memo, w.Panel1, w.Button1, w.Button2,
                                   w.ProgressBar1, w.Button3, w.Button4}) {
            SCOPED_TRACE(control->objectName().toStdString());
            EXPECT_GT(control->width(), 0);
            EXPECT_GT(control->height(), 0);
            // Inside its parent, and so (the panel spanning the window)
            // inside the window.
            EXPECT_TRUE(control->parentWidget()->rect().contains(control->geometry()));
            EXPECT_TRUE(
                w.rect().contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size())));
        }
        // The memo keeps room for a heading and a few lines.
        EXPECT_GE(w.memo->height(), 100);
    }
    w.resize(1, 1);
    QApplication::processEvents();
    // The memo's least height of 100 and the panel's 35 make 135. Button4 ends at 423 + 114 = 537,
    // inside the width of 547.
    EXPECT_EQ(w.size(), QSize(547, 135));
    EXPECT_EQ(w.Button4->geometry(), QRect(423, 6, 114, 25));
}

TEST_F(WindowFixture, AnalysisListsEveryColourWithItsCount) {
    struct Case {
        const char* name;
        TPixmap map;
        QString text;
        int blocks;
    };
    const std::vector<Case> cases = {
        // Every line added ends with a line end, so an empty line follows.
        {"two by two", {{kRed, kRed}, {kBlue, kRed}}, kTwoByTwoText, 5},
        {"one pixel", {{0xFF010203u}}, "Numer of distinct colours: 1\n\n(1, 2, 3): 1\n", 4},
        {"alpha ignored",
         {{0x00102030u, 0xFF102030u}},
         "Numer of distinct colours: 1\n\n(16, 32, 48): 2\n",
         4},
        {"empty map", {}, "Numer of distinct colours: 0\n\n", 3},
        {"rows of no pixels", {{}, {}, {}}, "Numer of distinct colours: 0\n\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Analyze(Map(c.map));
        EXPECT_EQ(Memo(), c.text);
        EXPECT_EQ(w.memo->LineCount(), static_cast<std::size_t>(c.blocks));
        EXPECT_FALSE(w.Button3->isEnabled());
        // The bar ends full (empty for a map of no rows, as a range of 0 to
        // 0 shows), and never as a busy indicator.
        EXPECT_LT(w.ProgressBar1->minimum(), w.ProgressBar1->maximum());
        if (c.map.empty()) {
            EXPECT_EQ(w.ProgressBar1->value(), 0);
        } else {
            EXPECT_EQ(w.ProgressBar1->value(), w.ProgressBar1->maximum());
            EXPECT_EQ(w.ProgressBar1->maximum(), static_cast<int>(c.map.size()));
        }
    }
    // The entry keeps the first pixel word met, alpha byte included.
    Analyze(Map({{0x00102030u, 0xFF102030u}}));
    ASSERT_EQ(w.LastTally().size(), 1u);
    EXPECT_EQ(w.LastTally()[0].Colour, 0x00102030u);
}

TEST_F(WindowFixture, SecondAnalysisGivesTheSameText) {
    Analyze(TwoByTwo());
    Analyze(w.ImageImporter().Image);
    EXPECT_EQ(Memo(), kTwoByTwoText);
    ASSERT_EQ(w.LastTally().size(), 2u);
    // Still 3 and not 6, as each analysis starts its tally afresh.
    EXPECT_EQ(w.LastTally()[0].Count, 3u);
}

TEST_F(WindowFixture, CaretStartsTheMemoAndTheMemoHasTheFocus) {
    w.show();
    // Text, a selection and the focus elsewhere come first, so that the checks below cannot pass
    // on the start-up state alone.
    w.memo->SetText(QStringLiteral("earlier text"));
    w.memo->SelectAll();
    w.Button1->setFocus();
    Analyze(TwoByTwo());
    EXPECT_EQ(w.memo->Editor()->textCursor().position(), 0);
    EXPECT_FALSE(w.memo->Editor()->textCursor().hasSelection());
    EXPECT_EQ(w.focusWidget(), w.memo->Editor());
}

// Rows of 1000 pixels, each pixel a colour of its own.
TPixmapRef DistinctColours(int rows) {
    TPixmap map(static_cast<std::size_t>(rows), TPixelRow(1000));
    // Counts up from black across all rows. With 1000 pixels a row, 16,777 rows still fit into the
    // 24 bits of colour; one more would wrap and repeat colours.
    TPixel next = 0xFF000000u;
    for (const TPixelRowRef row : map) {
        for (TPixel& pixel : row) pixel = next++;
    }
    return Map(std::move(map));
}

QString DistinctColoursText(int colours) {
    QString text = "Numer of distinct colours: " + QString::number(colours) + "\n";
    for (int i = 0; i < colours; ++i) {
        text += QString::asprintf("\n(%d, %d, %d): 1", (i >> 16) & 0xFF, (i >> 8) & 0xFF, i & 0xFF);
    }
    return text + "\n";
}

QByteArray ToolOutput(const QString& path) {
    QProcess tool;
    tool.start(QStringLiteral(TINTORA_CLI), {QStringLiteral("analyze"), path});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return tool.readAllStandardOutput();
}

// The memo's text after Analyze, and the text a copy of all of it hands the
// clipboard, are the command-line tool's output byte for byte, its last
// line end included: in the plain box and in the long-text editor.
TEST_F(WindowFixture, MemoAndCopiedTextAreTheToolsOutput) {
    w.show();
    std::vector<std::vector<TPixel>> manyColours(12000);
    for (std::size_t y = 0; y < manyColours.size(); ++y) {
        const auto i = static_cast<TPixel>(2 * y);
        manyColours[y] = {0xFF000000u | (i * 0x9E3779u & 0xFFFFFF),
                          0xFF000000u | ((i + 1) * 0x9E3779u & 0xFFFFFF)};
    }
    const struct {
        const char* name;
        QString file;
        bool large;
    } cases[] = {
        {"a few colours", WriteFile("few.bmp", TwoPixelWideBmp({{kRed, kBlue}, {kRed, kGreen}})),
         false},
        {"24,000 colours", WriteFile("many.bmp", TwoPixelWideBmp(manyColours)), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray expected = ToolOutput(c.file);
        ASSERT_TRUE(expected.endsWith('\n'));
        Open(c.file);
        w.Button2->click();
        ASSERT_EQ(w.memo->ShowsLargeText(), c.large);
        EXPECT_TRUE(Memo().toUtf8() == expected);
        QApplication::clipboard()->setText("old");
        QTest::keyClick(w.memo->ActiveView(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w.memo->ActiveView(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* copied = QApplication::clipboard()->mimeData();
        ASSERT_NE(copied, nullptr);
        EXPECT_TRUE(copied->data("text/plain") == expected);
    }
}

// Tab and Shift+Tab leave either memo view for the next or previous
// control, and the memo's text does not change.
TEST_F(WindowFixture, TabMovesTheFocusOutOfTheMemoInEitherView) {
    w.show();
    // After a load, Open..., Analyze and Quick Colour Count... are enabled,
    // so forward and backward lead to different buttons.
    Open(WriteFile("two.bmp", TwoPixelWideBmp({{kRed, kBlue}})));
    const struct {
        const char* name;
        int rows;  // of 1000 distinct colours
        bool large;
    } cases[] = {{"editable box", 1, false}, {"long-text editor", 30, true}};
    for (const auto& c : cases) {
        Analyze(DistinctColours(c.rows));
        ASSERT_EQ(w.memo->ShowsLargeText(), c.large) << c.name;
        ASSERT_EQ(ButtonStates(), kAfterLoad) << c.name;
        const QString text = Memo();
        QWidget* const view = w.memo->ActiveView();
        ASSERT_EQ(w.focusWidget(), view) << c.name;

        QTest::keyClick(view, Qt::Key_Tab);
        EXPECT_EQ(w.focusWidget(), w.Button1) << c.name;
        QTest::keyClick(w.Button1, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(w.focusWidget(), view) << c.name;
        QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(w.focusWidget(), w.Button4) << c.name;
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(w.focusWidget(), w.Button4) << c.name;
        EXPECT_EQ(Memo(), text) << c.name;
    }
}

TEST_F(WindowFixture, ListingOfHundredsOfThousandsOfLinesIsShownWhole) {
    w.show();
    const QString expected = DistinctColoursText(300000);
    Analyze(DistinctColours(300));
    EXPECT_TRUE(w.memo->ShowsLargeText());
    EXPECT_EQ(w.memo->LineCount(), 300003u);
    EXPECT_EQ(Memo(), expected);

    // Leave the view edited, scrolled down with lines selected and the
    // focus on a button; the next analysis starts again at the top, with
    // nothing to undo.
    TLargeTextEdit* view = w.memo->LargeView();
    view->SetCaret({200000, 3});
    QTest::keyClicks(view, "typed");
    view->SetCaret({250000, 0}, true);
    ASSERT_GT(view->TopLine(), 0u);
    w.Button1->setFocus();
    Analyze(w.ImageImporter().Image);
    EXPECT_EQ(Memo(), expected);
    EXPECT_EQ(view->TopLine(), 0u);
    EXPECT_EQ(view->Caret(), TTextPosition{});
    EXPECT_FALSE(view->HasSelection());
    EXPECT_FALSE(view->CanUndo());
    EXPECT_EQ(w.focusWidget(), view);
    EXPECT_EQ(TabChain(), ExpectedTabChain());

    // A short text goes back to the editable box, and the focus with it.
    typed = "#000001";
    w.DoQCC();
    EXPECT_EQ(Memo(), "Count of #000001: 1");
    EXPECT_FALSE(w.memo->ShowsLargeText());
    EXPECT_FALSE(w.memo->Editor()->isReadOnly());
    EXPECT_EQ(w.focusWidget(), w.memo->Editor());
}

// The first row of pixels holding text (darker than mid-grey), or -1.
int FirstInkRow(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) return y;
        }
    }
    return -1;
}

// From about ten million colours on (with the usual fonts), the heading is
// wider than the memo; the long-text editor must wrap it, and every line, as the plain box does,
// and put its first line where the box puts it. Each listing's first screen is compared, pixel for
// pixel, with the same lines shown by the box.
TEST_F(WindowFixture, LongTextEditorShowsEachLineWholeWhereTheBoxWould) {
    w.show();
    for (const std::size_t colours : {9'999'999u, 10'000'000u, 16'777'216u}) {
        SCOPED_TRACE(colours);
        auto tally = std::make_shared<std::vector<TColourCount>>(colours, TColourCount(kRed, 1));
        // The widest colour lines there are.
        (*tally)[0] = TColourCount(0xFFFFFFFFu, 4294967295u);
        (*tally)[1] = TColourCount(0xFFFEFEFEu, 4294967294u);
        w.memo->SetListing(tally);
        ASSERT_TRUE(w.memo->ShowsLargeText());
        TLargeTextEdit* const list = w.memo->LargeView();
        EXPECT_EQ(list->Line(0), "Numer of distinct colours: " + QString::number(colours));
        // Neither view draws its caret or outline without the focus.
        w.Button1->setFocus();
        const QImage listed = list->viewport()->grab().toImage();
        const int headingHeight = list->LineRect(0).height();
        const int rowHeight = list->LineRect(2).height();

        QStringList firstScreen;
        for (std::size_t line = 0; line < 60; ++line) firstScreen << list->Line(line);
        w.memo->SetText(firstScreen.join('\n'));
        ASSERT_FALSE(w.memo->ShowsLargeText());
        w.Button1->setFocus();
        const QImage edited = w.memo->Editor()->viewport()->grab().toImage();

        // As many rows for the heading as the editor gives it with this font.
        const QTextBlock heading = w.memo->Editor()->document()->firstBlock();
        ASSERT_NE(heading.layout(), nullptr);
        EXPECT_EQ(headingHeight, heading.layout()->lineCount() * rowHeight);

        ASSERT_EQ(listed.size(), edited.size());
        EXPECT_EQ(FirstInkRow(listed), FirstInkRow(edited));
        EXPECT_GT(FirstInkRow(listed), 0);
        EXPECT_TRUE(listed == edited);
    }
}

TEST_F(WindowFixture, AbortAfterALargeListingShowsAborted) {
    Analyze(DistinctColours(30));
    ASSERT_TRUE(w.memo->ShowsLargeText());
    // Set up before the analysis starts; the click then comes from within it. The large listing
    // must give way to the one line in the editable box even though the run ends early.
    DuringFirstRow(&w, [&] { w.Button3->click(); });
    Analyze(w.ImageImporter().Image);
    EXPECT_EQ(Memo(), "Aborted");
    EXPECT_EQ(w.memo->LineCount(), 1u);
    EXPECT_FALSE(w.memo->ShowsLargeText());
}

TEST_F(WindowFixture, AbortIsEnabledOnlyWhileTheAnalysisRuns) {
    std::vector<bool> during;
    bool running = false;
    DuringFirstRow(&w, [&] {
        during = ButtonStates();
        running = w.AnalysisRunning();
    });
    Analyze(TwoByTwo());
    // In the order of ButtonStates: Open... stays on during the run, Abort comes on, and the other
    // two go off.
    EXPECT_EQ(during, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(running);
    // The map was never loaded from a file, so Analyze and Quick Colour Count... do not come on
    // after the run.
    EXPECT_EQ(ButtonStates(), kAfterStart);
    EXPECT_FALSE(w.AnalysisRunning());
}

TEST_F(WindowFixture, AbortAfterTheFirstRowShowsAborted) {
    DuringFirstRow(&w, [&] { w.Button3->click(); });
    // Only the first row is counted before the click arrives, so the tally holds its two reds and
    // neither blue nor green.
    Analyze(Map({{kRed, kRed}, {kBlue, kGreen}, {kGreen, kGreen}}));
    EXPECT_EQ(Memo(), "Aborted");
    EXPECT_EQ(w.memo->LineCount(), 1u);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_FALSE(w.Button3->isEnabled());
    // The tally keeps what was counted before the abort.
    ASSERT_EQ(w.LastTally().size(), 1u);
    EXPECT_EQ(w.LastTally()[0].Count, 2u);
}

TEST_F(WindowFixture, AbortDuringTheLastRowStillShowsAborted) {
    DuringFirstRow(&w, [&] { w.Button3->click(); });
    // With a single row all counting is done when Abort is handled. The tally has both colours,
    // yet the listing is withheld.
    Analyze(Map({{kRed, kBlue}}));
    EXPECT_EQ(Memo(), "Aborted");
    EXPECT_EQ(w.LastTally().size(), 2u);
}

TEST_F(WindowFixture, ClosingTheWindowStopsTheAnalysisWithinARow) {
    w.show();
    DuringFirstRow(&w, [&] { w.close(); });
    Analyze(Map(TPixmap(50, TPixelRow(4, kRed))));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.AnalysisRunning());
    EXPECT_EQ(w.ProgressBar1->value(), 1);
    EXPECT_EQ(Memo(), "Aborted");
    // A window that closes builds no tally it will not show.
    EXPECT_TRUE(w.LastTally().empty());
}

// After the last row, while the tally is built, the window still answers:
// an Abort clicked then is honoured as an Abort of the last row, and a
// close stops the building.
TEST_F(WindowFixture, AbortOrCloseWhileTheTallyIsBuiltAreHonoured) {
    // Queued from the last row's events, so that they come after the walk.
    auto afterTheWalk = [this](std::function<void()> action) {
        DuringFirstRow(&w, [this, action] { QTimer::singleShot(0, &w, action); });
    };
    w.show();
    bool abortEnabled = false;
    afterTheWalk([&] {
        abortEnabled = w.Button3->isEnabled();
        QTest::keyClick(w.Button3, Qt::Key_Space);
    });
    Analyze(Map({{kRed, kBlue, kRed}}));
    EXPECT_TRUE(abortEnabled);
    EXPECT_EQ(Memo(), "Aborted");
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_EQ(w.LastTally().size(), 2u);  // every row was counted

    afterTheWalk([&] { w.close(); });
    Analyze(Map({{kRed, kBlue, kGreen}}));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.AnalysisRunning());
    EXPECT_EQ(Memo(), "Aborted");
}

// The bar is full and Abort still enabled while the listing goes into the
// memo; a click made then reaches the window only once that is done, and
// is an Abort of the last row all the same.
TEST_F(WindowFixture, AbortClickedWhileTheListingGoesInIsHonoured) {
    w.show();
    bool clicked = false;
    bool barFull = false;
    const QMetaObject::Connection clickMeanwhile =
        QObject::connect(w.memo->Editor(), &QPlainTextEdit::textChanged, &w, [&] {
            if (std::exchange(clicked, true)) return;
            barFull = w.ProgressBar1->value() == w.ProgressBar1->maximum();
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QCoreApplication::postEvent(
                    w.Button3, new QKeyEvent(type, Qt::Key_Space, Qt::NoModifier, " "));
            }
        });
    Analyze(TwoByTwo());
    QObject::disconnect(clickMeanwhile);
    QApplication::processEvents();
    EXPECT_TRUE(barFull);
    EXPECT_EQ(Memo(), "Aborted");
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    EXPECT_FALSE(w.Button3->isEnabled());
    EXPECT_EQ(w.LastTally().size(), 2u);
}

// Enter presses the focused button, as Space does; on the keypad too.
TEST_F(WindowFixture, EnterPressesTheFocusedButton) {
    w.show();
    w.activateWindow();
    int opened = 0;
    w.AskFileName = [&] {
        ++opened;
        return std::exchange(nextFile, QString());
    };
    const QString file = WriteFile("two.bmp", TwoPixelWideBmp({{kRed, kBlue}}));
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                         std::pair{Qt::Key_Enter, Qt::KeypadModifier}}) {
        SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "keypad Enter");
        opened = 0;
        queries.clear();
        w.Button1->setFocus();
        QTest::keyClick(w.Button1, key, modifiers);
        EXPECT_EQ(opened, 1);  // cancelled

        Open(file);
        ASSERT_EQ(ButtonStates(), kAfterLoad);
        w.memo->SetText(QStringLiteral("before"));
        w.Button2->setFocus();
        QTest::keyClick(w.Button2, key, modifiers);
        EXPECT_EQ(Memo(), "Numer of distinct colours: 2\n\n(255, 0, 0): 1\n(0, 0, 255): 1\n");

        // Abort, focused while the analysis runs.
        DuringFirstRow(&w, [&] {
            w.Button3->setFocus();
            QTest::keyClick(w.Button3, key, modifiers);
        });
        Analyze(Map({{kRed}, {kBlue}, {kGreen}}));
        EXPECT_EQ(Memo(), "Aborted");

        typed = "#FF0000";
        w.Button4->setFocus();
        QTest::keyClick(w.Button4, key, modifiers);
        ASSERT_EQ(queries.size(), 1u);
        EXPECT_EQ(Memo(), "Count of #FF0000: 1");
    }
    // Held down, Enter presses once; with Ctrl or Shift, not at all.
    opened = 0;
    nextFile.clear();
    w.Button1->setFocus();
    QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(w.Button1, &repeated);
    QTest::keyClick(w.Button1, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(w.Button1, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(opened, 0);
    QTest::keyClick(w.Button1, Qt::Key_Space);
    EXPECT_EQ(opened, 1);
}

TEST_F(WindowFixture, AnalyzeClickedDuringAnAnalysisIsIgnored) {
    w.memo->SetText(QStringLiteral("before"));
    bool stillRunning = false;
    QString memoAfterNested;
    DuringFirstRow(&w, [&] {
        w.DoAnalyze();
        w.DoAnalyze();
        stillRunning = w.AnalysisRunning() && w.Button3->isEnabled();
        memoAfterNested = Memo();
    });
    Analyze(Map({{kRed, kRed}, {kBlue, kRed}, {kGreen, kBlue}}));
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(memoAfterNested, "before");
    EXPECT_EQ(Memo(),
              "Numer of distinct colours: 3\n\n(255, 0, 0): 3\n(0, 0, 255): 2\n(0, 255, 0): 1\n");
    EXPECT_EQ(w.ProgressBar1->value(), 3);
}

TEST_F(WindowFixture, OpenDuringAnAnalysisLeavesTheWalkedMapIntact) {
    const QString file = WriteFile("small.bmp", TwoPixelWideBmp({{kGreen, kGreen}}));
    const TPixmapRef walked = Map({{kRed, kRed}, {kBlue, kRed}, {kGreen, kBlue}, {kRed, kRed}});
    const std::weak_ptr<TPixmap> watch = walked;
    TPixmap* replacedBy = nullptr;
    DuringFirstRow(&w, [&] {
        Open(file);
        replacedBy = w.ImageImporter().Image.get();
        // And a map that the importer no longer holds at all.
        w.ImageImporter().Image = Map({});
    });
    w.ImageImporter().Image = walked;
    const TPixmap* before = walked.get();
    w.DoAnalyze();
    EXPECT_NE(replacedBy, before);
    EXPECT_EQ(Memo(),
              "Numer of distinct colours: 3\n\n(255, 0, 0): 5\n(0, 0, 255): 2\n(0, 255, 0): 1\n");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ButtonStates(), kAfterLoad);
}

TEST_F(WindowFixture, QuickCountDuringAnAnalysisReadsTheCurrentMap) {
    typed = "#0000FF";
    QString countShown;
    DuringFirstRow(&w, [&] {
        w.ImageImporter().Image = Map({{kBlue, kBlue, kBlue}});
        // Called directly, as its button is off during an analysis. It finds the three blues of
        // the map just put in, where the one being walked has a single blue.
        w.DoQCC();
        countShown = Memo();
    });
    Analyze(TwoByTwo());
    EXPECT_EQ(countShown, "Count of #0000FF: 3");
    // The outer analysis goes on with its own map and replaces the count with its listing when it
    // ends.
    EXPECT_EQ(Memo(), kTwoByTwoText);
}

TEST_F(WindowFixture, QuickCountReadsTheTypedTextAsRRGGBB) {
    // Three reds (one with alpha 0), one blue, and a few other colours that
    // odd texts end up looking for.
    w.ImageImporter().Image = Map({
        {kRed, kRed, 0x00FF0000u, kBlue},
        {0xFF000F80u, 0xFFF00000u, 0xFFF00000u, 0xFF000000u},
        {0xFFFF8000u, 0xFFFF8000u, 0xFFFF8000u, 0xFFFF8000u},
        {0xFF000000u, 0xFF000000u, 0x00000000u, 0xFF000000u},
    });
    struct Case {
        QString text;
        int count;
    };
    // The counts show how the text is read. #12FF8000 finds FF8000, its last six characters, and
    // #F80 finds 000F80. A space at the end shifts the places by one, so #FF0000 with a space
    // finds the two pixels of F00000 and not the three reds. Empty text and xyz find black, of
    // which there are five, one with alpha 0.
    const std::vector<Case> cases = {
        {"#FF0000", 3},
        {"FF0000", 3},
        {"#ff0000", 3},
        {"#F80", 1},
        {"#FF0000 ", 2},
        {"#12FF8000", 4},
        {"", 5},
        {"xyz", 5},
        // One character, one place, even outside ASCII.
        {QString::fromUtf8("#FF0000\xC3\xA9"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        typed = c.text;
        w.DoQCC();
        EXPECT_EQ(Memo(), "Count of " + c.text + ": " + QString::number(c.count));
    }
    ASSERT_EQ(queries.size(), cases.size());
    for (const Query& q : queries) {
        EXPECT_EQ(q.caption, "Enter hexadecimal colour");
        EXPECT_EQ(q.prompt, "Please enter hexadecimal representation of colour to count.");
        // The suggestion stays black each time and does not become the text typed last.
        EXPECT_EQ(q.initial, "#000000");
    }
}

TEST_F(WindowFixture, QuickCountCancelledOrOnAnEmptyMap) {
    w.memo->SetText(QStringLiteral("kept"));
    confirmQuery = false;
    w.DoQCC();
    EXPECT_EQ(Memo(), "kept");
    confirmQuery = true;
    typed = "#FF0000";
    w.DoQCC();
    // No map has been given to this window, and the count is then 0 rather than an error.
    EXPECT_EQ(Memo(), "Count of #FF0000: 0");
    EXPECT_EQ(queries.size(), 2u);
}

TEST_F(WindowFixture, RefusedLoadsChangeNothingAndShowNothing) {
    const QString notBitmap = WriteFile("photo.jpeg", "not an image");
    const QString noDot = WriteFile("README", "text");
    const QString badBmp = WriteFile("bad.bmp", "XX not a bitmap at all, but long enough to read");
    // These are a cancelled dialog, a foreign extension, a name without one, and a .bmp whose
    // first bytes are not BM. All are refused silently, unlike a file that cannot be opened.
    for (const QString& path : {QString(), notBitmap, noDot, badBmp}) {
        SCOPED_TRACE(path.toStdString());
        Open(path);
        EXPECT_EQ(ButtonStates(), kAfterStart);
        EXPECT_TRUE(errors.empty());
        EXPECT_TRUE(Memo().isEmpty());
    }
}

TEST_F(WindowFixture, FileThatCannotBeOpenedIsReportedAndChangesNothing) {
    const QString missing = dir.filePath("missing.bmp");
    Open(missing);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].contains("missing.bmp")) << errors[0].toStdString();
    EXPECT_EQ(ButtonStates(), kAfterStart);
    EXPECT_TRUE(Memo().isEmpty());
}

TEST_F(WindowFixture, LoadEnablesAnalyzeAndQuickCountAndTouchesNothingElse) {
    w.memo->SetText(QStringLiteral("before"));
    // A mark that a load must leave alone.
    w.ProgressBar1->setValue(40);
    Open(WriteFile("two.bmp", TwoPixelWideBmp({{kRed, kRed}, {kBlue, kRed}})));
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(ButtonStates(), kAfterLoad);
    EXPECT_EQ(Memo(), "before");
    EXPECT_EQ(w.ProgressBar1->value(), 40);
    // Loading fills the importer only; the viewer is not given the picture.
    EXPECT_EQ(w.ImageViewer1->Bitmap(), nullptr);

    // A later refused load keeps the buttons and the map it had.
    const TPixmap* loaded = w.ImageImporter().Image.get();
    Open(WriteFile("other.gif", "GIF89a"));
    EXPECT_EQ(ButtonStates(), kAfterLoad);
    EXPECT_EQ(w.ImageImporter().Image.get(), loaded);

    // Uses the button itself, because click() does nothing on a disabled one: the listing proves
    // that the load turned it on.
    w.Button2->click();
    EXPECT_EQ(Memo(), kTwoByTwoText);
}

// The real dialogs, answered as soon as they show.
void Dismiss(QWidget* unexpected) {
    ADD_FAILURE() << "unexpected dialog " << unexpected->metaObject()->className();
    // The dialog has to be closed even though the test has failed, or its modal loop would go on
    // and the test would hang.
    if (auto* dialog = qobject_cast<QDialog*>(unexpected)) dialog->reject();
}

// A modal dialog holds up its caller in an event loop of its own, so the answer has to come from a
// timer started beforehand. It looks every 10 ms and answers the first modal widget it finds,
// once.
void WhenModalShows(QObject* owner, std::function<void(QWidget*)> answer) {
    auto* poll = new QTimer(owner);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, answer = std::move(answer)] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before answering, so that events processed during the answer cannot call it
            // a second time.
            poll->stop();
            // Deleting the timer here and now would destroy this lambda, and the answer it holds,
            // while it runs; deleteLater waits until control is back in the event loop.
            poll->deleteLater();
            answer(modal);
        }
    });
    poll->start();
}

TEST(WindowDialogs, OpenShowsTheBitmapFilterAndCancelChangesNothing) {
    TmainFrm w;
    QString title;
    QStringList filters;
    WhenModalShows(&w, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (dialog == nullptr) return Dismiss(modal);
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    // The checks below count on the click returning only after the dialog has been closed.
    w.Button1->click();
    EXPECT_EQ(title, "Open Bitmap");
    EXPECT_EQ(filters, QStringList{"Windows Bitmaps (*.bmp)"});
    EXPECT_FALSE(w.Button2->isEnabled());
}

TEST(WindowDialogs, QuickCountAsksWithCaptionPromptAndBlack) {
    TmainFrm w;
    w.ImageImporter().Image = TwoByTwo();
    QString title, label, initial;
    WhenModalShows(&w, [&](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        if (dialog == nullptr) return Dismiss(modal);
        title = dialog->windowTitle();
        label = dialog->labelText();
        initial = dialog->textValue();
        // Typed in lower case: the memo repeats the text as typed, while the count finds the three
        // reds.
        dialog->setTextValue("#ff0000");
        dialog->accept();
    });
    w.DoQCC();
    EXPECT_EQ(title, "Enter hexadecimal colour");
    EXPECT_EQ(label, "Please enter hexadecimal representation of colour to count.");
    EXPECT_EQ(initial, "#000000");
    EXPECT_EQ(w.memo->Text(), "Count of #ff0000: 3");
}

TEST(WindowDialogs, ErrorsShowUnderTheApplicationTitle) {
    TmainFrm w;
    QTemporaryDir dir;
    // Nothing is ever written to this folder, so opening the file fails and the real message box
    // comes up.
    w.AskFileName = [&dir] { return dir.filePath("gone.bmp"); };
    QString title, text;
    WhenModalShows(&w, [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr) return Dismiss(modal);
        title = box->windowTitle();
        text = box->text();
        box->done(QMessageBox::Ok);
    });
    w.OpenNow();
    EXPECT_EQ(title, "Bitmap Tintora");
    EXPECT_TRUE(text.contains("gone.bmp")) << text.toStdString();
    EXPECT_FALSE(w.Button2->isEnabled());
}

TEST(WindowDialogs, RunningOutOfMemoryIsShownAsSuch) {
    TmainFrm w;
    QStringList shown;
    w.ShowError = [&shown](const QString& message) { shown << message; };
    // Thrown from inside OpenNow, which has to catch it and turn it into a message. The return
    // type is spelled out because a body that only throws would be taken to return void.
    w.AskFileName = []() -> QString { throw std::bad_alloc(); };
    w.OpenNow();
    EXPECT_EQ(shown, QStringList{"Out of memory"});
}

}  // namespace
}  // namespace tintora
