#include "app/main_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "analysis/row_walk_tally.h"
#include "app/memo_view.h"
#include "app/push_button.h"
#include "app/while_answering.h"
#include "common/value_conversions.h"
#include "importer/image_importer.h"
#include "platform/exceptions.h"
#include "viewer/image_viewer.h"

namespace tintora {

namespace {

constexpr int kClientWidth = 805;
constexpr int kClientHeight = 520;
constexpr int kMemoWidth = 185;
constexpr int kPanelHeight = 35;
// The window shrinks no further than shows every control whole: the panel
// as wide as its last button reaches plus the margin left of its first,
// and above the panel room for the memo's first lines.
constexpr int kPanelMargin = 10;
constexpr int kPanelControlsRight = 423 + 114;  // Quick Colour Count...'s right edge
constexpr int kMinimumClientWidth = kPanelControlsRight + kPanelMargin;
constexpr int kMinimumClientHeight = kPanelHeight + 100;
// Tahoma at a height of -11 at 96 dots per inch: 11 pixels of character height.
constexpr int kFontPixelSize = 11;

QPushButton* MakeButton(QWidget* panel, const char* caption, int left, int top, int width,
                        int height, bool enabled) {
    auto* button = new TPushButton(QString::fromUtf8(caption), panel);
    button->setGeometry(left, top, width, height);
    button->setEnabled(enabled);
    return button;
}

QString DefaultAskFileName(QWidget* owner) {
    // One filter entry, so only .bmp files are listed; a name with another
    // extension, or of a file that does not exist, can still be typed in and
    // goes to the importer unchanged.
    QFileDialog dialog(owner, QStringLiteral("Open Bitmap"), QString(),
                       QStringLiteral("Windows Bitmaps (*.bmp)"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool DefaultAskText(QWidget* owner, const QString& caption, const QString& prompt, QString& text) {
    bool confirmed = false;
    const QString entered =
        QInputDialog::getText(owner, caption, prompt, QLineEdit::Normal, text, &confirmed);
    if (confirmed) text = entered;
    return confirmed;
}

}  // namespace

TmainFrm::TmainFrm(QWidget* parent) : QWidget(parent) {
    AskFileName = [this] { return DefaultAskFileName(this); };
    AskText = [this](const QString& caption, const QString& prompt, QString& text) {
        return DefaultAskText(this, caption, prompt, text);
    };
    ShowError = [this](const QString& message) {
        QMessageBox::critical(this, QString::fromUtf8(kApplicationTitle), message);
    };
    CreateControls();
    FormCreate();
}

TmainFrm::~TmainFrm() = default;

void TmainFrm::CreateControls() {
    setWindowTitle(QStringLiteral("Tintora"));
    // Where Tahoma is missing, a narrow face keeps the captions inside their
    // buttons; the usual fallback is too wide for "Quick Colour Count...".
    QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                          QStringLiteral("Liberation Sans Narrow"),
                                                          QStringLiteral("Liberation Sans")});
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(kFontPixelSize);
    setFont(font);

    ImageViewer1 = new TImageViewer(this);
    ImageViewer1->setObjectName(QStringLiteral("ImageViewer1"));

    // Starts empty and editable; no scroll bars, the editor wraps words.
    memo = new TResultMemo(this);
    memo->setObjectName(QStringLiteral("memo"));
    memo->setFixedWidth(kMemoWidth);
    memo->SetErrorShower([this](const QString& message) { ShowError(message); });

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kPanelHeight);

    Button1 = MakeButton(Panel1, "Open...", kPanelMargin, 5, 75, 25, true);
    Button2 = MakeButton(Panel1, "Analyze", 91, 5, 75, 25, false);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setGeometry(172, 9, 149, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Button3 = MakeButton(Panel1, "Abort", 327, 6, 75, 25, false);
    Button4 = MakeButton(Panel1, "Quick Colour Count...", 423, 6, 114, 25, false);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    Button3->setObjectName(QStringLiteral("Button3"));
    Button4->setObjectName(QStringLiteral("Button4"));

    // The memo keeps its width on the right and the panel its height at the
    // bottom; the viewer takes whatever is left.
    auto* upper = new QHBoxLayout;
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(0);
    upper->addWidget(ImageViewer1, 1);
    upper->addWidget(memo);
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addLayout(upper, 1);
    whole->addWidget(Panel1);
    setMinimumSize(kMinimumClientWidth, kMinimumClientHeight);
    move(0, 0);
    resize(kClientWidth, kClientHeight);

    setTabOrder(memo, Button1);
    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, Button4);
    memo->setFocus();

