// From the last row tallied to the memo showing the listing: the tally's
// entries, the memo text, the memo filled in one step with its caret at the
// start, and the first paint. Runs on Qt's offscreen platform. The figure
// to read is the time per iteration for 2.5 million lines; the editor-only
// fill of the same texts is there for comparison at sizes it can manage.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/colour_tally.h"
#include "app/main_window.h"
#include "app/memo_view.h"
#include "bench/test_images.h"
#include "importer/image_importer.h"

namespace tintora {
namespace {

QApplication& Application() {
    static int argc = 1;
    static char name[] = "memo_fill_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Left to the end of the process: destroyed among the other statics at
    // exit it would outlive parts of Qt it needs.
    static QApplication* const application = new QApplication(argc, argv);
    return *application;
}

// Distinct colours spread over the whole cube, so the lines have the
// lengths of a real listing rather than of a run of small numbers.
TPixel SpreadColour(std::uint32_t i) { return 0xFF000000u | ((i * 0x9E3779u) & 0xFFFFFFu); }

void FillTally(TColourTally& tally, std::uint32_t colours) {
    std::vector<TPixel> row(1000);
    for (std::uint32_t done = 0; done < colours;) {
        const std::uint32_t count = std::min<std::uint32_t>(1000, colours - done);
        for (std::uint32_t x = 0; x < count; ++x) row[x] = SpreadColour(done + x);
        tally.AddRow(row.data(), count);
        done += count;
    }
}

void BM_ResultMemoAfterLastRow(benchmark::State& state) {
    Application();
    TColourTally tally;
    FillTally(tally, static_cast<std::uint32_t>(state.range(0)));
    TResultMemo memo;
    memo.resize(185, 485);
    memo.show();
    QApplication::processEvents();
    std::size_t lines = 0;
    for (auto _ : state) {
        memo.SetText(AnalysisText(tally.Entries()));
        memo.ShowFromStart();
        memo.repaint();
        state.PauseTiming();
        lines = memo.LineCount();
        memo.SetText(QString());
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_ResultMemoAfterLastRow)
    ->Arg(25'000)
    ->Arg(2'500'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The plain editor alone, filled with the same text.
void BM_PlainEditorAfterLastRow(benchmark::State& state) {
    Application();
    TColourTally tally;
    FillTally(tally, static_cast<std::uint32_t>(state.range(0)));
    QPlainTextEdit editor;
    editor.resize(185, 485);
    editor.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const std::string text = AnalysisText(tally.Entries());
        editor.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        editor.repaint();
        state.PauseTiming();
        editor.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainEditorAfterLastRow)
    ->Arg(25'000)
    ->Arg(250'000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The whole Analyze of the window on a 2500 x 1000 map of 2.5 million
// colours: the walk with its per-row event processing, then the memo.
void BM_WindowAnalyzeMillionsOfColours(benchmark::State& state) {
    Application();
    auto map = std::make_shared<TPixmap>(1000, TPixelRow(2500));
    std::uint32_t next = 0;
    for (const TPixelRowRef row : *map) {
        for (TPixel& pixel : row) pixel = SpreadColour(next++);
    }
    TmainFrm window;
    window.show();
    window.ImageImporter().Image = map;
    for (auto _ : state) {
        window.DoAnalyze();
        window.repaint();
    }
    state.counters["lines"] = static_cast<double>(window.memo->LineCount());
}
BENCHMARK(BM_WindowAnalyzeMillionsOfColours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window against the command-line tool on the same 12 MP plasma of about
// 2.5 million colours: Analyze with its per-row progress, events and Abort
// check, then the memo; and the tool's tally on two threads with its text.
const TPixmapRef& PlasmaPicture() {
    static const TPixmapRef map = std::make_shared<TPixmap>(bench::PlasmaMap(4000, 3000, 1, 0.69f));
    return map;
}

void BM_WindowAnalyzePlasma(benchmark::State& state) {
    Application();
    TmainFrm window;
    window.show();
    window.ImageImporter().Image = PlasmaPicture();
    for (auto _ : state) {
        window.DoAnalyze();
        window.repaint();
    }
    state.counters["lines"] = static_cast<double>(window.memo->LineCount());
}
BENCHMARK(BM_WindowAnalyzePlasma)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ToolAnalyzePlasma(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<TColourCount> tally = TallyColours(*PlasmaPicture());
        bytes = 0;
        WriteAnalysisText(tally.size(), tally.data(), tally.size(),
                          [&bytes](const char*, std::size_t size) { bytes += size; });
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ToolAnalyzePlasma)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

}  // namespace
}  // namespace tintora
