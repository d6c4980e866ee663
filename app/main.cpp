// The program's entry: the application object titled "Bitmap Tintora", the
// one main window, and the event loop until that window is closed.
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>

#include "app/main_window.h"

namespace {

// For the documentation's screenshot (scripts/screenshot.sh): with
// TINTORA_SCREENSHOT set to a file name, the program grabs its window from
// the screen once it is shown, saves it there and quits.
void ScheduleScreenshot(QApplication& app, tintora::TmainFrm& window) {
    const QString target = qEnvironmentVariable("TINTORA_SCREENSHOT");
    if (target.isEmpty()) return;
    QTimer::singleShot(1000, &window, [&app, &window, target] {
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        const bool saved = shot.save(target, "PNG");
        if (!saved) std::fprintf(stderr, "tintora: cannot save %s\n", qPrintable(target));
        app.exit(saved ? 0 : 1);
    });
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(tintora::kApplicationTitle));
    tintora::TmainFrm window;
    window.show();
    ScheduleScreenshot(app, window);
    return app.exec();
}
