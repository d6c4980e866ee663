#pragma once
// The program's one window: open an image through the importer, list its
// distinct colours in the memo, stop that listing, count one colour.
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "analysis/colour_tally.h"
#include "common/pixmap.h"

class QCloseEvent;
class QProgressBar;
class QPushButton;

namespace tintora {

class TImageViewer;
class TResultMemo;
class TSelvaneImageImporter;

// Application title, also the caption of every error box.
inline constexpr const char* kApplicationTitle = "Bitmap Tintora";

class TmainFrm : public QWidget {
    Q_OBJECT
public:
    explicit TmainFrm(QWidget* parent = nullptr);
    ~TmainFrm() override;

    // The controls, as the form lays them out.
    TImageViewer* ImageViewer1 = nullptr;
    TResultMemo* memo = nullptr;
    QWidget* Panel1 = nullptr;
    QPushButton* Button1 = nullptr;  // Open...
    QPushButton* Button2 = nullptr;  // Analyze
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Button3 = nullptr;  // Abort
    QPushButton* Button4 = nullptr;  // Quick Colour Count...

    // The dialogs, replaceable so that the handlers can be driven without a
    // modal window. Each defaults to the real dialog.
    // Answers the chosen path, or an empty text when cancelled.
    std::function<QString()> AskFileName;
    // Shows caption, prompt and the text to edit; false when cancelled.
    std::function<bool(const QString& caption, const QString& prompt, QString& text)> AskText;
    // Shows an error message under the application title.
    std::function<void(const QString& message)> ShowError;

    // The importer whose pixel map the analysis and the count read.
    TSelvaneImageImporter& ImageImporter() { return *Importer; }
    // The result of the last analysis (partial after an abort).
    const std::vector<TColourCount>& LastTally() const { return *ColourTally; }
    bool AnalysisRunning() const { return Analysing; }

public slots:
    void OpenNow();
    void DoAnalyze();
    void DoAbortNow();
    void DoQCC();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void CreateControls();
    // Runs one handler: EAbort ends it silently, any other error is shown.
    void Guarded(const std::function<void()>& handler);
    void Analyze();

    std::unique_ptr<TSelvaneImageImporter> Importer;
    bool AbortRequested = false;
    // Shared with the memo, which lists it.
    std::shared_ptr<const std::vector<TColourCount>> ColourTally =
        std::make_shared<const std::vector<TColourCount>>();
    // The analysis re-enters the event loop after every row; this keeps a
    // second Analyze from interleaving with it and lets closing stop it.
    bool Analysing = false;
    // Set by a close during an analysis: the tally's helper gives up.
    std::atomic<bool> StopTally = false;
};

}  // namespace tintora
