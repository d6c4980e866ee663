// The window on the picture of every colour (4096 x 4096, each of the
// 16,777,216 colours once), as a user meets it, on Qt's offscreen platform:
// - Analyze: the event loop's longest gap from the click to the listing in
//   place, and the longest after the bar is full;
// - a close during the walk and while the tally is built: how long until
//   the analysis has returned;
// - Copy of the whole listing, twice: the time the window spends and its
//   peak memory above the peak before each copy, and, apart, what handing
//   the copied text to a reader costs;
// - typing a character at the end of the listing, and its undo.
// Each figure is one run of one user action (the counters); the time per
// iteration is the whole case.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "app/memo_view.h"
#include "bench/test_images.h"
#include "importer/image_importer.h"

namespace tintora {
namespace {

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

QApplication& Application() {
    static int argc = 1;
    static char name[] = "memo_window_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

// The process's peak resident memory in MiB, and a reset of it to what is
// resident now (Linux's clear_refs), so that each action's own peak shows.
double PeakMiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kib = 0;
            status >> kib;
            return kib / 1024;
        }
    }
    return 0;
}

void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

const TPixmapRef& EveryColour() {
    static const TPixmapRef map = [] {
        auto made = std::make_shared<TPixmap>(4096, TPixelRow(4096));
        std::uint32_t next = 0;
        for (const TPixelRowRef row : *made) {
            for (TPixel& pixel : row) pixel = 0xFF000000u | next++;
        }
        return made;
    }();
    return map;
}

// The event loop's longest gap: a 5 ms timer fires whenever the loop runs
// and the period has passed, so the longest time between two firings, less
// the period, is the longest the window did not answer. (A 0 ms timer would
// keep the loop from ever waiting, and so take a core from the work it
// waits for.)
class TLoopGaps {
public:
    static constexpr int kPeriodMs = 5;
    TLoopGaps() {
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Passed(); });
        timer_.start(kPeriodMs);
        last_ = TClock::now();
    }
    void Passed() {
        const TClock::time_point now = TClock::now();
        const double gap = std::chrono::duration<double, std::milli>(now - last_).count();
        longest_ = std::max(longest_, gap);
        if (marked_) longestSinceMark_ = std::max(longestSinceMark_, gap);
        last_ = now;
    }
    // From now on gaps are counted apart as well.
    void Mark() { marked_ = true; }
    double Longest() const { return longest_; }
    double LongestSinceMark() const { return longestSinceMark_; }

private:
    QTimer timer_;
    TClock::time_point last_;
    bool marked_ = false;
    double longest_ = 0;
    double longestSinceMark_ = 0;
};

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

struct TAnalysed {
    std::unique_ptr<TmainFrm> Window = std::make_unique<TmainFrm>();
    double LongestGap = 0;
    double LongestGapAfterBarFull = 0;
    double AnalyzeMs = 0;
};

// Analyze in run's window, with the event loop watched throughout.
void AnalyzeEveryColour(TAnalysed& run) {
    TmainFrm& window = *run.Window;
    window.show();
    window.ImageImporter().Image = EveryColour();
    // As after a load of the picture.
    window.Button2->setEnabled(true);
    window.Button4->setEnabled(true);
    QApplication::processEvents();
    TLoopGaps gaps;
    const QMetaObject::Connection watch =
        QObject::connect(window.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
            if (value == window.ProgressBar1->maximum()) gaps.Mark();
        });
    const TClock::time_point start = TClock::now();
    window.Button2->click();
    // The listing is in place when the handler returns; the gap that ends
    // with it is closed by the next pass of the loop.
    while (window.AnalysisRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    gaps.Passed();
    QObject::disconnect(watch);
    run.AnalyzeMs = MillisecondsSince(start);
    run.LongestGap = gaps.Longest();
    run.LongestGapAfterBarFull = gaps.LongestSinceMark();
}

TAnalysed AnalyzeEveryColour() {
    TAnalysed run;
    AnalyzeEveryColour(run);
    return run;
}