    connect(Button1, &QPushButton::clicked, this, &TmainFrm::OpenNow);
    connect(Button2, &QPushButton::clicked, this, &TmainFrm::DoAnalyze);
    connect(Button3, &QPushButton::clicked, this, &TmainFrm::DoAbortNow);
    connect(Button4, &QPushButton::clicked, this, &TmainFrm::DoQCC);
}

void TmainFrm::FormCreate() {
    Importer = std::make_unique<TSelvaneImageImporter>();
    AbortRequested = false;
}

void TmainFrm::Guarded(const std::function<void()>& handler) {
    // Nothing may leave a handler into Qt's event loop.
    try {
        handler();
    } catch (const EAbort&) {
        // A refused question ends the action without a word.
    } catch (const std::bad_alloc&) {
        ShowError(QStringLiteral("Out of memory"));
    } catch (const std::exception& error) {
        ShowError(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unknown error"));
    }
}

void TmainFrm::OpenNow() {
    Guarded([this] {
        const QString path = AskFileName();
        if (path.isEmpty()) return;
        Importer->LoadImage(path.toStdString());
        Button2->setEnabled(true);
        Button4->setEnabled(true);
    });
}

void TmainFrm::DoAnalyze() {
    Guarded([this] { Analyze(); });
}

void TmainFrm::Analyze() {
    // A second Analyze clicked while one runs would share the abort flag and
    // the tally with it; it is ignored instead.
    if (Analysing) return;
    struct RunningAnalysis {
        TmainFrm& form;
        explicit RunningAnalysis(TmainFrm& f) : form(f) { form.Analysing = true; }
        ~RunningAnalysis() {
            form.Analysing = false;
            form.Button3->setEnabled(false);
        }
    } running(*this);

    AbortRequested = false;
    StopTally = false;
    Button3->setEnabled(true);

    // The walk holds its own reference: an Open... during the walk replaces
    // the importer's map but cannot free or shrink the one walked here.
    const TPixmapRef map = Importer->Image;
    std::int32_t Height = 0;
    std::int32_t Width = 0;
    GetPixmapSize(*map, Height, Width);

    // A range of 0 to 0 would turn the bar into a busy indicator; an empty
    // map gets a range of one step that stays empty, as a 0 to 0 bar looks.
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(std::max(Height, 1));
    ProgressBar1->setValue(0);

    // The memo may still list the old tally: it keeps it until replaced.
    ColourTally = std::make_shared<const std::vector<TColourCount>>();
    // Each row is walked for its first sightings here; its pixels are
    // counted with the others after the last row, on both cores.
    TRowWalkTally tally(*map);
    bool aborted = false;
    for (std::int32_t y = 0; y < Height && !aborted; ++y) {
        tally.WalkRow();
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        QCoreApplication::processEvents();
        aborted = AbortRequested;
    }
    if (!aborted) ProgressBar1->setValue(Height);
    const auto showAborted = [this] { memo->SetText(QStringLiteral("Aborted")); };
    // A window that closes waits for no tally it will not show.
    if (StopTally) return showAborted();

    // The pixels of the rows walked are counted and the entries built (a
    // second or so for millions of colours) on a helper, while the window
    // goes on answering: an Abort clicked meanwhile is the Abort of the
    // last row, and a close stops the helper.
    std::vector<TColourCount> entries;
    try {
        RunWhileAnswering([&] { entries = tally.Entries(2, &StopTally); });
    } catch (const EAbort&) {
        return showAborted();
    }
    // The tally keeps what was counted, after an abort too.
    ColourTally = std::make_shared<const std::vector<TColourCount>>(std::move(entries));
    if (AbortRequested) return showAborted();

    // One step for the whole listing: one of millions of lines goes to the
    // memo's long-text editor, which writes out only the lines on screen.
    memo->SetListing(ColourTally);
    memo->ShowFromStart();
    // The bar is full and Abort enabled while the listing goes in, which
    // the window does without answering; an Abort clicked meanwhile is
    // taken now, while the button still takes it, rather than falling on
    // a disabled one once the analysis is over.
    QCoreApplication::processEvents();
    if (AbortRequested) showAborted();
}

void TmainFrm::DoAbortNow() {
    AbortRequested = true;
    ProgressBar1->setValue(0);
}

void TmainFrm::DoQCC() {
    Guarded([this] {
        QString text = QStringLiteral("#000000");
        if (!AskText(QStringLiteral("Enter hexadecimal colour"),
                     QStringLiteral("Please enter hexadecimal representation of colour to count."),
                     text)) {
            return;
        }
        const TPixel target = ColorToPixel(HexToColor(text.toStdString()));
        // One pass without yielding to the event loop: nothing else runs
        // until the answer is shown. During an analysis it reads the map the
        // importer holds now.
        const std::uint32_t count = CountColour(*Importer->Image, target);
        memo->SetText(QStringLiteral("Count of ") + text + QStringLiteral(": ") +
                      QString::number(count));
    });
}

void TmainFrm::closeEvent(QCloseEvent* event) {
    // The analysis loop watches the abort flag after every row, so closing
    // the window ends it within one row instead of after the whole map, and
    // the tally of the rows walked is not built at all.
    if (Analysing) {
        AbortRequested = true;
        StopTally = true;
    }
    event->accept();
}

}  // namespace tintora