// Analyze in a new window, then again in the same one, whose memo then
// lets go of the first listing of 16.7 million lines for the second.
void BM_AnalyzeEveryColour(benchmark::State& state) {
    Application();
    TAnalysed run;
    double second[3] = {};
    for (auto _ : state) {
        run = AnalyzeEveryColour();
        TAnalysed again{std::move(run.Window)};
        AnalyzeEveryColour(again);
        second[0] = again.AnalyzeMs;
        second[1] = again.LongestGap;
        second[2] = again.LongestGapAfterBarFull;
        run.Window = std::move(again.Window);
    }
    state.counters["analyze_ms"] = run.AnalyzeMs;
    state.counters["longest_gap_ms"] = run.LongestGap;
    state.counters["gap_after_bar_full_ms"] = run.LongestGapAfterBarFull;
    state.counters["again_analyze_ms"] = second[0];
    state.counters["again_longest_gap_ms"] = second[1];
    state.counters["again_gap_after_bar_full_ms"] = second[2];
    state.counters["lines"] = static_cast<double>(run.Window->memo->LineCount());
}
BENCHMARK(BM_AnalyzeEveryColour)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Closed halfway through the walk, or after the last row (while the tally
// is built): the time from the close to the analysis handler's return,
// after which the program ends.
void BM_CloseDuringAnalysis(benchmark::State& state) {
    Application();
    const bool afterLastRow = state.range(0) != 0;
    double closedMs = 0;
    for (auto _ : state) {
        TmainFrm window;
        window.show();
        window.ImageImporter().Image = EveryColour();
        window.Button2->setEnabled(true);
        QApplication::processEvents();
        TClock::time_point closed;
        QObject::connect(window.ProgressBar1, &QProgressBar::valueChanged, [&](int value) {
            const int at =
                afterLastRow ? window.ProgressBar1->maximum() : window.ProgressBar1->maximum() / 2;
            if (value != at) return;
            // From the next events: after the last row, those the window
            // processes while the tally is built.
            QTimer::singleShot(0, &window, [&] {
                QTimer::singleShot(0, &window, [&] {
                    closed = TClock::now();
                    window.close();
                });
            });
        });
        window.Button2->click();
        while (window.AnalysisRunning()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        closedMs = MillisecondsSince(closed);
    }
    state.counters["close_to_return_ms"] = closedMs;
}
BENCHMARK(BM_CloseDuringAnalysis)
    ->ArgName("after_last_row")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_CopyWholeListing(benchmark::State& state) {
    Application();
    TAnalysed run = AnalyzeEveryColour();
    QWidget* memo = run.Window->memo->ActiveView();
    double copyMs[2] = {};
    double copyPeakMiB[2] = {};
    double readMs = 0;
    double readPeakMiB = 0;
    qsizetype bytes = 0;
    for (auto _ : state) {
        for (int copy = 0; copy < 2; ++copy) {
            ResetPeak();
            const double before = PeakMiB();
            const TClock::time_point start = TClock::now();
            Press(memo, Qt::Key_A, Qt::ControlModifier);
            Press(memo, Qt::Key_C, Qt::ControlModifier);
            QApplication::processEvents();
            copyMs[copy] = MillisecondsSince(start);
            copyPeakMiB[copy] = PeakMiB() - before;
        }
        // What a program pasting it asks for: the text as UTF-8 bytes.
        ResetPeak();
        const double before = PeakMiB();
        const TClock::time_point start = TClock::now();
        bytes = QApplication::clipboard()->mimeData()->data(QStringLiteral("text/plain")).size();
        readMs = MillisecondsSince(start);
        readPeakMiB = PeakMiB() - before;
    }
    state.counters["first_copy_ms"] = copyMs[0];
    state.counters["first_copy_peak_MiB"] = copyPeakMiB[0];
    state.counters["second_copy_ms"] = copyMs[1];
    state.counters["second_copy_peak_MiB"] = copyPeakMiB[1];
    state.counters["read_as_utf8_ms"] = readMs;
    state.counters["read_as_utf8_peak_MiB"] = readPeakMiB;
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CopyWholeListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TypeAtTheEndOfTheListing(benchmark::State& state) {
    Application();
    TAnalysed run = AnalyzeEveryColour();
    QWidget* memo = run.Window->memo->ActiveView();
    double typeMs = 0;
    double undoMs = 0;
    double peakMiB = 0;
    for (auto _ : state) {
        Press(memo, Qt::Key_End, Qt::ControlModifier);
        QApplication::processEvents();
        ResetPeak();
        const double before = PeakMiB();
        TClock::time_point start = TClock::now();
        Press(memo, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::processEvents();
        typeMs = MillisecondsSince(start);
        peakMiB = PeakMiB() - before;
        start = TClock::now();
        Press(memo, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        undoMs = MillisecondsSince(start);
    }
    state.counters["type_ms"] = typeMs;
    state.counters["type_peak_MiB"] = peakMiB;
    state.counters["undo_ms"] = undoMs;
}
BENCHMARK(BM_TypeAtTheEndOfTheListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tintora
